/*
 * Builds the list shown by a destination picker for one query and decides what Return picks from
 * it. destinationPickerRows fills a value in order: trimmed query, recommended rows, other rows,
 * then at most one new-page row. The headers, empty text and submit answer from those filled
 * fields alone, so the rows must be rebuilt whenever the query or the offer changes.
 */
#include "wiki/destinationpickerrows.h"

#include <QSet>

namespace quorlin::wiki {

namespace {

// Plain case folding, no locale rules: what decides whether a typed name is new.
bool sameTitle(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool namesAnyPage(const QList<storage::Wiki> &wikis, const QString &title)
{
    for (const storage::Wiki &wiki : wikis) {
        if (sameTitle(wiki.title, title))
            return true;
    }
    return false;
}

} // namespace

QString wikiDestinationKey(const storage::Wiki &wiki)
{
    return wikiKeyPrefix + wiki.id;
}

QString DestinationPickerRows::otherHeader() const
{
    return recommendedRows.isEmpty() ? QStringLiteral("위키") : QStringLiteral("모든 위키");
}

bool DestinationPickerRows::showsEmptyText() const
{
    return recommendedRows.isEmpty() && otherRows.isEmpty() && !showsTypedRow;
}

std::optional<DestinationChoice> DestinationPickerRows::submit() const
{
    // The typed row outranks listed matches: with a page "Cooking" and the query "cook", Return
    // creates "cook" although "Cooking" is listed below.
    if (showsTypedRow)
        return DestinationChoice::newPage(trimmedQuery);
    if (!recommendedRows.isEmpty())
        return DestinationChoice::existing(recommendedRows.first().wiki);
    if (!otherRows.isEmpty())
        return DestinationChoice::existing(otherRows.first());
    return std::nullopt;
}

QString DestinationPickerRows::hitCaption(int hits)
{
    if (hits < 2)
        return QStringLiteral("가까워요");
    return QStringLiteral("메모 %1개와 가까워요").arg(hits);
}

QString DestinationPickerRows::newRowLabel(const QString &title)
{
    return QStringLiteral("\u2018") + title + QStringLiteral("\u2019 새 위키로");
}

DestinationPickerRows destinationPickerRows(const DestinationPickerOffer &offer, const QString &query)
{
    DestinationPickerRows rows;
    rows.trimmedQuery = query.trimmed();
    // Only existing pages can match, because wikiDestinationKey puts "wiki:" before the id; a
    // "new:" key excludes nothing.
    const auto excluded = [&](const storage::Wiki &wiki) {
        return offer.excludingKey && wikiDestinationKey(wiki) == *offer.excludingKey;
    };

    if (rows.trimmedQuery.isEmpty()) {
        for (const RecommendedWiki &entry : offer.recommended) {
            if (!excluded(entry.wiki))
                rows.recommendedRows.append(entry);
        }
    }
    // Built from the rows actually listed. Under a typed query it is empty, so recommended pages
    // can turn up among the title matches instead.
    QSet<QString> recommendedIds;
    for (const RecommendedWiki &entry : rows.recommendedRows)
        recommendedIds.insert(entry.wiki.id);
    for (const storage::Wiki &wiki : offer.wikis) {
        if (excluded(wiki) || recommendedIds.contains(wiki.id))
            continue;
        if (!rows.trimmedQuery.isEmpty() && !wiki.title.contains(rows.trimmedQuery, Qt::CaseInsensitive))
            continue;
        rows.otherRows.append(wiki);
    }

    // The check runs over offer.wikis, not the listed rows. Typing the excluded page's exact title
    // therefore gives no new-page row, even though that page is not listed.
    rows.showsTypedRow = !rows.trimmedQuery.isEmpty() && !namesAnyPage(offer.wikis, rows.trimmedQuery);
    if (!rows.showsTypedRow && rows.trimmedQuery.isEmpty() && offer.suggestedTitle &&
        !offer.suggestedTitle->isEmpty() && !namesAnyPage(offer.wikis, *offer.suggestedTitle))
        rows.suggestedRowTitle = offer.suggestedTitle;
    return rows;
}

} // namespace quorlin::wiki
