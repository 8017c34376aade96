#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Cutting a long text into parts that one request can carry. Lengths are grapheme clusters. A
// line feed here is a lone one: a carriage return followed by a line feed counts as neither a
// line feed nor a space, so CRLF text is cut only at spaces or at the window's end.
//
// Pure functions; any thread.
namespace quorlin::markdown {

// The trimmed text as one part when it has at most maxChars characters; otherwise its
// paragraphs packed greedily into parts of at most maxChars (joined with a blank line, which
// counts two characters), a paragraph longer than maxChars cut by splitLongParagraph. None for
// a blank text. Every part is trimmed and non-empty. maxChars must be at least 1.
// Counting a very long text takes a while: stopRequested, when given, is asked between
// paragraphs and between windows, and once it says true the parts so far are returned.
QStringList splitIntoParts(const QString &text, int maxChars,
                           const std::function<bool()> &stopRequested = {});

// The pieces between two consecutive lone line feeds, each trimmed, blank ones dropped.
QStringList paragraphs(const QString &text);

// Cuts one paragraph into pieces of at most maxChars: each window of maxChars characters is cut
// at its last lone line feed, or, when it holds none, at its last space, provided more than
// maxChars / 2 characters come before it; otherwise at the window's end. Pieces are trimmed and
// blank ones dropped. stopRequested as for splitIntoParts.
QStringList splitLongParagraph(const QString &paragraph, int maxChars,
                               const std::function<bool()> &stopRequested = {});

} // namespace quorlin::markdown
