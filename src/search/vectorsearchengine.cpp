/*
 * Answers free-text queries by scoring the query's embedding against in-memory chunk vectors, then
 * loading the ranked sources or pages from the database. Both searches go from queryEmbedding()
 * through VectorCache::current() and VectorSet::score() to rankedRows(), and only the note search
 * mixes in the keyword index. The loaders given to the two caches at construction decide which
 * stored rows are scanned, and the writers' reports decide when they are read again. The piece
 * methods work on a finished result: they cut its text again and attach the chunk scores the
 * search left in it.
 */
#include "search/vectorsearchengine.h"

#include "platform/log.h"
#include "search/embeddingservice.h"
#include "search/rankfusion.h"
#include "storage/databasequeue.h"
#include "storage/embeddingrows.h"
#include "storage/sqlconnection.h"
#include "storage/wikiembeddings.h"

#include <algorithm>
#include <utility>

namespace quorlin::search {

using storage::DatabaseError;
using storage::SqlConnection;

namespace {

// The full reads, the per-owner reads and the stored-row counts all use these same values. If one
// of them differed, an owner's rows could change on a refresh although nothing was written.
const QString modelName = QString::fromLatin1(embeddingModelName);
const QString noteVersion = QString::fromLatin1(sourceVectorVersion);
const QString wikiVersion = QString::fromLatin1(wikiVectorVersion);

template <typename Owner>
VectorRow rowOf(const storage::EmbeddingRecordOf<Owner> &record)
{
    return {record.ownerId, record.chunkIndex, storage::floatsFromVectorData(record)};
}

// What an owner without rows of the searched version is searched by: the full reads of the
// source vectors take the version of its first row, those of the page vectors nothing.
enum class Fallback { firstRowVersion, none };

// An owner's rows as the full read of its table ranks them.
template <typename Owner>
QList<VectorRow> ownerRows(SqlConnection &db, const QString &ownerId, const QString &version,
                           Fallback fallback)
{
    // Rows of every version of this model are wanted here, because the fallback has to see what
    // else the owner has when the asked version is missing.
    const auto records = storage::EmbeddingRows<Owner>::ofModel(db, ownerId, modelName);
    if (records.isEmpty())
        return {};
    const bool hasAsked = std::any_of(records.cbegin(), records.cend(), [&](const auto &record) {
        return record.embeddingVersion == version;
    });
    // One version is kept per owner, never a mixture. With rows of versions a, a, b: asking for b
    // keeps one row; asking for c keeps the two a rows under firstRowVersion and nothing under
    // none.
    const QString kept = hasAsked || fallback == Fallback::none ? version
                                                                : records.first().embeddingVersion;
    QList<VectorRow> rows;
    for (const auto &record : records)
        if (record.embeddingVersion == kept)
            rows.append(rowOf(record));
    return rows;
}

// The loader of some owners' rows, all in one read.
template <typename Owner>
VectorCache::LoadOwners ownersLoader(storage::DatabaseQueue &queue, const QString &version,
                                     Fallback fallback)
{
    // The returned function outlives this call, so it holds the version by value and the queue by
    // pointer; the queue must outlive the cache. An owner without rows adds nothing to the list,
    // and that absence is what removes it from the set.
    return [queue = &queue, version, fallback](const QStringList &ids) {
        return queue->read([&](SqlConnection &db) {
            QList<VectorRow> rows;
            for (const QString &id : ids)
                rows.append(ownerRows<Owner>(db, id, version, fallback));
            return rows;
        });
    };
}

// The rows of the ranked ids in one read, in rank order; none where the row has gone. A failed
// read fails them all, as failed single reads would leave every entry out.
template <typename Row, typename Ranked, typename Read>
Result<QList<std::optional<Row>>, DatabaseError> rankedRows(storage::DatabaseQueue &queue,
                                                            const Ranked &ranked, Read read)
{
    return queue.read([&](SqlConnection &db) {
        // One entry is appended for each ranked id, even when its row has gone, so callers can
        // pair the entry at i with the ranked id at i.
        QList<std::optional<Row>> rows;
        rows.reserve(ranked.size());
        for (const auto &entry : ranked)
            rows.append(read(db, entry.first));
        return rows;
    });
}

} // namespace

// Nothing is read here: the constructor only hands each cache its two loaders, which run at the
// first search and at later refreshes. For one table, both loaders must choose rows by the same
// model and version rule.
VectorSearchEngine::VectorSearchEngine(EmbeddingService &embeddingService,
                                       storage::DatabaseQueue &dbQueue,
                                       const storage::DataLocations &locations, NoteText noteText)
    : m_embeddingService(&embeddingService),
      m_embeddingRepository(dbQueue),
      m_sourceRepository(dbQueue, locations),
      m_wikiRepository(dbQueue, locations),
      m_keywordIndex(dbQueue),
      m_noteText(std::move(noteText)),
      m_noteVectors(
          [repository = m_embeddingRepository]() -> Result<QList<VectorRow>, DatabaseError> {
              // The repository is captured by value, so this loader holds no pointer back to the
              // engine.
              auto records = repository.embeddings(modelName, noteVersion);
              if (!records.ok())
                  return fail(records.error());
              QList<VectorRow> rows;
              rows.reserve(records->size());
              for (const storage::EmbeddingRecord &record : records.value())
                  rows.append(rowOf(record));
              return rows;
          },
          ownersLoader<storage::SourceEmbeddingOwner>(dbQueue, noteVersion, Fallback::firstRowVersion)),
      m_wikiVectors(
          [queue = &dbQueue]() {
              return queue->read([](SqlConnection &db) {
                  QList<VectorRow> rows;
                  for (const storage::WikiEmbeddingRecord &record :
                       storage::WikiEmbeddings::embeddings(db, modelName, wikiVersion))
                      rows.append(rowOf(record));
                  return rows;
              });
          },
          ownersLoader<storage::WikiEmbeddingOwner>(dbQueue, wikiVersion, Fallback::none))
{
}

// Needs a matching noteVectorsReplaced() call. Until it comes, a refresh of a filled cache skips
// this owner and searches keep its former rows; two overlapping replacements need two matching
// calls.
void VectorSearchEngine::noteVectorsReplacing(const QString &sourceId)
{
    m_noteVectors.ownerReplacing(sourceId);
}

// Works without an earlier noteVectorsReplacing(): the owner is then simply marked stale, and its
// rows are read by the next search that has a query embedding.
void VectorSearchEngine::noteVectorsReplaced(const QString &sourceId)
{
    m_noteVectors.ownerReplaced(sourceId);
}

void VectorSearchEngine::wikiVectorsReplacing(const QString &wikiId)
{
    m_wikiVectors.ownerReplacing(wikiId);
}

void VectorSearchEngine::wikiVectorsReplaced(const QString &wikiId)
{
    m_wikiVectors.ownerReplaced(wikiId);
}

// Both failures end as an empty optional instead of an error, which lets searchNotes() go on with
// keywords and searchWikis() return an empty list.
std::optional<std::vector<float>> VectorSearchEngine::queryEmbedding(const QString &query) const
{
    const QString without = QStringLiteral("검색 모델 없이 낱말로만 찾는다: ");
    auto loaded = m_embeddingService->load();
    if (!loaded.ok()) {
        logInfo(without + loaded.error().description());
        return std::nullopt;
    }
    auto vector = m_embeddingService->embed(query);
    if (!vector.ok()) {
        logInfo(without + vector.error().description());
        return std::nullopt;
    }
    return std::move(vector).value();
}

// Ranks by vector similarity and by keywords, fuses the two orders, then loads the sources.
// Without a query embedding, scores stays empty and the fusion works from the keyword list alone.
Result<QList<SearchResult>, DatabaseError>
VectorSearchEngine::searchNotes(const QString &query, int limit, float minScore)
{
    const std::optional<std::vector<float>> q = queryEmbedding(query);
    QHash<QString, OwnerScores> scores;
    // Held until the end of the search: another thread may install a newer set meanwhile, and the
    // check for vanished sources below must ask the set that was scanned.
    std::shared_ptr<const VectorSet> vectors;
    if (q) {
        auto set = m_noteVectors.current();
        if (!set.ok())
            return fail(set.error());
        vectors = set.value();
        scores = vectors->score(*q, minScore);
    }

    QHash<QString, float> best;
    best.reserve(scores.size());
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        best.insert(it.key(), it->best);
    // The fusion takes positions, not similarities, so only the ids are passed on, best first.
    QStringList vectorList;
    for (const auto &entry : rankedEntries(best, -1))
        vectorList.append(entry.first);
    // A negative limit counts as zero. With limit 10, up to 20 keyword hits enter the fusion,
    // though at most 10 fused entries are taken from it.
    const QStringList keywordList = valueOrLog(m_keywordIndex.search(query, 2 * std::max(limit, 0)),
                                               QStringLiteral("Keyword search"));

    const auto taken = rankedEntries(reciprocalRankFusion(vectorList, keywordList, rankFusionK),
                                     std::max(limit, 0));
    if (taken.isEmpty())
        return QList<SearchResult>{};

    // A failure of this read gives an empty, successful result; only the vector read above reports
    // its error.
    auto sources = rankedRows<storage::Source>(m_sourceRepository.dbQueue(), taken,
                                               &storage::SourceRepository::source);
    QList<SearchResult> results;
    if (!sources.ok())
        return results;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const QString &id = taken[i].first;
        const std::optional<storage::Source> &source = sources->at(i);
        // A vanished id may come from the keyword index alone. Reporting it only when the scanned
        // set holds it avoids marking an owner stale, and so forcing a refresh, on every search
        // that hits it.
        if (!source) {
            // Its rows went with it (cascading key); the next search no longer needs to scan them.
            if (vectors && vectors->contains(id))
                m_noteVectors.ownerReplaced(id);
            continue;
        }
        SearchResult result;
        result.source = *source;
        // Taken from the fused position, so a gap remains: if the second of three entries has
        // vanished, the ranks are 1 and 3.
        result.rank = static_cast<int>(i + 1);
        // Describes the whole search, not this note. A note found by keyword alone while an
        // embedding exists has false here, with minScore as its score and no chunk scores.
        result.keywordOnly = !q;
        const auto found = scores.constFind(id);
        result.score = found != scores.cend() ? found->best : minScore;
        if (found != scores.cend())
            result.chunkScores = found->chunkScores;
        results.append(std::move(result));
    }
    return results;
}

