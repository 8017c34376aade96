#include "storage/wikirepository.h"

#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/notefilewriter.h"
#include "storage/recordrow.h"
#include "storage/revisionfiles.h"
#include "storage/sqlconnection.h"
#include "storage/wikipagefiles.h"

#include <QDir>
#include <QSet>

#include <algorithm>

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


// The key and the given columns of the page's row.
QVariantMap columnsOf(const Wiki &wiki, const QList<QLatin1String> &columns)
{
    const QVariantMap all = wiki.toRow();
    QVariantMap row{{Wiki::Columns::id, wiki.id}};
    for (QLatin1String column : columns)
        row.insert(column, all.value(column));
    return row;
}

// The columns the page write owns. Everything else (title, summary, folder, member count, ...)
// may have been changed by someone else since the caller read its copy.
QList<QLatin1String> pageTextColumns(bool fileWritten)
{
    using C = Wiki::Columns;
    QList<QLatin1String> columns{C::markdownEdited, C::markdownReason, C::markdownVersion,
                                 C::updatedAt};
    if (fileWritten)
        columns.append({C::markdownPath, C::markdownStatus, C::markdownUpdatedAt});
    return columns;
}

// Stores the page-text columns of a page that has a row, or the whole page when it has none.
void storePageText(SqlConnection &db, const Wiki &wiki, bool hadRow, bool fileWritten)
{
    if (!hadRow) {
        wiki.save(db);
        return;
    }
    // A page deleted while its text was being written is not brought back.
    recordrow::updateExistingRow(db, Wiki::tableName, {Wiki::Columns::id},
                                 columnsOf(wiki, pageTextColumns(fileWritten)));
}

} // namespace

QList<Wiki> WikiRepository::fetchAll(SqlConnection &db)
{
    return wikisFromRows(db.queryAll(QStringLiteral("SELECT * FROM wiki ORDER BY updated_at DESC")));
}

