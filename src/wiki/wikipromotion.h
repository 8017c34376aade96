#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {
class DatabaseQueue;
class SqlConnection;
} // namespace quorlin::storage

namespace quorlin::wiki {

// The title a new page gets when the one asked for is absent or blank.
inline const QString defaultNewWikiTitle = QStringLiteral("새 위키");

// What the promotion sheet or a drop on the wiki tree asks to file where. Any thread (a value).
struct WikiPromotionRequest {
    struct Destination {
        std::optional<QString> existingWikiId; // when set, newTitle is not used
        std::optional<QString> newTitle;       // the page to find by topic key or create
        QStringList sourceIds;                 // the memos, in order; empty: the destination is skipped
        QHash<QString, double> scores;         // memo id → match score; a memo without one gets none
    };

    QList<Destination> destinations; // processed in order
};

// What a promotion did. Any thread (a value).
struct WikiPromotionResult {
    // Every page that received memos, in the order the promotion first reached it, each with its
    // memos in the order they were added (a memo sent twice to one page is listed twice).
    QList<QPair<QString, QStringList>> addedByWiki;
    // The pages this promotion created, in creation order.
    QStringList createdWikiIds;

    // The memos added to one page; empty when the page received none.
    QStringList addedTo(const QString &wikiId) const;
};

// The page id of one destination, inside a write the caller holds: existingWikiId as given (the
// page is not read); else the page whose topic key the trimmed title ("새 위키" when blank) maps
// to; else a new pending page (upper-case UUID, version 0, no member) whose id is appended to
// createdIds. Throws DatabaseError; createdIds is extended only once the new row is saved.
QString resolvePromotionDestination(storage::SqlConnection &db,
                                    const WikiPromotionRequest::Destination &destination,
                                    QStringList &createdIds);

// Files the memos of every destination into their pages: memberships with their scores, the
// member recount of each page, and a co-membership link (1.0, both ways) between the pages that
// received the same memo in this promotion. Writes no page text, posts nothing.
//
// The whole promotion is one write: the first error rolls it all back (no new page, membership,
// count or link stays) and is returned. Blocks on the queue; never call it on the GUI thread.
Result<WikiPromotionResult, storage::DatabaseError>
executeWikiPromotion(const WikiPromotionRequest &request, storage::DatabaseQueue &dbQueue);

} // namespace quorlin::wiki
