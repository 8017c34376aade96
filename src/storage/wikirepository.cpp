#include "storage/wikirepository.h"

#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"

#include <QSet>

namespace quorlin::storage {
namespace {

QList<Wiki> wikisFromRows(const QList<QVariantMap> &rows)
{
    QList<Wiki> wikis;
    wikis.reserve(rows.size());
    for (const QVariantMap &row : rows)
        wikis.append(Wiki::fromRow(row));
    return wikis;
}

QStringList columnTexts(const QList<QVariantMap> &rows, QLatin1String column)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const QVariantMap &row : rows)
        texts.append(recordrow::text(row, column));
    return texts;
}

} // namespace

QList<Wiki> WikiRepository::fetchAll(SqlConnection &db)
{
    return wikisFromRows(db.queryAll(QStringLiteral("SELECT * FROM wiki ORDER BY updated_at DESC")));
}

std::optional<Wiki> WikiRepository::wiki(SqlConnection &db, const QString &id)
{
    const auto row = db.queryOne(QStringLiteral("SELECT * FROM wiki WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return Wiki::fromRow(*row);
}

std::optional<Wiki> WikiRepository::wikiWithTopicSlug(SqlConnection &db, const QString &topicSlug)
{
    const auto row = db.queryOne(QStringLiteral("SELECT * FROM wiki WHERE topic_slug = ? LIMIT 1"),
                                 {topicSlug});
    if (!row)
        return std::nullopt;
    return Wiki::fromRow(*row);
}

qint64 WikiRepository::count(SqlConnection &db)
{
    return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM wiki")).toLongLong();
}

bool WikiRepository::deleteWiki(SqlConnection &db, const Wiki &wiki)
{
    db.execute(QStringLiteral("DELETE FROM wiki WHERE id = ?"), {wiki.id});
    return db.changes() > 0;
}

QStringList WikiRepository::memberLinks(SqlConnection &db, const QString &wikiId)
{
    return columnTexts(db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link WHERE wiki_id = ? "
                                                  "ORDER BY added_at ASC"),
                                   {wikiId}),
                       NoteWikiLink::Columns::sourceId);
}

QStringList WikiRepository::wikiIds(SqlConnection &db, const QString &sourceId)
{
    return columnTexts(db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link WHERE source_id = ?"),
                                   {sourceId}),
                       NoteWikiLink::Columns::wikiId);
}

QHash<QString, QStringList> WikiRepository::wikisBySource(SqlConnection &db)
{
    QHash<QString, QString> titles;
    for (const Wiki &wiki : wikisFromRows(db.queryAll(QStringLiteral("SELECT * FROM wiki"))))
        titles.insert(wiki.id, wiki.title);
    QHash<QString, QStringList> bySource;
    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link"))) {
        const NoteWikiLink link = NoteWikiLink::fromRow(row);
        const auto title = titles.constFind(link.wikiId);
        if (title != titles.constEnd())
            bySource[link.sourceId].append(title.value());
    }
    return bySource;
}

void WikiRepository::refreshMemberCount(SqlConnection &db, const QString &wikiId)
{
    const qint64 members = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link "
                                                        "WHERE wiki_id = ?"),
                                         {wikiId})
                               .toLongLong();
    std::optional<Wiki> page = wiki(db, wikiId);
    if (!page)
        return;
    page->memberCount = members;
    page->updatedAt = recordrow::now();
    recordrow::updateExistingRow(db, Wiki::tableName, {Wiki::Columns::id}, page->toRow());
}

QStringList WikiRepository::links(SqlConnection &db, const QString &fromWikiId)
{
    return columnTexts(db.queryAll(QStringLiteral("SELECT * FROM wiki_wiki_link "
                                                  "WHERE from_wiki_id = ?"),
                                   {fromWikiId}),
                       WikiWikiLink::Columns::toWikiId);
}

void WikiRepository::replaceSimilarityLinks(SqlConnection &db, const QString &wikiId,
                                            const QList<QPair<QString, double>> &relatedIds)
{
    const QString similarity = wikiLinkKindName(WikiLinkKind::similarity);
    db.execute(QStringLiteral("DELETE FROM wiki_wiki_link WHERE kind = ? "
                              "AND (from_wiki_id = ? OR to_wiki_id = ?)"),
               {similarity, wikiId, wikiId});
    // Another kind of link in one direction wins over similarity: that direction is left alone.
    const auto addWhenUnlinked = [&](const QString &from, const QString &to, double score) {
        const qint64 existing = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link "
                                                             "WHERE from_wiki_id = ? AND to_wiki_id = ?"),
                                              {from, to})
                                    .toLongLong();
        if (existing == 0)
            recordrow::insertRow(db, WikiWikiLink::tableName,
                                 WikiWikiLink{from, to, score, WikiLinkKind::similarity}.toRow());
    };
    for (const auto &[relatedId, score] : relatedIds) {
        if (relatedId == wikiId)
            continue;
        addWhenUnlinked(wikiId, relatedId, score);
        addWhenUnlinked(relatedId, wikiId, score);
    }
}

Result<QList<WikiWikiLink>, DatabaseError> WikiRepository::linkedWikiIds() const
{
    return m_dbQueue->read([](SqlConnection &db) {
        QList<WikiWikiLink> links;
        QSet<QString> seenPairs;
        for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki_wiki_link"))) {
            WikiWikiLink link = WikiWikiLink::fromRow(row);
            const bool ascending = link.fromWikiId <= link.toWikiId;
            const QString key = ascending ? link.fromWikiId + QLatin1Char('|') + link.toWikiId
                                          : link.toWikiId + QLatin1Char('|') + link.fromWikiId;
            if (seenPairs.contains(key))
                continue;
            seenPairs.insert(key);
            links.append(std::move(link));
        }
        return links;
    });
}

Result<void, DatabaseError> WikiRepository::refreshMemberCounts(const QStringList &wikiIds) const
{
    const QSet<QString> distinct(wikiIds.cbegin(), wikiIds.cend());
    for (const QString &wikiId : distinct) {
        auto result = m_dbQueue->write([&](SqlConnection &db) { refreshMemberCount(db, wikiId); });
        if (!result.ok())
            return result;
    }
    return {};
}

} // namespace quorlin::storage
