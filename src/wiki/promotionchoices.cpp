/*
 * Turns a routing result into an editable plan of which memos go to which wiki pages, and derives
 * groups, counts and texts from it. applySuggestions seeds the state of both modes at once; later
 * split edits rewrite assignment, while single-mode edits touch singleKey and included. Picked
 * destinations pass through destinationKey, which also records a new page's title in newTitles so
 * that title can name the key later. effectiveAssignment reduces the two modes to one map, from
 * which the memo counts in the texts are taken.
 */
#include "wiki/promotionchoices.h"

#include "platform/naturalorder.h"
#include "search/queryterms.h"
#include "wiki/topicslug.h"

#include <QUuid>

#include <algorithm>

namespace quorlin::wiki {

using storage::Wiki;

namespace {

QString wikiKey(const QString &wikiId)
{
    return wikiKeyPrefix + wikiId;
}

bool isNewKey(const QString &key)
{
    return key.startsWith(newKeyPrefix);
}

// Keys ordered by count, greatest first, then in code-point order.
void sortByCount(QStringList &keys, const QHash<QString, int> &counts)
{
    // Hash iteration order is unspecified, so the tie-break is what keeps the result stable.
    // Counts of wiki:b 2, new:a 2 and wiki:c 3 sort to wiki:c, new:a, wiki:b.
    std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
        const int ca = counts.value(a);
        const int cb = counts.value(b);
        return ca != cb ? ca > cb : search::codePointLess(a, b);
    });
}

} // namespace

void PromotionChoices::applySuggestions(QList<WikiRoutingSuggestion> routed)
{
    // Must come before the move on the next line, which gives the list away.
    InitialAssignment initial = initialAssignment(routed);
    suggestions = std::move(routed);
    assignment = std::move(initial.assignment);
    for (auto it = initial.newTitles.cbegin(); it != initial.newTitles.cend(); ++it) {
        // Keeps a title the user has edited when a later routing result proposes the same key
        // again.
        if (!newTitles.contains(it.key()))
            newTitles.insert(it.key(), it.value());
    }
    // The previous single destination and mode are overwritten, not merged. An empty routing
    // result leaves no single key and selects single mode.
    singleKey = initial.singleKey;
    included.clear();
    for (const WikiRoutingSuggestion &suggestion : suggestions)
        included.insert(suggestion.source.id);
    mode = initial.split ? Mode::split : Mode::single;
}

QString PromotionChoices::destinationKey(const DestinationChoice &choice)
{
    if (choice.kind == DestinationChoice::Kind::existing)
        return wikiKey(choice.wiki.id);
    const QString title = choice.title.trimmed();
    // Matches by recorded title, not by key: if the page under new:x was retitled "B", picking a
    // new page "B" returns new:x. Titles from setNewTitle are stored untrimmed, so one recorded
    // with outer blanks does not match here and the topic key decides.
    for (auto it = newTitles.cbegin(); it != newTitles.cend(); ++it) {
        if (it.value() == title)
            return it.key();
    }
    QString slug = topicSlug(title);
    if (slug.isEmpty())
        slug = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString key = newKeyPrefix + slug;
    newTitles.insert(key, title);
    return key;
}

QString PromotionChoices::title(const QString &key) const
{
    if (isNewKey(key)) {
        const auto recorded = newTitles.constFind(key);
        return recorded != newTitles.cend() ? *recorded : key.mid(newKeyPrefix.size());
    }
    const QString id = key.mid(wikiKeyPrefix.size());
    for (const Wiki &wiki : allWikis) {
        if (wiki.id == id)
            return wiki.title;
    }
    // Pages absent from allWikis can still be named, since each routing candidate carries its own
    // copy of the page.
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        for (const WikiRoutingCandidate &candidate : suggestion.candidates) {
            if (candidate.wiki.id == id)
                return candidate.wiki.title;
        }
    }
    return QStringLiteral("위키");
}

