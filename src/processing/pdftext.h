#pragma once

#include <QString>

#include <optional>

namespace quorlin::processing {

// What a PDF file holds for the importer and the text extraction.
struct PdfContent {
    int pageCount = 0;
    // The pages' texts joined with "\n\n" (line breaks as "\n"); a page without a text layer
    // is left out with its separator, a page whose text layer holds only white space keeps
    // both. None when no page has text (a scan).
    std::optional<QString> text;
};

// Opens the file with Qt Pdf and reads the text of every page. None when the file cannot be
// opened: missing, not a PDF, damaged beyond repair, or encrypted with a password (a file
// locked only against editing opens with the empty password and is read). Never throws.
// Any thread.
std::optional<PdfContent> readPdf(const QString &path);

} // namespace quorlin::processing
