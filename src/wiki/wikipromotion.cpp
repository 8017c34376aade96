#include "wiki/wikipromotion.h"

#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "wiki/topicslug.h"

#include <QUuid>

namespace quorlin::wiki {

QStringList WikiPromotionResult::addedTo(const QString &wikiId) const
{
    for (const auto &[id, sourceIds] : addedByWiki) {
        if (id == wikiId)
            return sourceIds;
    }
    return {};
}

QString resolvePromotionDestination(storage::SqlConnection &db,
                                    const WikiPromotionRequest::Destination &destination,
                                    QStringList &createdIds)
{
    if (destination.existingWikiId)
        return *destination.existingWikiId;

    QString title = destination.newTitle.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = defaultNewWikiTitle;
    const QString slug = topicSlug(title);
    // A title that only differs in case or spacing names the same topic: the memos join it.
    if (const auto existing = storage::WikiRepository::wikiWithTopicSlug(db, slug))
        return existing->id;

    storage::Wiki wiki;
    wiki.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    wiki.title = title;
    wiki.topicSlug = slug;
    wiki.markdownStatus = storage::MarkdownStatus::pending;
    wiki.markdownReason = storage::WikiRevisionReason::resynthesis;
    wiki.createdAt = storage::recordrow::now();
    wiki.updatedAt = wiki.createdAt;
    wiki.save(db);
    createdIds.append(wiki.id);
    return wiki.id;
}

Result<WikiPromotionResult, storage::DatabaseError>
executeWikiPromotion(const WikiPromotionRequest &request, storage::DatabaseQueue &dbQueue)
{
    // One transaction: a failure part-way must not leave pages and memberships that no result
    // reports, or a retry would find those pages by topic key without listing them as created.
    return dbQueue.write([&](storage::SqlConnection &db) {
        WikiPromotionResult result;
        // Memo id → the distinct pages it entered in this promotion, in order.
        QHash<QString, QStringList> pagesBySource;
        QStringList sourceOrder;

        for (const WikiPromotionRequest::Destination &destination : request.destinations) {
            if (destination.sourceIds.isEmpty())
                continue;
            const QString wikiId = resolvePromotionDestination(db, destination, result.createdWikiIds);
            qsizetype slot = -1;
            for (qsizetype i = 0; i < result.addedByWiki.size(); ++i) {
                if (result.addedByWiki.at(i).first == wikiId)
                    slot = i;
            }
            if (slot < 0) {
                result.addedByWiki.append({wikiId, {}});
                slot = result.addedByWiki.size() - 1;
            }
            for (const QString &sourceId : destination.sourceIds) {
                const auto score = destination.scores.constFind(sourceId);
                storage::NoteWikiLink::save(db, sourceId, wikiId,
                                            score == destination.scores.constEnd()
                                                ? std::nullopt
                                                : std::optional<double>(score.value()));
                result.addedByWiki[slot].second.append(sourceId);
                if (!pagesBySource.contains(sourceId))
                    sourceOrder.append(sourceId);
                QStringList &pages = pagesBySource[sourceId];
                if (!pages.contains(wikiId))
                    pages.append(wikiId);
            }
            // Counted once the destination's memberships are in; nothing reads it before.
            storage::WikiRepository::refreshMemberCount(db, wikiId);
        }

        // Only the pages reached now are linked; a memo's earlier memberships make no link.
        for (const QString &sourceId : sourceOrder) {
            const QStringList &pages = pagesBySource.value(sourceId);
            for (const QString &from : pages) {
                for (const QString &to : pages) {
                    if (from != to)
                        storage::WikiWikiLink::save(db, from, to, 1.0,
                                                    storage::WikiLinkKind::comembership);
                }
            }
        }
        return result;
    });
}

} // namespace quorlin::wiki
