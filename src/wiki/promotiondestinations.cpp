/*
 * Turns the choices, which list keys per memo, into destinations, which list memos per key. The
 * effective assignment is inverted first, then each key becomes one destination, and its prefix
 * decides between an existing page and a new one.
 */
#include "wiki/promotiondestinations.h"

namespace quorlin::wiki {

QList<WikiPromotionRequest::Destination> promotionDestinations(const PromotionChoices &choices)
{
    const QHash<QString, QSet<QString>> effective = choices.effectiveAssignment();
    QHash<QString, QStringList> memosByKey;
    for (auto it = effective.cbegin(); it != effective.cend(); ++it) {
        // A memo with several keys goes under each: {m1: {a, b}, m2: {a}} gives a two memos and b
        // one. A memo with no keys reaches no destination.
        for (const QString &key : it.value())
            memosByKey[key].append(it.key());
    }
    const QHash<QString, QHash<QString, double>> scores = choices.candidateScores();
    QList<WikiPromotionRequest::Destination> destinations;
    for (auto it = memosByKey.cbegin(); it != memosByKey.cend(); ++it)
        destinations.append(promotionDestination(choices, it.key(), it.value(), scores));
    return destinations;
}

WikiPromotionRequest::Destination
promotionDestination(const PromotionChoices &choices, const QString &key, const QStringList &sourceIds,
                     const QHash<QString, QHash<QString, double>> &scores)
{
    WikiPromotionRequest::Destination destination;
    destination.sourceIds = sourceIds;
    if (key.startsWith(wikiKeyPrefix)) {
        const QString wikiId = key.mid(wikiKeyPrefix.size());
        destination.existingWikiId = wikiId;
        for (const QString &memoId : sourceIds) {
            const auto byWiki = scores.constFind(memoId);
            // A memo without a score stays in sourceIds but gets no entry; value() alone would
            // record it as 0.
            if (byWiki != scores.cend() && byWiki->contains(wikiId))
                destination.scores.insert(memoId, byWiki->value(wikiId));
        }
        return destination;
    }
    const QString title = choices.newTitles.value(key).trimmed();
    // The prefix is cut by length, unchecked, so a key reaching this line must begin with
    // newKeyPrefix.
    destination.newTitle = title.isEmpty() ? key.mid(newKeyPrefix.size()) : title;
    return destination;
}

} // namespace quorlin::wiki