// Ranks pages by their best chunk similarity alone, so without a query vector there is nothing to
// rank by.
Result<QList<WikiSearchResult>, DatabaseError>
VectorSearchEngine::searchWikis(const QString &query, int limit, float minScore)
{
    const std::optional<std::vector<float>> q = queryEmbedding(query);
    if (!q)
        return QList<WikiSearchResult>{};
    auto set = m_wikiVectors.current();
    if (!set.ok())
        return fail(set.error());
    const std::shared_ptr<const VectorSet> vectors = set.value();
    if (vectors->rowCount() == 0)
        return QList<WikiSearchResult>{};

    const QHash<QString, OwnerScores> scores = vectors->score(*q, minScore);
    QHash<QString, float> best;
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        best.insert(it.key(), it->best);
    const auto taken = rankedEntries(best, std::max(limit, 0));
    if (taken.isEmpty())
        return QList<WikiSearchResult>{};

    auto wikis = rankedRows<storage::Wiki>(m_wikiRepository.dbQueue(), taken,
                                           &storage::WikiRepository::wiki);
    QList<WikiSearchResult> results;
    if (!wikis.ok())
        return results;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const QString &id = taken[i].first;
        if (!wikis->at(i)) {
            // No contains() check is needed as in searchNotes(), since every id here came from the
            // scanned set. The next refresh finds no rows for the page and drops it.
            m_wikiVectors.ownerReplaced(id);
            continue;
        }
        // The ranked value is the page's best cosine similarity itself, unlike the fused value in
        // searchNotes(), which is not passed on.
        results.append({*wikis->at(i), taken[i].second, static_cast<int>(i + 1),
                        scores.value(id).chunkScores});
    }
    return results;
}

