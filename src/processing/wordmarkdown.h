#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::processing {

class ZipArchive;

// Converts the body of a Word document ("word/document.xml") to Markdown in reading order:
// title and headings (from paragraph styles, or guessed from large or bold text), bulleted and
// numbered list items with indentation, quotes and tables. Inline formatting is dropped and
// Markdown characters are not escaped, except "|" in table cells.
//
// Returns nothing when the document part is missing, unparsable or has no "body", or when its
// text passes the conversion's text budget (TextBudget); the text may be empty. Each text node
// is read once per pass however deep its paragraphs or runs nest. The parts are parsed one at a
// time. Missing "word/styles.xml" or "word/numbering.xml" only lose style names and numbered
// lists. Never throws. Any thread.
std::optional<QString> wordMarkdown(const ZipArchive &archive);

// Writes rows of cell texts as a Markdown table: the first row is the header, at most 30
// columns, short rows padded with empty cells, "|" escaped and line breaks folded to spaces.
// Returns the empty text when there are no rows or no row has a cell.
QString markdownTable(const QList<QStringList> &rows);

} // namespace quorlin::processing
