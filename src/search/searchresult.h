#pragma once

#include "storage/source.h"
#include "storage/wiki.h"

#include <QMap>

namespace quorlin::search {

// One retrieved note: its row as read at search time, its best chunk similarity (the search's
// minimum score when only the keyword index found it), its 1-based rank in the fused order
// (positions of notes that could not be read still count), the similarity of every chunk that
// reached the minimum score, and whether the search ran without a query embedding.
// A value; any thread.
struct SearchResult {
    storage::Source source;
    float score = 0;
    int rank = 0;
    QMap<qint64, float> chunkScores;
    bool keywordOnly = false;
};

// One retrieved wiki page: its row, its best chunk similarity, its 1-based rank in the
// similarity order and the similarity of every chunk that reached the minimum score.
// A value; any thread.
struct WikiSearchResult {
    storage::Wiki wiki;
    float score = 0;
    int rank = 0;
    QMap<qint64, float> chunkScores;
};

} // namespace quorlin::search
