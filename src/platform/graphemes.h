#pragma once

#include <QStringView>

#include <vector>

namespace quorlin::platform {

// Grapheme clusters (what a user sees as one character) by Unicode's extended rules, through
// ICU's character break iterator: flags pair regional indicators from the start of their own run,
// emoji ZWJ sequences, skin tones and keycaps stay whole, combining marks stay with their base and
// conjoining jamo form one syllable. Every place that counts or cuts "characters" uses these, so
// the whole program agrees on what a character is.
//
// Offsets are UTF-16 code units (QString indices). Texts longer than 2^31 - 1 code units are
// measured on their first 2^31 - 1 units, the rest counting as one cluster.
//
// Threads: any thread (each thread keeps its own iterator).

// The cluster boundaries of text in order, from 0 to text.size(): {0} for the empty text.
std::vector<qsizetype> graphemeBoundaries(QStringView text);

// The number of clusters in text; 0 for the empty text.
qsizetype graphemeCount(QStringView text);

// The UTF-16 length of the first `count` clusters of text: text.size() when it has no more than
// `count` of them, 0 when count <= 0. Stops at the count, so a long text costs no more than its
// prefix.
qsizetype graphemePrefixLength(QStringView text, qsizetype count);

// The length of text's longest head of at most `units` UTF-16 units that ends on a cluster
// boundary: text.size() when text is no longer, 0 when units <= 0. Looks only at the clusters
// around the cut, so a text of millions of units costs no more than a short one.
qsizetype graphemeHeadLength(QStringView text, qsizetype units);

} // namespace quorlin::platform
