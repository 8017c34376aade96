#pragma once

#include <QString>

namespace quorlin::markdown {

// A Markdown note as readable plain text, for the clipboard and for counting a page's
// characters. Lines are split at line feeds only (a carriage return stays part of its line).
//
// - Fence lines (three backticks) are dropped and the lines between them copied exactly.
// - "---", "***" and "___" become an empty line.
// - Other lines lose their indentation, heading signs and "- "/"* " bullets ("[x]"/"[ ]" boxes
//   become "☑ "/"☐ ", plain bullets "• "); links become their label; "**", "__" and backticks
//   are removed. Inline code keeps its content as written: "`__init__`" gives "__init__".
// - Table rows give their cells joined by tabs; separator rows are dropped.
// - Numbered markers, quote markers, single "*"/"_", "~~", "+" bullets and HTML stay.
// The result is trimmed of white space and line breaks at both ends. Never fails.
//
// Any thread.
QString markdownPlainText(const QString &markdown);

} // namespace quorlin::markdown
