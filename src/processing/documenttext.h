#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::processing {

// The text of document files, and which files count as documents. Types are told by the
// extension in any letter case (storage/filetypes.h holds the PDF, plain-text and image table);
// spreadsheet extensions are ruled out before anything else.
//
// Any thread; stateless. Reading a large PDF or Office file takes a while: keep it off the GUI
// thread.

// "xls", "xlsx", "xlsm", "xltx", "csv", "tsv", "numbers": never read as documents.
const QSet<QString> &spreadsheetExtensions();
// The word-processing formats read by our own readers: "doc", "rtf", "rtfd", "odt", "wordml".
// The content decides the reader (RTF, an OpenDocument package or WordprocessingML), so an
// RTF file saved as ".doc" reads; a legacy binary Word file (.doc) gives no text.
const QSet<QString> &importableExtensions();

bool isSpreadsheetFile(const QString &path);

// The document's text, or none when the file is not a readable document or has no text:
// - PDF: the pages' texts joined with "\n\n" (readPdf); none for a scan, a damaged or an
//   encrypted file.
// - spreadsheets: none.
// - Word and PowerPoint packages: their Markdown as converted; none when it is only white space
//   or the package cannot be read.
// - plain text and Markdown: the file as stored, decoded as UTF-8 (empty for an empty file);
//   none when it is not valid UTF-8 or cannot be read.
// - the formats of importableExtensions(): the text as read (a ".rtfd" package's TXT.rtf);
//   none when it is only white space or cannot be read.
// - anything else: none.
// Never throws.
std::optional<QString> extractDocumentText(const QString &path);

// Whether a dropped file is a document extractDocumentText may read: not a spreadsheet, and
// PDF, plain text or Markdown, Word or PowerPoint, or one of importableExtensions(). The file
// is not read.
bool isSupportedDocument(const QString &path);

} // namespace quorlin::processing
