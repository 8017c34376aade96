#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/wiki.h"
#include "storage/wikiembeddingrecord.h"
#include "storage/wikilinks.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// The storage face of the topic wiki: pages, memberships of memos, links between pages, page
// embedding rows, page files with their revisions, wiki folders and merging.
//
// A small value around the shared queue; it keeps no state and takes no locks, so copies may be
// used from any thread. The static "bodies" run inside a read or write that the caller opens on
// the queue and hands them, and throw DatabaseError (the queue turns it into the failed Result;
// a write rolls back). The member functions open their own reads and writes.
class WikiRepository {
public:
    explicit WikiRepository(DatabaseQueue &dbQueue) : m_dbQueue(&dbQueue) {}
    DatabaseQueue &dbQueue() const { return *m_dbQueue; }

    // ---- Pages (bodies) ----

    // Every page, most recently changed first.
    static QList<Wiki> fetchAll(SqlConnection &db);
    static std::optional<Wiki> wiki(SqlConnection &db, const QString &id);
    // The first page with that topic key in SQLite's order.
    static std::optional<Wiki> wikiWithTopicSlug(SqlConnection &db, const QString &topicSlug);
    static qint64 count(SqlConnection &db);
    // Deletes the page's row (memberships, links, revisions and embeddings go with it by the
    // cascading keys); true when a row was deleted. The files stay: see removeFiles().
    static bool deleteWiki(SqlConnection &db, const Wiki &wiki);

    // ---- Memberships (bodies; adding one is NoteWikiLink::save) ----

    // The memo ids of the page, oldest membership first.
    static QStringList memberLinks(SqlConnection &db, const QString &wikiId);
    // The page ids of the memo, in SQLite's order.
    static QStringList wikiIds(SqlConnection &db, const QString &sourceId);
    // Memo id → titles of its pages, in the order the memberships were read; memberships of a
    // page id that has no row are left out, memos of no page have no entry.
    static QHash<QString, QStringList> wikisBySource(SqlConnection &db);
    // Sets the page's memberCount to its number of memberships and updatedAt to now (whole-row
    // update); a missing page is no error and changes nothing.
    static void refreshMemberCount(SqlConnection &db, const QString &wikiId);

    // ---- Links between pages (bodies; saving one is WikiWikiLink::save) ----

    // The target page ids of the links from the page, in SQLite's order.
    static QStringList links(SqlConnection &db, const QString &fromWikiId);
    // Replaces the page's similarity links in both directions: every similarity link from or to
    // the page is deleted, then for each (page id, score), skipping the page itself, a
    // similarity link with the score as weight is added in each direction that has no link of
    // any kind yet. Links of the other kinds are never changed.
    static void replaceSimilarityLinks(SqlConnection &db, const QString &wikiId,
                                       const QList<QPair<QString, double>> &relatedIds);

    // ---- Page embedding rows (bodies) ----

    // Deletes every embedding row of the page (whatever its model and version), then inserts one
    // row per vector with chunk indexes 0..n-1 in the given order. Run it inside one write, so a
    // failure keeps the rows the page had.
    static void replaceEmbeddings(SqlConnection &db, const QString &wikiId,
                                  const QList<QList<float>> &records, const QString &model,
                                  const QString &version);
    // The pages that have a page file but no embedding row of that model and version.
    static QList<Wiki> wikisMissingEmbeddings(SqlConnection &db, const QString &model,
                                              const QString &version);
    static qint64 embeddingCount(SqlConnection &db, const QString &wikiId, const QString &model,
                                 const QString &version);
    // Every embedding row of that model and version, all pages together, in SQLite's order.
    static QList<WikiEmbeddingRecord> embeddings(SqlConnection &db, const QString &model,
                                                 const QString &version);

    // ---- Own accesses ----

    // Page id → mean of its vectors of that model and version (one read). The first vector of a
    // page fixes the length; vectors of another length are left out of the mean.
    Result<QHash<QString, QList<float>>, DatabaseError>
    embeddingVectorsByWiki(const QString &model, const QString &version) const;
    // Every link, one per unordered pair of pages (the one read first, with its own direction,
    // weight and kind). One read.
    Result<QList<WikiWikiLink>, DatabaseError> linkedWikiIds() const;
    // One write per distinct page id, each the member recount. The first failure stops the loop
    // and is returned; recounts already done stay committed.
    Result<void, DatabaseError> refreshMemberCounts(const QStringList &wikiIds) const;

private:
    DatabaseQueue *m_dbQueue;
};

} // namespace quorlin::storage