QList<Wiki> PromotionChoices::orderedByTitle(QList<Wiki> wikis)
{
    const platform::NaturalOrder order;
    // The stable sort leaves pages whose titles compare equal in the order they came in.
    std::stable_sort(wikis.begin(), wikis.end(),
                     [&](const Wiki &a, const Wiki &b) { return order(a.title, b.title); });
    return wikis;
}

PromotionChoices::InitialAssignment
PromotionChoices::initialAssignment(const QList<WikiRoutingSuggestion> &suggestions)
{
    // Example: memo A preselects pages p and q, B preselects p, and C preselects nothing. A gets
    // two keys, B one, and C a new-page key from its representative topic. The counts are wiki:p
    // 2, wiki:q 1 and 1 for the new key, so singleKey is wiki:p and split is true. One memo with
    // two preselected pages is already enough for split.
    InitialAssignment initial;
    QHash<QString, int> counts;
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        QSet<QString> keys;
        const QList<WikiRoutingCandidate> preselected = suggestion.preselectedCandidates();
        if (!preselected.isEmpty()) {
            for (const WikiRoutingCandidate &candidate : preselected)
                keys.insert(wikiKey(candidate.wiki.id));
        } else {
            const QString key = newKeyPrefix + topicSlug(suggestion.representativeTopic);
            keys.insert(key);
            initial.newTitles.insert(key, suggestion.representativeTopic);
        }
        for (const QString &key : keys)
            ++counts[key];
        initial.assignment.insert(suggestion.source.id, keys);
    }
    initial.singleKey = mostUsedKey(counts);
    initial.split = counts.size() > 1;
    return initial;
}

std::optional<QString> PromotionChoices::mostUsedKey(const QHash<QString, int> &counts)
{
    if (counts.isEmpty())
        return std::nullopt;
    QStringList keys = counts.keys();
    sortByCount(keys, counts);
    return keys.first();
}

std::optional<QString> PromotionChoices::suggestedTitle() const
{
    // Counts the topic texts as they stand, not their topic keys, so two spellings of one topic
    // are counted apart.
    QHash<QString, int> counts;
    for (const WikiRoutingSuggestion &suggestion : suggestions)
        ++counts[suggestion.representativeTopic];
    return mostUsedKey(counts);
}

QList<PromotionChoices::DestinationGroup> PromotionChoices::groups() const
{
    // Groups exist only through the memos holding their keys: once the last memo leaves, the group
    // is gone from the result, though a new page's title stays in newTitles.
    QHash<QString, int> counts;
    for (const QSet<QString> &keys : assignment) {
        for (const QString &key : keys)
            ++counts[key];
    }
    QStringList existing;
    QStringList created;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        (isNewKey(it.key()) ? created : existing).append(it.key());
    sortByCount(existing, counts);
    sortByCount(created, counts);

    QList<DestinationGroup> result;
    for (const QString &key : existing + created)
        result.append(DestinationGroup{key, title(key), isNewKey(key), counts.value(key)});
    return result;
}

QList<RecommendedWiki> PromotionChoices::recommended() const
{
    QList<RecommendedWiki> entries;
    // Holds positions in entries rather than pointers, because appending may reallocate the list.
    // The page data kept is that of the first candidate seen for an id.
    QHash<QString, qsizetype> indexById;
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        for (const WikiRoutingCandidate &candidate : suggestion.candidates) {
            auto found = indexById.constFind(candidate.wiki.id);
            if (found == indexById.cend()) {
                found = indexById.insert(candidate.wiki.id, entries.size());
                entries.append(RecommendedWiki{candidate.wiki, 0});
            }
            ++entries[*found].hits;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const RecommendedWiki &a, const RecommendedWiki &b) {
        return a.hits != b.hits ? a.hits > b.hits : search::codePointLess(a.wiki.title, b.wiki.title);
    });
    return entries;
}

QHash<QString, QSet<QString>> PromotionChoices::effectiveAssignment() const
{
    if (mode == Mode::split)
        return assignment;
    QHash<QString, QSet<QString>> result;
    if (!singleKey)
        return result;
    // Works from included rather than suggestions, so a memo left out has no entry at all, whereas
    // split mode may return entries with empty sets.
    for (const QString &memoId : included)
        result.insert(memoId, QSet<QString>{*singleKey});
    return result;
}

