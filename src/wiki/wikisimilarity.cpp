#include "wiki/wikisimilarity.h"

#include "platform/log.h"
#include "search/vectorset.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "storage/wikiembeddings.h"
#include "storage/wikirepository.h"

#include <algorithm>
#include <cmath>

namespace quorlin::wiki {

float singleCosine(const QList<float> &a, const QList<float> &b, float minNormProduct)
{
    if (a.isEmpty() || a.size() != b.size())
        return 0.0f;
    const float dot = search::dotProduct(a.constData(), b.constData(), a.size());
    const float normProduct = std::sqrt(search::sumOfSquares(a.constData(), a.size()))
                              * std::sqrt(search::sumOfSquares(b.constData(), b.size()));
    if (!(normProduct > minNormProduct))
        return 0.0f;
    return dot / normProduct;
}

WikiSimilarityMap similarWikiMap(const QHash<QString, QList<float>> &pageVectors)
{
    WikiSimilarityMap map;
    const QStringList keys = pageVectors.keys();
    if (keys.size() < 2)
        return map;

    // Each page's norm is computed once; a pair then costs one dot product.
    const qsizetype n = keys.size();
    QList<QList<float>> vectors;
    QList<float> norms;
    for (const QString &key : keys) {
        vectors.append(pageVectors.value(key));
        const QList<float> &v = vectors.last();
        norms.append(std::sqrt(search::sumOfSquares(v.constData(), v.size())));
    }
    // Recorded similarities per page position, in pair order.
    QList<QList<QPair<qsizetype, float>>> recorded(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QList<float> &a = vectors.at(i);
        for (qsizetype j = i + 1; j < n; ++j) {
            const QList<float> &b = vectors.at(j);
            float sim = 0.0f;
            const float normProduct = norms.at(i) * norms.at(j);
            if (!a.isEmpty() && a.size() == b.size() && normProduct > 0.0f)
                sim = search::dotProduct(a.constData(), b.constData(), a.size()) / normProduct;
            recorded[i].append({j, sim});
            recorded[j].append({i, sim});
        }
    }
    QList<float> average(n, 0.0f);
    for (qsizetype p = 0; p < n; ++p) {
        float sum = 0.0f;
        for (const auto &entry : recorded.at(p))
            sum += entry.second;
        average[p] = recorded.at(p).isEmpty() ? 0.0f : sum / float(recorded.at(p).size());
    }

    for (qsizetype p = 0; p < n; ++p) {
        struct Kept {
            qsizetype q;
            float sim;
            float adjusted;
        };
        QList<Kept> kept;
        for (const auto &[q, sim] : recorded.at(p)) {
            const float adjusted = sim - (average.at(p) + average.at(q)) / 2.0f;
            if (adjusted >= 0.15f)
                kept.append({q, sim, adjusted});
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Kept &x, const Kept &y) { return x.adjusted > y.adjusted; });
        QList<QPair<QString, double>> related;
        for (qsizetype k = 0; k < kept.size() && k < 5; ++k)
            related.append({keys.at(kept.at(k).q), double(kept.at(k).sim)});
        map.insert(keys.at(p), related);
    }
    return map;
}

QList<QPair<QString, double>> similarWikis(const QString &wikiId,
                                           const storage::WikiRepository &repository)
{
    auto vectors = storage::WikiEmbeddings::meanVectorsByWiki(
        repository.dbQueue(), QString::fromLatin1(pageVectorModel),
        QString::fromLatin1(pageVectorVersion));
    if (!vectors.ok())
        return {};
    return similarWikiMap(vectors.value()).value(wikiId);
}

namespace {

bool writeSimilarityLinks(const QString &wikiId, const QList<QPair<QString, double>> &related,
                          const storage::WikiRepository &repository)
{
    return logIfFailed(repository.dbQueue().write([&](storage::SqlConnection &db) {
                                     storage::WikiRepository::replaceSimilarityLinks(db, wikiId, related);
                                 }),
                                 QStringLiteral("Saving the similar pages of wiki page ") + wikiId);
}

} // namespace

void rewriteSimilarityLinks(const QString &wikiId, const storage::WikiRepository &repository)
{
    writeSimilarityLinks(wikiId, similarWikis(wikiId, repository), repository);
}

int rewriteSimilarityLinks(const storage::WikiRepository &repository)
{
    auto vectors = storage::WikiEmbeddings::meanVectorsByWiki(
        repository.dbQueue(), QString::fromLatin1(pageVectorModel),
        QString::fromLatin1(pageVectorVersion));
    if (!logIfFailed(vectors, QStringLiteral("Reading the page vectors for a relink")))
        return 0;
    const WikiSimilarityMap map = similarWikiMap(vectors.value());
    int written = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (writeSimilarityLinks(it.key(), it.value(), repository))
            ++written;
    }
    return written;
}

} // namespace quorlin::wiki
