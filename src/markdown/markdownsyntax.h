#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quorlin::markdown {

// The line and inline syntax that the reading view recognises, and the checkbox toggle that acts
// on a click in it. The reading view is line-based: each source line is looked at on its own, and
// a line's "trimmed form" drops spaces and tabs at both ends only (a carriage return stays).
//
// Pure functions; any thread.

// The line without spaces and tabs at both ends.
QString trimmedSpacesAndTabs(QStringView line);
// Whether text starts with a bullet marker and its space ("- ", "* " or "+ ").
bool startsWithBulletMarker(QStringView text);
// The checkbox at the very start of an item's content: none, unticked ("[ ] ") or ticked
// ("[x] ", "[X] ").
std::optional<bool> boxAtStart(QStringView content);

// The nesting level of a line: one per leading space and four per leading tab, halved (rounded
// down). Counting stops at the first other character.
int indentLevel(QStringView line);

struct Heading {
    int level = 0; // 1…6
    QString text;  // everything after the one space that follows the signs
};
// A heading when the trimmed line starts with one to six "#" followed by a space; none for seven
// signs, a tab or the end of the line after them.
std::optional<Heading> heading(QStringView line);

struct NumberedItem {
    qint64 number = 1;        // as written, or 1 when it does not parse as an integer
    QString text;             // everything after the space that follows the "."
    qsizetype textStart = 0;  // where text starts in the trimmed line
};
// A numbered item when the trimmed line is digits (any numeral the platform calls a number),
// ".", a space and the rest. Only "." numbers an item: "1) x" gives none.
std::optional<NumberedItem> numberedItem(QStringView line);

// A table row's cells: trimmed, one "|" removed at each end when present, split at every "|"
// (a backslash does not protect it), every cell trimmed. Empty cells are kept.
QStringList tableCells(QStringView line);
// True when every cell of the row (as tableCells splits it) is non-empty, holds a "-" and
// consists of "-" and ":" only.
bool isTableSeparator(QStringView line);

// Where the checkbox of a list, numbered or quote line sits, when the line has one right after
// its marker ("- [ ] ", "1. [x] ", "> - [X] "): its index in the untrimmed line and whether it
// is ticked. None for a line of any other kind, or whose box comes later in the text.
struct CheckboxMark {
    qsizetype position = 0; // index of the "[" in the line
    bool checked = false;
};
std::optional<CheckboxMark> leadingCheckbox(QStringView line);

// The text with the checkbox of line `line` (0-based, lines split at line feeds) flipped between
// "[ ]" and "[x]". Only the box right after the line's list, number or quote marker counts, so
// a later "[ ]" in the item's text is never touched. None when the index is negative or past the
// last line, or the line has no such box. Every other character of the text is kept.
std::optional<QString> toggleCheckbox(int line, const QString &text);

// A link or image body "[label](address)" at the start of text: label up to the first "]", the
// next character "(", address up to the first ")" after it, trimmed of spaces and tabs. end is
// the index just past the ")". None when any part is missing. Labels and addresses may be empty.
struct ParsedLink {
    QString label;
    QString address;
    qsizetype end = 0;
};
std::optional<ParsedLink> parseLink(QStringView text);

// The length of a line-break tag at the start of text: "<", "b" or "B", "r" or "R", any number
// of spaces, an optional "/", ">". None when the text starts with no such tag.
std::optional<qsizetype> lineBreakTag(QStringView text);

} // namespace quorlin::markdown
