#pragma once

#include "platform/coalescer.h"
#include "platform/delayedcalls.h"
#include "platform/serialstore.h"
#include "search/searchresult.h"
#include "ui/library/libraryfilters.h"
#include "ui/library/rangedlistmodel.h"
#include "workspace/memorowroles.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::platform {
class EventBus;
class StoredChanges;
} // namespace quorlin::platform
namespace quorlin::storage {
class DatabaseQueue;
class SourceRepository;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::ui::library {

// The state of one memo library screen, without widgets: the loaded memos and wiki membership,
// the filters and the stored sort order, and the search with its matches by meaning. The lists
// themselves are computed from state() by libraryfilters.h each time a view asks.
//
// Rows: the loaded memos, newest capture first, as light list rows (storage::Source with
// bodiesOmitted: no content, OCR text or transcript, and no body head) kept packed, one model row
// each; a reader unpacks only the rows it uses. The body heads a row's preview shows are read by
// id for the rows a view shows (readBodyHeads), and read again when a load or a change may have
// changed them: a list of 100 000 memos keeps a few hundred heads, not every memo's. A load compares what
// it read with the rows there and announces only the differences: rows inserted, removed or
// changed, each as its ranges; only a memo whose capture time changed its place resets.
//
// Loads: load() reads the memos and the wiki membership and page count off the GUI thread (on
// the thread pool, through the database queue) and applies them back on the GUI thread, leaving
// out the ids hidden by the shared undoable deletion (0 pages puts the wiki filter back to all).
// The memos are read a page at a time, newest capture first; on the first load the first page
// (firstPageRows) is applied on its own before the rest are read (hasNewestRowsOnly()), a
// reload applies only the whole list. The first page, every folder's stored memo count and the
// wiki membership are read in one turn at the database queue, so the newest rows wait behind
// no other read of this model. Only the newest load applies; a failed read logs and keeps
// what was loaded. The stored changes
// reach the model in one place (subscribeToChanges): memos saved, processed or reprocessed,
// folders and pending deletions reload through a 0.15 s coalescer, an updated wiki page reloads
// the membership only; a later request replaces an earlier one, but a pending full load (which
// reads the membership too) stays. sourcesChanged(ids) and sourcesRemoved(ids) update just those rows.
//
// A text search matches the bodies in storage (SourceRepository::idsContaining), off the GUI
// thread; until its ids arrive no memo counts as a text match.
//
// Search:
//   idle       appliedSearch == trimmed searchText     setSearchText() → waiting
//   waiting    an apply is due in 0.3 s               the wait ends, submitSearch(), an empty
//                                                      text → applied
//   applied    appliedSearch changed; with 2 or more graphemes and a semantic search set up,
//              searching (isSemanticSearching) until the search reports; an older search never
//              writes (generation), a failure logs, clears the flag and keeps earlier results.
//
// GUI thread only; the semantic search function reports back on the GUI thread.
class LibraryModel : public RangedListModel<storage::PackedSource> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds reloadDelay{150};
    static constexpr std::chrono::milliseconds searchApplyDelay{300};
    static constexpr std::chrono::milliseconds deletionUndoDelay{6000};
    // Memos of the first page (more than a screen shows) and of each page after it.
    static constexpr int firstPageRows = 100;
    static constexpr int pageRows = 500;
    // The settings key of the sort order shared by every library screen and the sidebar.
    static inline const QString sortOrderKey = workspace::memoSortOrderKey;

    struct SemanticMatches {
        QStringList memoIDs; // best first
        QList<search::WikiSearchResult> wikis;
    };
    // Reports once, on the GUI thread: the matches, or the failure's text.
    using SemanticDone = std::function<void(std::optional<SemanticMatches>, QString error)>;
    // Searches memos (12 at 0.45) and wiki pages (5 at 0.3) close in meaning to the query off the
    // GUI thread, then calls done; false (and done never called) when there is no search engine.
    using SemanticSearch = std::function<bool(const QString &query, SemanticDone done)>;

