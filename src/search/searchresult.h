#pragma once

#include "storage/source.h"
#include "storage/wiki.h"

#include <QMap>

namespace quorlin::search {

// One retrieved note. A plain value; any thread.
struct SearchResult {
    storage::Source source;           // the row as read at search time
    float score = 0;                  // best chunk similarity; the search's minScore for a note only the keyword index found
    int rank = 0;                     // 1-based position in the fused order, counting entries left out
    QMap<qint64, float> chunkScores;  // chunk index -> similarity, for chunks that reached minScore
    bool keywordOnly = false;         // the search had no query embedding
};

// One retrieved wiki page. A plain value; any thread.
struct WikiSearchResult {
    storage::Wiki wiki;
    float score = 0;                  // best chunk similarity
    int rank = 0;                     // 1-based position in the similarity order, counting entries left out
    QMap<qint64, float> chunkScores;  // chunk index -> similarity, for chunks that reached minScore
};

} // namespace quorlin::search
