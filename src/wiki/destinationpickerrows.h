#pragma once

#include "storage/wiki.h"
#include "wiki/promotionchoices.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::wiki {

// What a destination picker offers, before the user types anything.
struct DestinationPickerOffer {
    QList<storage::Wiki> wikis;           // every pickable page, in the order to show
    QList<RecommendedWiki> recommended;   // routing's proposals, in the order to show
    std::optional<QString> suggestedTitle; // a proposed name for a new page
    std::optional<QString> excludingKey;   // the destination the memos are in now
};

// The rows a destination picker lists for one query, top to bottom: at most one new-page row
// (typed or suggested), the recommended rows, the other rows, or the empty text.
//
// Any thread (a value).
struct DestinationPickerRows {
    QString trimmedQuery;
    // The typed new-page row: the trimmed query names no page (the excluded one included),
    // compared case-insensitively without locale rules.
    bool showsTypedRow = false;
    // The suggested-name row ("추천 이름"), shown only with an empty query.
    std::optional<QString> suggestedRowTitle;
    QList<RecommendedWiki> recommendedRows;
    QList<storage::Wiki> otherRows;

    static inline const QString recommendedHeader = QStringLiteral("추천");
    static inline const QString emptyText = QStringLiteral("맞는 위키가 없어요");
    static inline const QString suggestedCaption = QStringLiteral("추천 이름");

    // "모든 위키" under a recommended section, else "위키".
    QString otherHeader() const;
    // Nothing to list and no typed row.
    bool showsEmptyText() const;
    // What Return picks: the typed row, else the first recommended page, else the first other
    // page, else nothing. Never the suggested name.
    std::optional<DestinationChoice> submit() const;

    // "가까워요" below two hits, else "메모 N개와 가까워요".
    static QString hitCaption(int hits);
    // The label of a new-page row: "‘" + title + "’ 새 위키로".
    static QString newRowLabel(const QString &title);
};

// The rows for `query` (blanks around it ignored). A recommended page missing from `wikis` is
// still listed; the excluded page is listed nowhere.
DestinationPickerRows destinationPickerRows(const DestinationPickerOffer &offer, const QString &query);

// "wiki:" + the page's id.
QString wikiDestinationKey(const storage::Wiki &wiki);

} // namespace quorlin::wiki