    struct Setup {
        workspace::LibraryItem item;
        const storage::SourceRepository *sources = nullptr;
        const storage::WikiRepository *wikis = nullptr;
        // The memo ids deleted with the undo still open, by any screen (this one's included).
        std::function<QSet<QString>()> hiddenMemoIds;
        // Shares the ids of this screen's pending memo deletion with every other list (an empty
        // set once none is pending). Unset: they are hidden here only.
        std::function<void(const QSet<QString> &)> holdPendingIds;
        SemanticSearch semanticSearch;
        // Commits the shared undoable deletion (another screen's) at once; nothing when none is
        // pending. Unset: nothing to commit.
        std::function<void()> commitSharedDeletion;
        platform::EventBus *bus = nullptr; // none: no announcements
        platform::StoredChanges *changes = nullptr; // none: no reloads on stored changes
        platform::DelayedCalls *calls = &platform::DelayedCalls::system();
        // The current time and the zone calendar days are taken in.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    enum Role { IdRole = workspace::MemoRowRoles::id, SourceRole = workspace::MemoRowRoles::source };

    explicit LibraryModel(Setup setup, QObject *parent = nullptr);
    // Commits a pending deletion and waits for nothing: reads not yet started are dropped, those
    // running stop before their next page, and the writes (deletions, folder work) go on alone
    // (SerialStore's detaching close), so the repositories must outlive them as they outlive a
    // left memo page's writes.
    ~LibraryModel() override;

    // Display: the memo's display title; IdRole its id; SourceRole the light row.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LibraryState &state() const { return m_state; }
    const QList<storage::PackedSource> &sources() const { return m_rows; }
    int wikiCount() const { return m_wikiCount; }
    const QString &searchText() const { return m_searchText; }
    bool isSemanticSearching() const { return m_semanticSearching; }
    const QList<search::WikiSearchResult> &wikiMatches() const { return m_wikiMatches; }

    // The screen is shown: a today screen limits the list to the current day again, the memos are
    // loaded and the field's text is applied at once.
    void show();
    // Reads the memos (the newest page with the folder counts and the wiki membership first),
    // off the GUI thread.
    void load();
    void loadWikiMembership();
    // Whether a read or a write started here has not been applied yet.
    bool isLoading() const { return m_runningReads > 0; }
    // True once a read of every memo has come back; until then (and after failed reads only)
    // the rows say nothing about what is stored.
    bool hasLoaded() const { return m_loaded; }
    // True while the rows are only the newest memos, read first on the first load (before
    // hasLoaded()): the whole list begins with them when it is newest capture first.
    bool hasNewestRowsOnly() const { return m_newestRowsOnly; }
    // How many memos each folder holds directly, as stored when the first load read the newest
    // rows (not updated after: the rows count them once every memo is in); none before, or
    // when that read failed.
    const std::optional<QHash<QString, int>> &storedFolderCounts() const { return m_storedFolderCounts; }
    // The clock the model's waits run on; views wait on it too.
    platform::DelayedCalls &delayedCalls() const { return *m_setup.calls; }
    // These memos were saved or changed: their rows are read again (inserted when new and not
    // hidden, removed when gone).
    void sourcesChanged(const QStringList &ids);
    // These memos are gone: their rows go.
    void sourcesRemoved(const QStringList &ids);

    // The body head of a memo (Source::bodyHead) for its row's preview: none while it has not
    // been read; an absent head when the memo has no body (or was gone when it was read).
    std::optional<std::optional<QString>> bodyHead(const QString &id) const;
    // Reads the heads of those memos not read or being read yet, off the GUI thread;
    // bodyHeadsRead() follows.
    void readBodyHeads(const QStringList &ids);

    void setKindFilter(KindFilter filter);
    void setWikiFilter(WikiFilter filter);
    // Sets filter when there is at least one wiki page, as counted by the load still running
    // (or the last one when none runs).
    void setWikiFilterIfPagesExist(WikiFilter filter);
    void setDateFilter(const std::optional<DateRangeFilter> &filter);
    // Stores the order for every library screen.
    void setSortOrder(SortOrder order);
    void setSelectedIDs(const QSet<QString> &ids);

