#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How member memos become the text of a wiki synthesis request: the prompt text of one memo, the
// cutting of a long memo into numbered parts and the packing of memos into passes that each fit
// one request. Lengths are grapheme clusters (platform/graphemes.h), never UTF-16 units.
//
// Pure functions and values; any thread.
namespace quorlin::wiki {

// The longest memo text, in characters, of one synthesis pass.
inline constexpr int wikiPassCharacters = 12000;

// The place of one piece of a memo that was cut into parts: 1-based index of total.
struct WikiNotePart {
    int index = 0;
    int total = 0;

    bool operator==(const WikiNotePart &) const = default;
};

// One member memo as the model receives it.
struct WikiNoteInput {
    QString title;                  // the memo's display title
    std::optional<QString> summary; // its generated summary
    QString body;                   // its text
    QDateTime capturedAt;
    std::optional<WikiNotePart> part; // only on the pieces of a memo cut into parts

    bool operator==(const WikiNoteInput &) const = default;
};

// "- " + title + " (" + capture date as yyyy-MM-dd in local time + ")", then, each on its own
// line after two spaces, "요약: " + summary when it is non-empty and "내용: " + body (or
// "내용(i/n): " on a piece) when the body is non-empty. Nothing is trimmed or re-indented.
QString formatWikiNoteInput(const WikiNoteInput &input);

// The memo cut so that each piece's text fits limit characters. With head the text of the memo
// without body, the body budget is limit - length(head) - 14 (the longest part label). A budget
// below 1 gives the memo with an empty body and no part; otherwise the body is cut with
// markdown::splitIntoParts: no piece keeps the memo unsplit (no part), one piece replaces the
// body (no part), several give one input each with part (i, n) and the other fields copied.
// Never empty.
QList<WikiNoteInput> splitNoteInput(const WikiNoteInput &input, int limit);

// The memos packed in order into passes: a pass takes memos while their texts, joined by a
// blank line (2 characters each), stay within limit; a memo whose own text is longer than limit
// closes the current pass and becomes passes of its own, one per piece of splitNoteInput. No
// memos give no passes; no pass is empty. limit is at least 1.
QList<QList<WikiNoteInput>> batchNoteInputs(const QList<WikiNoteInput> &inputs, int limit);

} // namespace quorlin::wiki