// Cuts the text again and joins the chunks to the scores by index, which is only meaningful if the
// cut matches the stored rows. The count is a callback so that the database is not asked when the
// text is empty or the model cannot be used.
std::optional<QList<ScoredNote::Piece>> VectorSearchEngine::pieces(
    const QString &text, const QMap<qint64, float> &chunkScores,
    const std::function<Result<qint64, DatabaseError>()> &storedCount) const
{
    if (text.isEmpty())
        return std::nullopt;
    if (!m_embeddingService->load().ok())
        return std::nullopt;
    auto chunks = m_embeddingService->chunks(text);
    if (!chunks.ok())
        return std::nullopt;
    const qsizetype chunkCount = chunks->size();
    const auto count = storedCount();
    // A known count must match exactly: 5 stored rows need 5 chunks. If the count is zero or its
    // read failed, the highest scored index decides instead: scores for chunks 0 and 3 need at
    // least 4 chunks. The isEmpty() test must come first, as lastKey() needs a non-empty map.
    if (count.ok() && count.value() > 0) {
        if (count.value() != chunkCount)
            return std::nullopt;
    } else if (chunkScores.isEmpty() || chunkScores.lastKey() >= chunkCount) {
        return std::nullopt;
    }
    QList<ScoredNote::Piece> result;
    result.reserve(chunkCount);
    for (qsizetype i = 0; i < chunkCount; ++i) {
        const auto score = chunkScores.constFind(i);
        // A chunk that scored below the search's minimum has no entry in the map and gets an empty
        // score, not zero.
        result.append({i, chunks->at(i),
                       score != chunkScores.cend() ? std::optional<float>(*score) : std::nullopt});
    }
    return result;
}