    // The search field's text; applied 0.3 s after the last change, at once when emptied.
    void setSearchText(const QString &text);
    // Applies the field's text now (Return, or the screen being shown).
    void submitSearch();

    // Memo deletion. Scheduling commits the shared deletion, then this screen's previous one,
    // hides the memos at once and commits them 6 s later, on the next deletion, when the screen
    // is hidden or goes away, or when the application quits; undo brings them back untouched.
    // Committing re-reads each memo and removes the files of the row as it is then (a folder
    // move may have renamed its note) with its revision snapshots, off the GUI thread; the memos
    // stay hidden (here and, through holdPendingIds, in every other list) until that ends. A row
    // that cannot be deleted keeps its files, is listed again and counted in actionError() once
    // the commit is back. The notices ("sourceDeleted" with the deleted ids, "wikiUpdated") are
    // posted when the rows are gone, also when the screen went first.
    void scheduleDeletion(const QList<storage::Source> &memos);
    void commitPendingDeletion();
    void undoDeletion();
    // The screen stops showing: pending reloads are dropped and a pending deletion is committed.
    void hide();
    const QList<storage::Source> &pendingDeletion() const { return m_pendingDeletion; }
    // Folder deletion, off the GUI thread: each safe path, parents first, has its memos lifted
    // to its parent and its directory removed when nothing unknown is left in it (else
    // folderError() says so and no undo is offered for it); the list, the undo record and the
    // error follow when it is back. For 6 s the removed folders can be rebuilt, parents first, and
    // the memos moved back. Paths that could leave the notes folder are skipped untouched.
    void deleteFolders(const QStringList &paths);
    // The removed folder paths that can still be restored; empty when none.
    QStringList deletedFolderPaths() const;
    // The last folder failure to show (the folder store's message); none when none.
    const std::optional<QString> &folderError() const { return m_folderError; }

    static inline const QString folderKeptText = QStringLiteral(
        "메모는 위 폴더로 꺼냈지만, 앱이 모르는 파일이 남아 있어 폴더는 지우지 않았어요.");
    static QString moveBackFailureText(int failures);

    // The text of the undo banner; none without anything to undo.
    std::optional<QString> undoBannerMessage() const;
    // The message of the "지우지 못했어요" alert; none when no alert shows.
    const std::optional<QString> &actionError() const { return m_actionError; }
    void dismissActionError();

    // "메모 n개와 폴더 m개를 삭제했어요" and its one-part forms; none when both are 0.
    static std::optional<QString> undoBannerText(int memos, int folders);
    static QString deletionFailureText(int failures);