bool WikiRepository::updateColumns(SqlConnection &db, const Wiki &wiki,
                                   const QList<QLatin1String> &columns)
{
    return recordrow::updateRow(db, Wiki::tableName, {Wiki::Columns::id}, columnsOf(wiki, columns));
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

// ---- Page files: the page write with its revision snapshot, versions, pruning, revision
// removal and the removal of a page's files. Each database step is its own read or write on the
// queue; the file step comes before the rows that point at it.

Result<void, StorageError> WikiRepository::writeMarkdown(const QString &markdown, Wiki &wiki,
                                                         WikiRevisionReason reason, bool userEdited,
                                                         std::optional<qint64> version,
                                                         std::optional<QDateTime> time) const
{
    // The caller's value changes only once the row describes it. Its file and folder are the
    // stored ones: a re-synthesis may hold its copy while the user moves the page.
    Wiki value = wiki;
    std::optional<Wiki> stored;
    Wiki previous = wiki;

    NoteFileWriter::Policy policy(pageRevisionTable, wiki.id, version);
    policy.readStored = [&](SqlConnection &db) {
        stored = WikiRepository::wiki(db, wiki.id);
        previous = stored ? *stored : wiki;
        // A file another page's row names too holds the text of the page that wrote it last,
        // which its page-id tag tells. Another page's file is neither this page's old text nor
        // a name this page may keep, replace or remove. An untagged one may hold either text:
        // its bytes are kept as a revision of this page before the text goes to a new file.
        NoteFileWriter::StoredFile file;
        if (previous.markdownPath && isAnotherPagesFile(db, wiki.id, *previous.markdownPath)) {
            const QString shared = QDir::cleanPath(m_locations.resolve(*previous.markdownPath));
            const std::optional<QString> owner = wikiIdAttribute(shared);
            if (owner != wiki.id) {
                if (!owner)
                    file.unknownOwnerFile = shared;
                previous.markdownPath.reset();
            }
        }
        value.markdownPath = previous.markdownPath;
        value.folder = previous.folder;
        file.hasRow = stored.has_value();
        file.version = previous.markdownVersion;
        file.writtenAt = stored && stored->markdownUpdatedAt ? stored->markdownUpdatedAt
                                                             : wiki.markdownUpdatedAt;
        if (previous.markdownPath)
            file.file = QDir::cleanPath(m_locations.resolve(*previous.markdownPath));
        return file;
    };
    policy.saveSameText = [&](SqlConnection &db, const NoteFileWriter::StoredFile &file) {
        value.markdownReason = reason;
        value.markdownVersion = file.version;
        if (userEdited)
            value.markdownEdited = true;
        value.updatedAt = recordrow::now();
        storePageText(db, value, file.hasRow, false);
    };
    policy.revisionFolder = [&]() -> Result<QString, StorageError> {
        const QString folder = wikiRevisionFolder(m_locations, wiki.id);
        if (folder.isEmpty())
            return fail(StorageError::file(wiki.id, QStringLiteral("not a usable page id")));
        return folder;
    };
    policy.insertRevision = [&](SqlConnection &db, const NoteFileWriter::Snapshot &snapshot) {
        const WikiRevision revision{.id = snapshot.id, .wikiId = wiki.id,
                                    .snapshotPath = snapshot.path, .version = snapshot.version,
                                    .summary = wiki.summary, .reason = previous.markdownReason,
                                    .addedSourceIds = std::nullopt, .createdAt = snapshot.createdAt};
        recordrow::insertRow(db, WikiRevision::tableName, revision.toRow());
    };
    policy.chooseFile = [&](const NoteFileWriter::StoredFile &file) -> Result<QString, StorageError> {
        const QString targetFolder = m_locations.wikiFolder(previous.folder.value_or(QString()));
        // A folder that cannot be made shows up as the failed write right after.
        QDir().mkpath(targetFolder);
        return pickFreeMarkdownFile(targetFolder, wikiPageFileBaseName(wiki),
                                    file.file.value_or(QString()));
    };
    policy.tagFile = [&](const QString &file) { setWikiIdAttribute(wiki.id, file); };
    policy.saveRow = [&](SqlConnection &db, const QString &file, qint64 newVersion) {
        value.markdownPath = m_locations.storedPath(file);
        value.markdownStatus = MarkdownStatus::completed;
        value.markdownUpdatedAt = time ? *time : recordrow::now();
        value.markdownReason = reason;
        value.markdownVersion = newVersion;
        if (userEdited)
            value.markdownEdited = true;
        value.updatedAt = recordrow::now();
        storePageText(db, value, stored.has_value(), true);
    };
    Wiki committed = wiki;
    policy.rowSaved = [&] { committed = value; };

    Result<void, StorageError> written = NoteFileWriter(*m_dbQueue, m_locations).write(markdown, policy);
    // The row may be stored although the pruning after it failed.
    wiki = committed;
    return written;
}

QList<WikiRevision> WikiRepository::revisions(SqlConnection &db, const QString &wikiId,
                                              const QString &dataRoot)
{
    QList<WikiRevision> revisions;
    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki_revision "
                                                             "WHERE wiki_id = ? ORDER BY created_at DESC"),
                                              {wikiId})) {
        WikiRevision revision = WikiRevision::fromRow(row);
        if (hasSnapshotFile(dataRoot, revision.snapshotPath))
            revisions.append(revision);
    }
    return revisions;
}

Result<void, DatabaseError> WikiRepository::deleteRevision(const WikiRevision &revision) const
{
    return deleteRevisionFile(*m_dbQueue, m_locations, pageRevisionTable.name,
                              {revision.id, revision.snapshotPath});
}

void WikiRepository::removeFiles(const Wiki &wiki) const
{
    if (wiki.markdownPath) {
        // With a file deleted outside the program, another page of the same title may have
        // taken the free name: the file then holds that page's text (its row names it, or its
        // tag says so).
        const QString file = m_locations.resolve(*wiki.markdownPath);
        const auto claimed = m_dbQueue->read([&](SqlConnection &db) {
            return isAnotherPagesFile(db, wiki.id, *wiki.markdownPath);
        });
        const std::optional<QString> owner = wikiIdAttribute(file);
        if (claimed && !claimed.value() && (!owner || *owner == wiki.id))
            removeFileQuietly(file);
    }
    if (const QString folder = wikiRevisionFolder(m_locations, wiki.id); !folder.isEmpty())
        QDir(folder).removeRecursively();
}

QList<Wiki> WikiRepository::fetchProcessing(SqlConnection &db)
{
    QList<Wiki> wikis;
    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki "
                                                             "WHERE markdown_status = 'processing'")))
        wikis.append(Wiki::fromRow(row));
    return wikis;
}

} // namespace quorlin::storage
