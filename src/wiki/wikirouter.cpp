/*
 * Scores memos against the stored wiki pages and suggests, for each memo, the pages it could join.
 * Page data is gathered first, one vector and one set of topic keys per page, and then reused for
 * each memo. A score blends vector similarity with topic overlap; the sorted scores go to
 * selectRoutingCandidates, which drops weak pages and marks the ones to preselect. Most failed
 * reads while gathering page data end the call with that error, whereas a memo whose own vector
 * can't be read is still scored on its topics.
 */
#include "wiki/wikirouter.h"

#include "storage/databasequeue.h"
#include "storage/wikiembeddings.h"
#include "wiki/topicslug.h"
#include "wiki/wikisimilarity.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace quorlin::wiki {

namespace {

// The decoded topics text: a JSON array of strings, else none.
QStringList decodedTopics(const std::optional<QString> &topics)
{
    if (!topics)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(topics->toUtf8());
    if (!document.isArray())
        return {};
    QStringList result;
    for (const QJsonValue &value : document.array()) {
        // One element that is not a string discards the whole list, including topics already
        // collected.
        if (!value.isString())
            return {};
        result.append(value.toString());
    }
    return result;
}

// Topic keys compare as NFC forms.
QString topicKey(const QString &text)
{
    // Without the normalization, an accented letter stored as one code point would not match the
    // same letter stored as base plus combining mark.
    return topicSlug(text).normalized(QString::NormalizationForm_C);
}

QSet<QString> topicKeys(const QStringList &texts)
{
    QSet<QString> keys;
    for (const QString &text : texts)
        keys.insert(topicKey(text));
    return keys;
}

// The bar drops as pages are added: 2 pages give 0.70, 4 give 0.66, 5 or more give 0.62.
double autoSelectThreshold(qsizetype pageCount)
{
    if (pageCount < 3)
        return 0.70;
    if (pageCount < 5)
        return 0.66;
    return 0.62;
}

} // namespace

size_t qHash(const WikiRoutingCandidate &candidate, size_t seed)
{
    return qHashMulti(seed, candidate.wiki, candidate.score, candidate.autoSelected);
}

QList<WikiRoutingCandidate> WikiRoutingSuggestion::preselectedCandidates() const
{
    QList<WikiRoutingCandidate> selected;
    for (const WikiRoutingCandidate &candidate : candidates) {
        if (candidate.autoSelected)
            selected.append(candidate);
    }
    // Up to three selected pages pass unchanged; from four on only the first three stay, which are
    // the best ones when candidates are in descending score order.
    if (selected.size() >= 4)
        selected.resize(3);
    return selected;
}

// Expects scored in descending order, since the lead test compares the first two entries and the
// cap keeps the first five. When no score reaches the threshold, the top page is still selected if
// it is the only one kept or leads by 0.025. With threshold 0.70, scores 0.64 and 0.60 select the
// first; 0.64 and 0.63 select none.
QList<WikiRoutingCandidate> selectRoutingCandidates(
    const QList<QPair<storage::Wiki, double>> &scored, double threshold)
{
    QList<QPair<storage::Wiki, double>> kept;
    for (const auto &pair : scored) {
        if (pair.second >= 0.5)
            kept.append(pair);
    }
    QList<WikiRoutingCandidate> candidates;
    if (kept.isEmpty())
        return candidates;
    const bool reaches = std::any_of(kept.cbegin(), kept.cend(),
                                     [&](const auto &pair) { return pair.second >= threshold; });
    const bool leads = kept.size() == 1 || kept.at(0).second - kept.at(1).second >= 0.025;
    for (qsizetype i = 0; i < kept.size() && i < 5; ++i) {
        const bool selected = reaches ? kept.at(i).second >= threshold : (i == 0 && leads);
        candidates.append({kept.at(i).first, kept.at(i).second, selected});
    }
    return candidates;
}

