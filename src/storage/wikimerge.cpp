// Merging one wiki page into another: the rows in one write, then the merged page's files.

#include "storage/wikimerge.h"

#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"

namespace quorlin::storage {

Result<QStringList, DatabaseError> WikiMerge::merge(const QString &mergedId,
                                                         const QString &targetId) const
{
    if (mergedId == targetId)
        return QStringList();
    auto merged = m_repository.dbQueue().read([&](SqlConnection &db) { return WikiRepository::wiki(db, mergedId); });
    if (!merged)
        return fail(merged.error());
    auto moved = m_repository.dbQueue().write([&](SqlConnection &db) { return mergeRows(db, mergedId, targetId); });
    if (!moved)
        return fail(moved.error());
    // A file another page's row still names stays: removeFiles leaves it.
    if (const std::optional<Wiki> &page = merged.value())
        m_repository.removeFiles(*page);
    return moved;
}

QStringList WikiMerge::mergeRows(SqlConnection &db, const QString &mergedId,
                                      const QString &targetId)
{
    // Without a target the merged page's members and links would go with its row: refuse
    // before anything changes, so the merged page survives.
    std::optional<Wiki> target = WikiRepository::wiki(db, targetId);
    if (!target)
        throw DatabaseError::notFound(
            QStringLiteral("merge target wiki page not found: %1").arg(targetId));

    QStringList movedSourceIds;
    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link WHERE wiki_id = ?"),
                                              {mergedId})) {
        NoteWikiLink link = NoteWikiLink::fromRow(row);
        const qint64 already = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link "
                                                            "WHERE wiki_id = ? AND source_id = ?"),
                                             {targetId, link.sourceId})
                                   .toLongLong();
        if (already > 0)
            continue;
        link.wikiId = targetId;
        recordrow::insertRow(db, NoteWikiLink::tableName, link.toRow());
        movedSourceIds.append(link.sourceId);
    }

    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki_wiki_link "
                                                             "WHERE from_wiki_id = ? OR to_wiki_id = ?"),
                                              {mergedId, mergedId})) {
        const WikiWikiLink link = WikiWikiLink::fromRow(row);
        const QString from = link.fromWikiId == mergedId ? targetId : link.fromWikiId;
        const QString to = link.toWikiId == mergedId ? targetId : link.toWikiId;
        if (from == to)
            continue;
        WikiWikiLink::save(db, from, to, link.weight, link.kind);
    }

    // The cascading keys take the merged page's remaining memberships, links, revisions and
    // embedding rows along.
    db.execute(QStringLiteral("DELETE FROM wiki WHERE id = ?"), {mergedId});

    target->memberCount = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link "
                                                       "WHERE wiki_id = ?"),
                                        {targetId})
                              .toLongLong();
    if (!target->markdownEdited)
        target->markdownStatus = MarkdownStatus::pending;
    target->updatedAt = recordrow::now();
    recordrow::updateExistingRow(db, Wiki::tableName, {Wiki::Columns::id}, target->toRow());
    return movedSourceIds;
}

} // namespace quorlin::storage