std::optional<QList<ScoredNote::Piece>>
VectorSearchEngine::notePieces(const SearchResult &result, const std::optional<QString> &markdown) const
{
    if (result.chunkScores.isEmpty())
        return std::nullopt;
    const QString id = result.source.id;
    // The lambda captures id by reference, which holds because pieces() calls it before returning.
    return pieces(m_noteText(result.source, markdown), result.chunkScores, [&] {
        return m_embeddingRepository.chunkCount(id, modelName, noteVersion);
    });
}

std::optional<QList<ScoredNote::Piece>>
VectorSearchEngine::wikiPieces(const WikiSearchResult &result, const std::optional<QString> &markdown) const
{
    if (result.chunkScores.isEmpty() || !markdown || markdown->isEmpty())
        return std::nullopt;
    // The order and the separator decide where the chunks fall, so they must stay as they were
    // when the stored rows were cut. Title A, no summary and Markdown B give A, a newline, then B.
    QStringList parts;
    for (const QString &part : {result.wiki.title, result.wiki.summary.value_or(QString()), *markdown})
        if (!part.isEmpty())
            parts.append(part);
    const QString id = result.wiki.id;
    return pieces(parts.join(QLatin1Char('\n')), result.chunkScores, [&] {
        return m_wikiRepository.dbQueue().read([&](SqlConnection &db) {
            return storage::WikiEmbeddings::embeddingCount(db, id, modelName, wikiVersion);
        });
    });
}

} // namespace quorlin::search