int PromotionChoices::assignedCount() const
{
    // Empty sets have to be filtered out: removing a memo's last destination in split mode leaves
    // its entry in place.
    const QHash<QString, QSet<QString>> effective = effectiveAssignment();
    return int(std::count_if(effective.cbegin(), effective.cend(),
                             [](const QSet<QString> &keys) { return !keys.isEmpty(); }));
}

bool PromotionChoices::isConfident(const WikiRoutingSuggestion &suggestion, const QString &key)
{
    return std::any_of(suggestion.candidates.cbegin(), suggestion.candidates.cend(),
                       [&](const WikiRoutingCandidate &candidate) {
                           // A "new:" key can never match, as wikiKey produces only "wiki:" keys;
                           // memos in new-page groups are thus not confident.
                           return candidate.autoSelected && wikiKey(candidate.wiki.id) == key;
                       });
}

bool PromotionChoices::isSelectedNewTitle(const QString &title) const
{
    if (!singleKey || !isNewKey(*singleKey))
        return false;
    // Compares with the recorded text exactly; only the argument is trimmed.
    const auto recorded = newTitles.constFind(*singleKey);
    return recorded != newTitles.cend() && *recorded == title.trimmed();
}

QHash<QString, QHash<QString, double>> PromotionChoices::candidateScores() const
{
    QHash<QString, QHash<QString, double>> scores;
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        QHash<QString, double> &byWiki = scores[suggestion.source.id];
        for (const WikiRoutingCandidate &candidate : suggestion.candidates)
            byWiki.insert(candidate.wiki.id, candidate.score);
    }
    return scores;
}

QList<WikiRoutingSuggestion> PromotionChoices::excludedSuggestions() const
{
    QList<WikiRoutingSuggestion> result;
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        // value() gives an empty set for an unknown memo, so one that was never assigned and one
        // whose last key was removed are both excluded.
        if (assignment.value(suggestion.source.id).isEmpty())
            result.append(suggestion);
    }
    return result;
}

QList<WikiRoutingSuggestion> PromotionChoices::members(const QString &key) const
{
    QList<WikiRoutingSuggestion> result;
    for (const WikiRoutingSuggestion &suggestion : suggestions) {
        if (assignment.value(suggestion.source.id).contains(key))
            result.append(suggestion);
    }
    return result;
}

void PromotionChoices::setIncluded(const QString &memoId, bool on)
{
    if (on)
        included.insert(memoId);
    else
        included.remove(memoId);
}

void PromotionChoices::toggleAllIncluded()
{
    // Comparing sizes is enough only while included holds nothing but ids of the current
    // suggestions and those ids are distinct. setIncluded does not check this, so callers have to
    // pass suggested memos. toggleAllLabel relies on the same rule.
    if (included.size() == suggestions.size()) {
        included.clear();
        return;
    }
    included.clear();
    for (const WikiRoutingSuggestion &suggestion : suggestions)
        included.insert(suggestion.source.id);
}

QString PromotionChoices::toggleAllLabel() const
{
    return included.size() == suggestions.size() ? QStringLiteral("모두 해제")
                                                 : QStringLiteral("모두 선택");
}

void PromotionChoices::replaceKeyInMemos(const QString &key,
                                         const std::optional<QString> &replacement)
{
    // Iterates over a copy because the loop inserts into assignment. The copy shares its data
    // until the first insert detaches assignment, so it is cheap when no memo holds the key.
    const QHash<QString, QSet<QString>> before = assignment;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!it.value().contains(key))
            continue;
        QSet<QString> keys = it.value();
        // Removing before inserting keeps the memo assigned when the replacement equals the key.
        // If the memo already holds the replacement, the set absorbs it, which is how two groups
        // merge.
        keys.remove(key);
        if (replacement)
            keys.insert(*replacement);
        assignment.insert(it.key(), keys);
    }
}

