#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorlin::search {

// Counts the tokens of one string as the embedding tokenizer's default encoding does, special
// tokens included.
using TokenCounter = std::function<int(const QString &)>;

// A chunk holds at most this many tokens unless a single piece that cannot be cut holds more.
inline constexpr int chunkTokenLimit = 400;
// The trailing pieces of a closed chunk repeated at the start of the next sum to at most this.
inline constexpr int chunkOverlapBudget = 80;

// Cuts a text into the chunks that get one embedding vector each. Deterministic: the same text
// and counter always give the same chunks, so stored chunk indexes can be matched to texts
// again later. Lines first, over-long lines by sentences, over-long sentences by halving at a
// space; pieces are packed back into chunks joined by "\n", and each chunk after the first
// repeats up to chunkOverlapBudget tokens of the end of the chunk before. A text of nothing but
// white space gives no chunks. Pure: any thread.
QStringList chunkText(const QString &text, const TokenCounter &tokenCount);

// The sentences of one line, each trimmed and keeping its terminator (".", "!", "?", "。").
// Terminators in a row make sentences of their own. Compares whole grapheme clusters.
QStringList splitSentences(const QString &line);

// Halves a text recursively until each part has at most limit tokens: the cut falls right after
// the last " " before the middle grapheme cluster, or at the middle when there is none. A text
// that cannot be cut (one cluster, or a cut leaving an empty side) is returned whole.
QStringList splitInHalves(const QString &text, int limit, const TokenCounter &tokenCount);

} // namespace quorlin::search
