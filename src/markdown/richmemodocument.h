#pragma once

#include <QChar>

namespace quorlin::markdown {

// The rich memo document model. For now it holds the one piece other layers share: the set of
// characters a backslash may escape in Markdown.
//
// Threads: any thread.
class RichMemoDocument {
public:
    RichMemoDocument() = delete;

    // True for the 32 printable ASCII punctuation characters (U+0021–U+002F, U+003A–U+0040,
    // U+005B–U+0060, U+007B–U+007E): every printable ASCII character that is neither a letter, a
    // digit nor a space. These are the characters CommonMark lets a backslash escape.
    static bool isEscapablePunctuation(QChar c);
};

} // namespace quorlin::markdown
