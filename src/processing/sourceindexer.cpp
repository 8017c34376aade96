/*
 * Turns a source into what search reads: one keyword entry and a set of chunk vectors, both built
 * from the same text. The full path writes the keywords, loads the model, splits the text, embeds
 * the chunks in memory and then replaces the stored vectors in a single write; a failure after the
 * keyword step logs a line and ends the run there. The backfill methods serve a caller that
 * fetches sources lacking vectors in batches and checks that the model loads.
 */
#include "processing/sourceindexer.h"

#include "platform/log.h"
#include "processing/sourcetext.h"
#include "search/embeddingservice.h"
#include "search/keywordindex.h"
#include "storage/databasequeue.h"
#include "storage/embeddingrecord.h"

#include <QList>

namespace quorlin::processing {

using storage::EmbeddingRecord;
using storage::EmbeddingRepository;
using storage::Source;
using storage::SqlConnection;

SourceIndexer::SourceIndexer(search::EmbeddingService &embeddingService,
                             storage::DatabaseQueue &dbQueue, storage::DataLocations locations,
                             VectorsReplaced vectorsReplaced)
    : m_embeddingService(&embeddingService),
      m_dbQueue(&dbQueue),
      m_locations(std::move(locations)),
      m_vectorsReplaced(std::move(vectorsReplaced))
{
}

QString SourceIndexer::writeKeywords(const Source &source) const
{
    // The text comes back even when the keyword write below fails, so index() stops early for an
    // empty text but not for a failed write.
    const QString text = sourcePromptText(source, source.loadMarkdown(m_locations));
    if (text.isEmpty())
        return text;
    // A failed keyword write leaves the old entry; the vectors are still worth trying.
    logIfFailed(m_dbQueue->write(
                    [&](SqlConnection &db) { search::KeywordIndex::index(db, source.id, text); }),
                QStringLiteral("Keyword indexing of source ") + source.id);
    return text;
}

void SourceIndexer::indexKeywords(const Source &source) const
{
    writeKeywords(source);
}

void SourceIndexer::index(const Source &source) const
{
    const QString text = writeKeywords(source);
    if (text.isEmpty())
        return;

    if (auto loaded = m_embeddingService->load(); !loaded) {
        logInfo(QStringLiteral("Embedding model not available: ") + loaded.error().description());
        return;
    }
    const QString failureLine = QStringLiteral("Embedding failed for source ") + source.id + QStringLiteral(": ");
    auto chunks = m_embeddingService->chunks(text);
    if (!chunks) {
        logInfo(failureLine + chunks.error().description());
        return;
    }
    if (chunks->isEmpty())
        return;

    // Vectors are collected here before the database is touched: if chunk 3 of 5 fails to embed,
    // the return drops the first two and the stored rows stay as they were.
    QList<EmbeddingRecord> records;
    records.reserve(chunks->size());
    for (qsizetype i = 0; i < chunks->size(); ++i) {
        auto vector = m_embeddingService->embed(chunks->at(i));
        if (!vector) {
            logInfo(failureLine + vector.error().description());
            return;
        }
        // Name and version must be the same constants that backfillBatch() queries with; otherwise
        // a source embedded here would still count as needing vectors.
        records.append(EmbeddingRecord::make(
            source.id, QList<float>(vector->begin(), vector->end()),
            QString::fromLatin1(search::embeddingModelName),
            QString::fromLatin1(search::sourceVectorVersion), i));
    }

    auto replaced = m_dbQueue->write(
        [&](SqlConnection &db) { EmbeddingRepository::replaceChunks(db, source.id, records); });
    if (!replaced) {
        logInfo(failureLine + replaced.error().description());
        return;
    }
    // Reached only after a successful write, so a listener rereads the new rows. The callback is
    // optional, and calling an empty std::function would throw.
    if (m_vectorsReplaced)
        m_vectorsReplaced(source.id);
    logInfo(QStringLiteral("Embedding saved for source %1 (%2 chunks)").arg(source.id).arg(records.size()));
}

std::optional<QList<Source>> SourceIndexer::backfillBatch(const QStringList &attempted,
                                                          QStringList *skipped) const
{
    auto batch = m_dbQueue->read([&](SqlConnection &db) {
        return EmbeddingRepository::sourcesNeedingEmbeddings(
            db, QString::fromLatin1(search::embeddingModelName),
            QString::fromLatin1(search::sourceVectorVersion), backfillBatchSize, attempted, skipped);
    });
    // A failed read gives nullopt, which the caller can tell from an empty batch.
    if (!batch) {
        logInfo(QStringLiteral("Batch embedding error: ") + batch.error().description());
        return std::nullopt;
    }
    return std::move(batch).value();
}

bool SourceIndexer::loadModelForBackfill() const
{
    auto loaded = m_embeddingService->load();
    // exchange() returns the previous flag, so even when several threads fail at once a single one
    // logs. The flag is not reset by a later successful load.
    if (!loaded) {
        // Every processing pass ends with a backfill: one line per start says it all.
        if (!m_missingModelLogged.exchange(true))
            logInfo(QStringLiteral("Embedding model not available for batch: ")
                    + loaded.error().description());
        return false;
    }
    return true;
}

} // namespace quorlin::processing
