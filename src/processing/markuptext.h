#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::processing {

class ZipArchive;

// Plain text of the XML word-processing formats that have no Markdown converter of their own:
// OpenDocument text (.odt) and WordprocessingML (.wordml: Word 2003 XML, or Word's single-file
// XML package). Each paragraph ends with "\n"; tabs and line breaks inside a paragraph become
// "\t" and "\n". Formatting is dropped.
//
// Every reader returns nothing for malformed XML, a DTD (refused: no entity expansion), or a
// text past the conversion's text budget (TextBudget); otherwise the text as read, which may be
// empty. Never throws. Any thread.

// The body of an OpenDocument text: its "content.xml". White space inside a paragraph collapses
// as OpenDocument says (runs of spaces, tabs and line breaks read as one space, leading ones
// none; <text:s text:c="N"/> is N spaces). Tracked deletions and comments add nothing.
std::optional<QString> openDocumentText(const ZipArchive &archive);
std::optional<QString> openDocumentContentText(const QByteArray &contentXml);

// The body of a WordprocessingML document: the text of its runs, paragraph by paragraph.
// Headers, footers, deleted text and field instructions add nothing.
std::optional<QString> wordMLText(const QByteArray &xml);

} // namespace quorlin::processing
