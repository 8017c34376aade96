#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/storageerror.h"
#include "storage/wiki.h"
#include "storage/embeddingrecord.h"
#include "storage/wikilinks.h"
#include "storage/wikirevision.h"

#include <QDateTime>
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
// files with their revisions. Wiki folders are WikiFolders', page embedding rows
// WikiEmbeddings', merging WikiMerge's.
//
// Page files lie in data root + "wiki/" + the cleaned folder name, named after the cleaned
// title ("Topic.md", then "Topic (2).md" on a clash); revision snapshots in
// ".revisions/wiki/<page id>/<revision id>.md". Files and rows are never changed in one
// transaction: the file step comes first, the rows follow, an old file is removed last.
//
// A small value around the shared queue; it keeps no state and takes no locks, so copies may be
// used from any thread. The static "bodies" run inside a read or write that the caller opens on
// the queue and hands them, and throw DatabaseError (the queue turns it into the failed Result;
// a write rolls back). The member functions open their own reads and writes.
class WikiRepository {
public:
    // locations: where the page files and revision snapshots lie.
    WikiRepository(DatabaseQueue &dbQueue, DataLocations locations)
        : m_dbQueue(&dbQueue), m_locations(std::move(locations))
    {
    }
    DatabaseQueue &dbQueue() const { return *m_dbQueue; }
    const DataLocations &locations() const { return m_locations; }

    // ---- Pages (bodies) ----

    // Every page, most recently changed first.
    static QList<Wiki> fetchAll(SqlConnection &db);
    static std::optional<Wiki> wiki(SqlConnection &db, const QString &id);
    // The first page with that topic key in SQLite's order.
    static std::optional<Wiki> wikiWithTopicSlug(SqlConnection &db, const QString &topicSlug);
    static qint64 count(SqlConnection &db);
    // Writes only the given columns of the page's row, found by id, from wiki; the others keep
    // what is stored. False, changing nothing, when the page has no row.
    static bool updateColumns(SqlConnection &db, const Wiki &wiki,
                              const QList<QLatin1String> &columns);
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

    // ---- Own accesses ----

    // Every link, one per unordered pair of pages (the one read first, with its own direction,
    // weight and kind). One read.
    Result<QList<WikiWikiLink>, DatabaseError> linkedWikiIds() const;
    // One write per distinct page id, each the member recount. The first failure stops the loop
    // and is returned; recounts already done stay committed.
    Result<void, DatabaseError> refreshMemberCounts(const QStringList &wikiIds) const;

    // ---- Page files and revisions ----

    // Writes the page's text to its file and stores the row, keeping the replaced text as a
    // revision (none when the old text was empty or missing). The file's folder and the old
    // file are those of the stored row, not of the caller's copy, which may be old; a title
    // that cleans to nothing names the file after the page id. Only the columns of the page
    // text are written (path, status, text time, edited flag, reason, version, updatedAt); a
    // page that has no row yet is inserted whole. The written file is tagged with the page id.
    //  - A file another page's row names too is this page's only when its tag says so; one
    //    tagged for another page is left alone, and an untagged one (whose text cannot be told)
    //    is kept as a revision of this page; the text then goes to a new file.
    //  - Same text as now (NFC-equal): only the reason, the version (kept), the edited flag
    //    (when userEdited) and updatedAt change; no file, no revision.
    //  - version: the version to give the text, else one above the old version and every
    //    stored revision; time: its markdownUpdatedAt, else now.
    // On success wiki receives the stored fields. On failure wiki is unchanged and so is the
    // row; a snapshot already made stays, a new page file is removed again (a file rewritten in
    // place gets its old text back). A failed pruning is returned after the row was stored.
    Result<void, StorageError> writeMarkdown(const QString &markdown, Wiki &wiki,
                                             WikiRevisionReason reason, bool userEdited = false,
                                             std::optional<qint64> version = std::nullopt,
                                             std::optional<QDateTime> time = std::nullopt) const;
    // The page's revisions, newest (by createdAt) first; one whose snapshot file is gone cannot
    // be opened and is left out (start-up removes its row). Body.
    static QList<WikiRevision> revisions(SqlConnection &db, const QString &wikiId,
                                        const QString &dataRoot);
    // Removes the snapshot file (failure ignored), then the row.
    Result<void, DatabaseError> deleteRevision(const WikiRevision &revision) const;
    // Removes the page file and the page's revision folder with every snapshot. Never fails.
    // A file that another page's row names too, or that is tagged with another page's id, is
    // that page's text and stays, as it does when the rows cannot be read. Call it once the page's row is gone (deleteWiki, merge).
    void removeFiles(const Wiki &wiki) const;
    // The pages left in the processing state, for the recovery at launch. Body.
    static QList<Wiki> fetchProcessing(SqlConnection &db);

private:
    DatabaseQueue *m_dbQueue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
