#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::processing {

// The plain text of an RTF document, as a reader of our own sees it: paragraphs, line and page
// breaks become "\n", tabs and table cells "\t", rows "\n"; \uN (with its \ucN fallback
// skipped) and \'hh bytes (in the code page of the current font's \fcharset, else the
// document's \ansicpg, else 1252) become their characters. Font, colour and style tables,
// pictures, objects' data, headers, footers, footnotes, field instructions and every group
// marked \* add nothing. Formatting is dropped.
//
// Returns nothing when the bytes do not begin with "{\rtf" (white space before it is allowed)
// or the groups nest past a depth no real document reaches; otherwise the text as read, which
// may be empty or only white space. Unbalanced braces at the end are forgiven. Never throws.
// Any thread.
std::optional<QString> rtfText(const QByteArray &rtf);

} // namespace quorlin::processing
