#pragma once

#include "services/cancellationtoken.h"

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
    // The read ended at a stop before its last page; text is then none.
    bool stopped = false;
};

// Opens the file with Qt Pdf and reads the text of every page. None when the file cannot be
// opened: missing, not a PDF, damaged beyond repair, or encrypted with a password (a file
// locked only against editing opens with the empty password and is read). A stop is looked at
// before each page: once set, the read ends there with stopped set (a large file's pages take
// minutes). Never throws. Any thread.
std::optional<PdfContent> readPdf(const QString &path, const services::CancellationToken &stop = {});

} // namespace quorlin::processing
