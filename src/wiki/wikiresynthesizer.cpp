#include "wiki/wikiresynthesizer.h"

#include "platform/log.h"
#include "search/embeddingservice.h"
#include "search/vectorsearchengine.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "storage/wikiembeddings.h"
#include "storage/wikilinks.h"
#include "wiki/topicslug.h"
#include "wiki/wikisimilarity.h"

#include <QSet>

namespace quorlin::wiki {
namespace {

const QString pageModel = QString::fromLatin1(pageVectorModel);
const QString pageVersion = QString::fromLatin1(pageVectorVersion);
constexpr double relatedTopicWeight = 0.8;

void logEmbeddingFailed(const QString &wikiId, const QString &error)
{
    logInfo(QStringLiteral("Wiki embedding failed ") + wikiId + QStringLiteral(": ") + error);
}

} // namespace

WikiResynthesizer::WikiResynthesizer(storage::SourceRepository sourceRepository,
                                     storage::WikiRepository wikiRepository,
                                     search::EmbeddingService &embeddingService,
                                     search::VectorSearchEngine *vectorSearch)
    : m_sourceRepository(std::move(sourceRepository)),
      m_wikiRepository(std::move(wikiRepository)),
      m_embeddingService(embeddingService),
      m_vectorSearch(vectorSearch)
{
}

WikiResynthesizer::~WikiResynthesizer() = default;

void WikiResynthesizer::reindexWiki(const QString &wikiId)
{
    const auto read = m_wikiRepository.dbQueue().read(
        [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, wikiId); });
    if (!read.ok() || !read.value())
        return;
    const storage::Wiki &wiki = *read.value();
    const std::optional<QString> markdown = wiki.loadMarkdown(m_wikiRepository.locations());
    // A page emptied by hand keeps its vectors and links until it has text again.
    if (!markdown || markdown->isEmpty())
        return;
    embedWiki(wiki, wiki.summary, *markdown);
    rewriteSimilarityLinks(wiki.id);
}

void WikiResynthesizer::embedWiki(const storage::Wiki &wiki, const std::optional<QString> &summary,
                                  const QString &markdown)
{
    if (const auto loaded = m_embeddingService.load(); !loaded.ok()) {
        logInfo(QStringLiteral("Embedding model unavailable for wiki ") + wiki.id);
        return;
    }
    QStringList parts;
    for (const QString &part : {wiki.title, summary.value_or(QString()), markdown}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString text = parts.join(QLatin1Char('\n'));
    if (text.isEmpty())
        return;

    const auto chunks = m_embeddingService.chunks(text);
    if (!chunks.ok()) {
        logEmbeddingFailed(wiki.id, chunks.error().description());
        return;
    }
    if (chunks.value().isEmpty())
        return;
    // Every vector is ready before the one replacement: a failing chunk leaves the old set whole.
    QList<QList<float>> vectors;
    vectors.reserve(chunks.value().size());
    for (const QString &chunk : chunks.value()) {
        const auto vector = m_embeddingService.embed(chunk);
        if (!vector.ok()) {
            logEmbeddingFailed(wiki.id, vector.error().description());
            return;
        }
        vectors.append(QList<float>(vector.value().cbegin(), vector.value().cend()));
    }
    const auto written = m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
        storage::WikiEmbeddings::replaceEmbeddings(db, wiki.id, vectors, pageModel, pageVersion);
    });
    if (!written.ok()) {
        logEmbeddingFailed(wiki.id, written.error().description());
        return;
    }
    if (m_vectorSearch)
        m_vectorSearch->wikiVectorsReplaced(wiki.id);
}

void WikiResynthesizer::backfillEmbeddings()
{
    if (const auto loaded = m_embeddingService.load(); !loaded.ok()) {
        logInfo(QStringLiteral("Embedding model unavailable for wiki backfill"));
        return;
    }
    // Pages whose file is missing or whose embedding fails stay in the missing list; trying each
    // once per call is what ends the loop.
    QSet<QString> attempted;
    while (true) {
        const QList<storage::Wiki> missing =
            m_wikiRepository.dbQueue()
                .read([&](storage::SqlConnection &db) {
                    return storage::WikiEmbeddings::wikisMissingEmbeddings(db, pageModel, pageVersion);
                })
                .valueOr({});
        QList<storage::Wiki> pending;
        for (const storage::Wiki &wiki : missing) {
            if (!attempted.contains(wiki.id))
                pending.append(wiki);
        }
        if (pending.isEmpty())
            return;
        for (const storage::Wiki &wiki : pending) {
            attempted.insert(wiki.id);
            const std::optional<QString> markdown = wiki.loadMarkdown(m_wikiRepository.locations());
            if (markdown && !markdown->isEmpty())
                embedWiki(wiki, wiki.summary, *markdown);
        }
    }
}

void WikiResynthesizer::applyRelatedTopics(const QStringList &topics, const storage::Wiki &wiki)
{
    for (const QString &topic : topics) {
        const QString key = topicSlug(topic);
        if (key.isEmpty() || key == wiki.topicSlug)
            continue;
        const auto related = m_wikiRepository.dbQueue().read([&](storage::SqlConnection &db) {
            return storage::WikiRepository::wikiWithTopicSlug(db, key);
        });
        if (!related.ok() || !related.value() || related.value()->id == wiki.id)
            continue;
        const QString otherId = related.value()->id;
        // Both directions in one write, so a failure never leaves a one-way related link.
        (void)m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
            storage::WikiWikiLink::save(db, wiki.id, otherId, relatedTopicWeight,
                                        storage::WikiLinkKind::relatedTopic);
            storage::WikiWikiLink::save(db, otherId, wiki.id, relatedTopicWeight,
                                        storage::WikiLinkKind::relatedTopic);
        });
    }
}

void WikiResynthesizer::rewriteSimilarityLinks(const QString &wikiId)
{
    const QList<QPair<QString, double>> related = similarWikis(wikiId, m_wikiRepository);
    (void)m_wikiRepository.dbQueue().write([&](storage::SqlConnection &db) {
        storage::WikiRepository::replaceSimilarityLinks(db, wikiId, related);
    });
}

} // namespace quorlin::wiki
