#pragma once

#include "platform/result.h"
#include "search/keywordindex.h"
#include "search/scorednote.h"
#include "search/searchresult.h"
#include "search/vectorcache.h"
#include "storage/databaseerror.h"
#include "storage/embeddingrepository.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::search {

class EmbeddingService;

// Finds the notes and wiki pages that answer a free-text query. Notes: the cosine similarity of
// the query's embedding to every stored chunk vector, fused with the keyword index by
// reciprocal-rank fusion (k = 60). Pages: cosine similarity alone. Without a usable embedding
// model the note search answers from the keyword index alone and the page search answers nothing.
//
// Every ordering is total: value descending, then id in code-point order.
//
// The decoded vectors stay in memory (one VectorCache per table), read on first use. Whoever
// replaces or deletes a note's or a page's vector rows reports it (noteVectorsReplacing/
// noteVectorsReplaced, wikiVectorsReplacing/wikiVectorsReplaced); the next search reads those
// rows again. A search never sees a replacement half done.
//
// Threads: any thread; searches may run at the same time. The embedding service and the queue
// must outlive the engine.
class VectorSearchEngine {
public:
    // The one searchable text of a source with its note text (the text its stored chunks were cut
    // from); the application passes sourcePromptText.
    using NoteText =
        std::function<QString(const storage::Source &source, const std::optional<QString> &markdown)>;

    VectorSearchEngine(EmbeddingService &embeddingService, storage::DatabaseQueue &dbQueue,
                       const storage::DataLocations &locations, NoteText noteText);

    // The query's vector, or none when the model cannot be loaded or the embedding fails (one log
    // line "[Quorlin] 검색 모델 없이 낱말로만 찾는다: " with the reason).
    std::optional<std::vector<float>> queryEmbedding(const QString &query) const;

    // At most limit notes in fused order. With no query embedding every result is keyword-only
    // (score = minScore, no chunk scores) and no vector is read. A fused entry whose source is
    // gone is left out but keeps its position in the ranks. Fails only when the vectors cannot
    // be read, with that error; a failed keyword search counts as no keyword hits.
    Result<QList<SearchResult>, storage::DatabaseError> searchNotes(const QString &query, int limit,
                                                                    float minScore);

    // At most limit pages in similarity order; empty without a query embedding. Fails only when
    // the page vectors cannot be read.
    Result<QList<WikiSearchResult>, storage::DatabaseError> searchWikis(const QString &query,
                                                                        int limit, float minScore);

    // The note's chunks as today's chunking cuts its text, each with its chunk score when it has
    // one; none when the result has no chunk scores, the text is empty, the model cannot be used,
    // or the chunks do not line up with the stored rows (their count differs, or with no stored
    // row a chunk score lies past the last chunk).
    std::optional<QList<ScoredNote::Piece>> notePieces(const SearchResult &result,
                                                       const std::optional<QString> &markdown) const;
    // The same for a page, its text being its title, summary and Markdown joined by "\n" (empty
    // ones left out); none without Markdown.
    std::optional<QList<ScoredNote::Piece>> wikiPieces(const WikiSearchResult &result,
                                                       const std::optional<QString> &markdown) const;

    // Reports of the writers. Call ...Replacing before the first row of a replacement that spans
    // several transactions changes, and ...Replaced after the last one (or after deleting the
    // rows, or after a replacement in one transaction).
    void noteVectorsReplacing(const QString &sourceId);
    void noteVectorsReplaced(const QString &sourceId);
    void wikiVectorsReplacing(const QString &wikiId);
    void wikiVectorsReplaced(const QString &wikiId);

    // The generation of the in-memory note vectors and page vectors (raised by every report).
    quint64 noteVectorGeneration() const { return m_noteVectors.generation(); }
    quint64 wikiVectorGeneration() const { return m_wikiVectors.generation(); }

private:
    std::optional<QList<ScoredNote::Piece>>
    pieces(const QString &text, const QMap<qint64, float> &chunkScores,
           const std::function<Result<qint64, storage::DatabaseError>()> &storedCount) const;

    EmbeddingService *m_embeddingService;
    storage::EmbeddingRepository m_embeddingRepository;
    storage::SourceRepository m_sourceRepository;
    storage::WikiRepository m_wikiRepository;
    KeywordIndex m_keywordIndex;
    const NoteText m_noteText;
    VectorCache m_noteVectors;
    VectorCache m_wikiVectors;
};

} // namespace quorlin::search