void PromotionChoices::moveGroup(const QString &key, const DestinationChoice &choice)
{
    // destinationKey runs first and may record a new title, even if no memo turns out to hold the
    // key.
    replaceKeyInMemos(key, destinationKey(choice));
}

void PromotionChoices::removeGroup(const QString &key)
{
    replaceKeyInMemos(key, std::nullopt);
}

void PromotionChoices::moveMemo(const QString &memoId, const std::optional<QString> &fromKey,
                                const DestinationChoice &choice)
{
    reassign(memoId, fromKey, destinationKey(choice));
}

void PromotionChoices::reassign(const QString &memoId, const std::optional<QString> &fromKey,
                                const QString &toKey)
{
    // An excluded memo yields an empty set here, so the same path brings it back into a group. Its
    // other destinations are kept; only fromKey is given up.
    QSet<QString> keys = assignment.value(memoId);
    if (fromKey)
        keys.remove(*fromKey);
    keys.insert(toKey);
    assignment.insert(memoId, keys);
}

void PromotionChoices::removeMemo(const QString &memoId, const QString &key)
{
    QSet<QString> keys = assignment.value(memoId);
    keys.remove(key);
    // The entry is written back even when the set is now empty; the memo then appears in
    // excludedSuggestions.
    assignment.insert(memoId, keys);
}

QString PromotionChoices::promotionDragText(const QString &memoId, const QString &sourceKey)
{
    return promotionDragPrefix + memoId + QLatin1Char('|') + sourceKey;
}

bool PromotionChoices::isSuggested(const QString &memoId) const
{
    return std::any_of(suggestions.cbegin(), suggestions.cend(),
                       [&](const WikiRoutingSuggestion &s) { return s.source.id == memoId; });
}

bool PromotionChoices::handleDrop(const QStringList &texts, const QString &targetKey)
{
    bool applied = false;
    for (const QString &text : texts) {
        if (!text.startsWith(promotionDragPrefix))
            continue;
        const QString rest = text.mid(promotionDragPrefix.size());
        // Splits at the first bar: "quorlin-promo:m1|wiki:p" gives memo m1 and source wiki:p. A
        // memo id must therefore not contain a bar, while a source key may.
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        const QString memoId = rest.left(bar);
        const QString sourceKey = rest.mid(bar + 1);
        // Dropping a row on its own group is skipped, so it does not count as applied.
        if (memoId.isEmpty() || sourceKey == targetKey || !isSuggested(memoId))
            continue;
        // An empty source key names no group to leave.
        reassign(memoId, sourceKey.isEmpty() ? std::nullopt : std::optional(sourceKey), targetKey);
        applied = true;
    }
    return applied;
}

QString PromotionChoices::summaryText() const
{
    // With five suggestions, four of them assigned across two groups, this reads "메모 4개 → 위키 2곳 ·
    // 1개는 넣지 않아요". A memo in two groups counts once as a memo, while both groups count as pages.
    if (mode == Mode::split) {
        QString text = QStringLiteral("메모 %1개 → 위키 %2곳").arg(assignedCount()).arg(groups().size());
        const qsizetype excluded = excludedSuggestions().size();
        if (excluded > 0)
            text += QStringLiteral(" · %1개는 넣지 않아요").arg(excluded);
        return text;
    }
    if (!singleKey)
        return QStringLiteral("넣을 위키를 고르세요");
    // The title is joined on after arg() has run, so a "%1" inside a page title is shown as typed.
    return QStringLiteral("메모 %1개 → ").arg(assignedCount()) + title(*singleKey);
}

QString PromotionChoices::successMessage() const
{
    if (mode == Mode::single && singleKey)
        return QStringLiteral("\u2018") + title(*singleKey) +
               QStringLiteral("\u2019에 메모 %1개를 넣었어요 · 정리본을 만드는 중이에요").arg(assignedCount());
    return QStringLiteral("메모 %1개를 위키 %2곳에 정리했어요").arg(assignedCount()).arg(groups().size());
}

} // namespace quorlin::wiki
