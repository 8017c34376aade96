#pragma once

#include "storage/datalocations.h"
#include "storage/embeddingrepository.h"
#include "storage/source.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace quorlin::search {
class EmbeddingService;
}
namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::processing {

// Rebuilds what search reads of a source: its keyword entry and its chunk vectors, both from
// the one searchable text (sourcePromptText of the source and its note). The keyword entry is
// written first, so a source is found by its words even while the embedding model is missing.
//
// The vectors of a source are replaced in one write (old rows deleted, every new row saved), so a
// failure at any point leaves the old rows whole and a search never sees a half-replaced set.
//
// Log lines are diagnostic; nothing here fails its caller.
//
// Threads: any thread, but calls for the same source must not overlap (the processing queue
// runs them on its own thread). The embedding service and the database queue must outlive it.
class SourceIndexer {
public:
    // Told after a source's vectors were replaced, so cached vectors can be read again.
    using VectorsReplaced = std::function<void(const QString &sourceId)>;

    static constexpr int backfillBatchSize = 50;

    SourceIndexer(search::EmbeddingService &embeddingService, storage::DatabaseQueue &dbQueue,
                  storage::DataLocations locations, VectorsReplaced vectorsReplaced = {});

    // The keyword entry and the vectors of source. An empty text writes nothing. A failed keyword
    // write is ignored; a missing model, a failed chunking or embedding, or a failed vector
    // write is logged and keeps the old vectors.
    void index(const storage::Source &source) const;
    // The keyword entry alone, for a quit that cannot wait for the model; the vectors come from
    // the backfill, which makes them for completed sources that have none.
    void indexKeywords(const storage::Source &source) const;

    // One batch of the backfill: up to backfillBatchSize completed sources, not in attempted,
    // whose vectors of the current model and version are missing or damaged. none when the read
    // fails (logged as a batch error). Rows that cannot be decoded are left out, their ids added
    // to skipped: a batch of such rows alone is empty, and the rest lie behind it.
    std::optional<QList<storage::Source>> backfillBatch(const QStringList &attempted,
                                                        QStringList *skipped) const;

    // Loads the model; false when it cannot be loaded, logged "Embedding model not available
    // for batch: " the first time only.
    bool loadModelForBackfill() const;

private:
    // The searchable text of source and its note, its keyword entry written; empty when there
    // is nothing to index.
    QString writeKeywords(const storage::Source &source) const;

    search::EmbeddingService *m_embeddingService;
    storage::DatabaseQueue *m_dbQueue;
    storage::DataLocations m_locations;
    VectorsReplaced m_vectorsReplaced;
    mutable std::atomic<bool> m_missingModelLogged{false};
};

} // namespace quorlin::processing