    // The lists as libraryfilters.h computes them from the current state and folders; they
    // point into the rows, so they hold until the rows change.
    PackedVisibleMemos visible() const { return visibleMemos(m_rows, m_state); }

Q_SIGNALS:
    // Any field changed; views recompute what they show.
    void changed();
    // Body heads asked for came in (or came in again, changed or not).
    void bodyHeadsRead();

private:
public:
    struct LoadedMemos;
    struct CommittedDeletion;
    struct FolderWrite;

private:
    void subscribeToChanges();
    void finishFirstPage(quint64 generation, const LoadedMemos &first);
    void finishLoad(quint64 generation, const LoadedMemos &loaded);
    // Reads up to pages pages of light rows after `after` (from the newest when null) into into,
    // stopping early when stop is set (a failure then); into.complete once the last is read.
    static void readPages(storage::DatabaseQueue &queue, const storage::Source *after, int pages,
                          const std::atomic_bool &stop, LoadedMemos &into);
    // Packs a page read into packed (taking the heads of the first page into into); true when
    // it was the last page.
    static bool takePage(QList<storage::Source> &page, bool first, int rows,
                         QList<storage::PackedSource> &packed, std::optional<storage::Source> &last,
                         LoadedMemos &into);
    // The first page, the folders' counts and (withMembership) the wiki membership and page
    // count, in one read.
    static void readFirstTurn(storage::DatabaseQueue &queue, bool withMembership, LoadedMemos &into);
    void finishMembership(quint64 generation, const LoadedMemos &loaded);
    bool applyMembership(const LoadedMemos &loaded);
    static void readMembership(storage::DatabaseQueue &queue, LoadedMemos &into);
    void finishChangedRows(const QStringList &ids, const QList<storage::PackedSource> &rows);
    // Reads the heads of ids again, keeping those known until the new ones are in.
    void rereadBodyHeads(const QStringList &ids);
    void runSearchMatches(const QString &text);
    QSet<QString> hiddenIds() const;
    // Brings the rows to rows (newest first) with ranged signals.
    void setRows(const QList<storage::PackedSource> &rows);
    template <typename T, typename Read, typename Done>
    void startRead(Read read, Done done);
    // As startRead, for work that writes: it still runs when the model goes.
    template <typename Write, typename Done>
    void startWrite(Write write, Done done);
    void scheduleSearch(bool immediate);
    void applySearch(const QString &text);
    void runSemanticSearch(const QString &query);
    void clearSemanticMatches();
    void post(const QString &name);
    void postDeleted(const QStringList &ids);
    // Any thread.
    static void postDeleted(platform::EventBus *bus, const QStringList &ids);
    // Hands the ids hidden by this screen (pending, and being committed) to every other list.
    void sharePendingIds();
    void undoMemoDeletion();
    void undoFolderDeletion();
    void finishFolderDeletion(const FolderWrite &write,
                              const QList<QPair<QString, std::optional<QString>>> &affected);

    Setup m_setup;
    LibraryState m_state;
    int m_wikiCount = 0;
    QString m_searchText;
    bool m_semanticSearching = false;
    QList<search::WikiSearchResult> m_wikiMatches;
    // Each semantic search gets the next number; only the newest may write.
    quint64 m_searchGeneration = 0;
    // The same for the loads, the membership loads and the text matches.
    quint64 m_loadGeneration = 0;
    quint64 m_membershipGeneration = 0;
    quint64 m_textGeneration = 0;
    int m_runningReads = 0;
    QHash<QString, std::optional<QString>> m_bodyHeads; // by memo id
    QSet<QString> m_bodyHeadsAsked;                     // being read
    int m_bodyHeadReads = 0; // of m_runningReads
    bool m_loaded = false;
    bool m_newestRowsOnly = false;
    std::optional<QHash<QString, int>> m_storedFolderCounts;
    // Set when the model goes: list reads stop before their next page.
    std::shared_ptr<std::atomic_bool> m_stopReads = std::make_shared<std::atomic_bool>(false);
    std::optional<WikiFilter> m_wikiFilterOnLoad;
    QList<QFuture<void>> m_reads;
    // The writes, one after another; they outlive the model.
    platform::SerialStore m_writes;
    bool m_closing = false; // set once the destructor has begun
    platform::Coalescer m_reload;
    bool m_fullLoadPending = false; // a stored change asked for a full load that has not run yet
    std::shared_ptr<platform::DelayedCalls::Call> m_applySearchCall;
    QList<storage::Source> m_pendingDeletion;
    // The ids of a committed deletion still running off the GUI thread: hidden until it ends.
    QSet<QString> m_committingIds;
    std::shared_ptr<platform::DelayedCalls::Call> m_deletionCommit;
    std::optional<QString> m_actionError;
    // The undo record of the last folder deletion.
    struct DeletedFolders {
        QStringList paths;
        QList<QPair<QString, std::optional<QString>>> memos; // id, folder it had
    };
    std::optional<DeletedFolders> m_deletedFolders;
    std::shared_ptr<platform::DelayedCalls::Call> m_folderUndoTimer;
    std::optional<QString> m_folderError;
};

} // namespace quorlin::ui::library