Result<QList<WikiRoutingSuggestion>, storage::DatabaseError>
WikiRouter::routeNoteToWikis(const QList<storage::Source> &sources) const
{
    storage::DatabaseQueue &queue = m_wikiRepository.dbQueue();
    auto wikisRead = queue.read(
        [](storage::SqlConnection &db) { return storage::WikiRepository::fetchAll(db); });
    if (!wikisRead.ok())
        return fail(wikisRead.error());
    const QList<storage::Wiki> wikis = wikisRead.value();
    const double threshold = autoSelectThreshold(wikis.size());

    auto storedVectors = storage::WikiEmbeddings::meanVectorsByWiki(
        queue, QString::fromLatin1(pageVectorModel), QString::fromLatin1(pageVectorVersion));
    if (!storedVectors.ok())
        return fail(storedVectors.error());
    QHash<QString, QList<float>> pageVectors = storedVectors.value();

    // Filled in the order of wikis, so one index addresses both lists in the scoring loop.
    QList<QSet<QString>> pageKeys;
    for (const storage::Wiki &wiki : wikis) {
        auto members = queue.read([&](storage::SqlConnection &db) {
            return storage::WikiRepository::memberLinks(db, wiki.id);
        });
        if (!members.ok())
            return fail(members.error());

        if (!pageVectors.contains(wiki.id)) {
            // The mean of the members' own vectors stands in for a page not yet embedded.
            QList<float> sum;
            int used = 0;
            for (const QString &memberId : members.value()) {
                auto mean = m_embeddingRepository.meanVector(memberId);
                if (!mean.ok())
                    return fail(mean.error());
                if (!mean.value())
                    continue;
                const QList<float> &vector = *mean.value();
                if (used == 0) {
                    sum = vector;
                } else {
                    // The first usable member fixes the length; a vector of another length can't
                    // be added element by element and is left out of the count too.
                    if (vector.size() != sum.size())
                        continue;
                    for (qsizetype i = 0; i < vector.size(); ++i)
                        sum[i] += vector.at(i);
                }
                ++used;
            }
            if (used > 0) {
                for (float &value : sum)
                    value /= float(used);
                pageVectors.insert(wiki.id, sum);
            }
        }

        QSet<QString> keys{topicKey(wiki.title), topicKey(wiki.topicSlug)};
        for (const QString &memberId : members.value()) {
            auto member = queue.read([&](storage::SqlConnection &db) {
                return storage::SourceRepository::source(db, memberId);
            });
            // A member that fails to read or no longer exists just contributes no topics; the
            // routing goes on.
            if (member.ok() && member.value())
                keys.unite(topicKeys(decodedTopics(member.value()->topics)));
        }
        // Keys pass through the slug once more before they are compared.
        pageKeys.append(topicKeys(QStringList(keys.cbegin(), keys.cend())));
    }

    QList<WikiRoutingSuggestion> suggestions;
    for (const storage::Source &source : sources) {
        auto mean = m_embeddingRepository.meanVector(source.id);
        const std::optional<QList<float>> memoVector =
            mean.ok() ? mean.value() : std::optional<QList<float>>();
        const QStringList topics = decodedTopics(source.topics);
        const QSet<QString> memoKeys = topicKeys(topics);

        QList<QPair<storage::Wiki, double>> scored;
        for (qsizetype p = 0; p < wikis.size(); ++p) {
            double score = 0;
            const auto pageVector = pageVectors.constFind(wikis.at(p).id);
            // Without both vectors this part stays 0, and topics add at most 0.3, so such a page
            // can't reach the 0.5 floor for candidates.
            if (memoVector && pageVector != pageVectors.cend())
                score += 0.7 * double(singleCosine(*memoVector, *pageVector, 1e-9f));
            const QSet<QString> &keys = pageKeys.at(p);
            if (!topics.isEmpty() && !keys.isEmpty()) {
                // intersect and unite change the set they are called on, hence the copies. A
                // cosine of 0.8 with 1 shared key out of 4 gives 0.56 + 0.075 = 0.635.
                const qsizetype shared = QSet<QString>(memoKeys).intersect(keys).size();
                const qsizetype all = QSet<QString>(memoKeys).unite(keys).size();
                score += 0.3 * double(shared) / double(all);
            }
            scored.append({wikis.at(p), score});
        }
        // Puts scores in the descending order selectRoutingCandidates needs; pages with equal
        // scores keep their order from fetchAll.
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto &x, const auto &y) { return x.second > y.second; });

        // The observer gets the score of every page, including those below the candidate floor.
        if (observeSignals) {
            QList<QPair<QString, double>> signalList;
            for (const auto &pair : scored)
                signalList.append({pair.first.title, pair.second});
            observeSignals(source.id, signalList);
        }

        suggestions.append({source, selectRoutingCandidates(scored, threshold),
                            topics.isEmpty() ? source.displayTitle() : topics.first()});
    }
    return suggestions;
}

} // namespace quorlin::wiki
