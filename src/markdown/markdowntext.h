#pragma once

#include <QString>

#include <optional>

namespace quorlin::markdown {

// Small text helpers that the stored records and the editors share. All are pure and never fail.
// Threads: any thread.

// The text with backslash escapes of ASCII punctuation resolved and every "<br>" (exactly, lower
// case) turned into one space. A backslash before anything else stays as it is.
QString unescapeMarkdownText(const QString &text);

// The first line of text that has more than spaces and tabs, trimmed; with cleanMarkdown its
// Markdown markers and escapes are removed as well (unless that leaves nothing). When the result
// has more than limit characters (grapheme clusters) it is cut to limit and "…" is appended.
QString firstLinePreview(const QString &text, int limit, bool cleanMarkdown);

// The text with its leading first-level heading ("# ...", the first non-blank line) replaced
// by "# " + title; none when the first non-blank line is no such heading. Lines are split at
// line feeds only.
std::optional<QString> replaceTitleHeading(const QString &text, const QString &title);

// True only when both texts have the same number of lines (split at line feeds), at least one
// line differs, and every differing pair of lines differs only in ticked and unticked checkboxes
// ("[ ]", "[x]", "[X]"), each line of the pair holding one. False for equal texts.
bool isCheckboxOnlyChange(const QString &current, const QString &changed);

} // namespace quorlin::markdown
