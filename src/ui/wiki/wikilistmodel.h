#pragma once

#include "platform/serialstore.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "ui/wiki/wikirowsmodel.h"
#include "wiki/wikifilter.h"
#include "wiki/wikilint.h"
#include "wiki/wikilistmenus.h"
#include "wiki/wikilistorder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::storage {
class WikiFolders;
}

namespace quorlin::ui::wiki {

// The wiki list page without its widgets: the loaded pages, links, folders and suggestions, the
// filter, the stored layout and sort, the folder groups' collapse and drop state, and every
// change the page makes (moves, folder renames and removals, new folders, merges, relinks,
// dismissals). The page reads the database when reload() is called: on appearance and on
// "wikiUpdated" and "pendingDeletionsChanged"; the read runs off the GUI thread and only the
// newest one is applied when it is back.
//
//   idle --startRelink--> relinking --rewrite done--> idle (reload, toast, "wikiUpdated")
//   idle --merge--> merging --done--> idle (reload, "wikiUpdated") / failure toast
//
// A relink or merge that finishes after the model is gone still posts "wikiUpdated" (the data
// changed) but touches nothing of the model. A folder write runs off the GUI thread; when it is
// back the page reloads (so the read sees the write) and posts "wikiUpdated", and one that
// failed, also part-way, shows a failure toast, so the pages moved before the failure show.
//
// Threads: GUI thread only. The reads and the folder writes run in the order asked on the
// model's own storage thread (the destructor leaves a folder write running to end alone, so the
// repository's queue must outlive it: its owner waits for platform::SerialStore::waitForDetached()
// first); the relink rewrite and the merge run on the work pool.
class WikiListModel : public QObject {
    Q_OBJECT

public:
    // What the page calls outside itself; unset members do nothing.
    struct Services {
        // Pages hidden by a pending deletion.
        std::function<QSet<QString>()> hiddenWikiIds;
        // Posts an application event with no object ("wikiUpdated").
        std::function<void(const QString &name)> post;
        // Hands the page to the undoable deletion ("위키를 삭제했어요" with undo).
        std::function<void(const storage::Wiki &)> deleteWithUndo;
        // Opens a page from the map by its id (the window's navigator pushes it onto the tab).
        std::function<void(const QString &wikiId)> openWiki;
        // "새 탭에서 열기": the page's route in a new tab.
        std::function<void(const storage::Wiki &)> openInNewTab;
        // Re-synthesizes the kept page after a merge with the memos it gained, without
        // overriding hand edits; unset while the application has no re-synthesizer. Runs on
        // the work pool and may block there.
        std::function<void(const QString &wikiId, const QStringList &addedMemoIds)> resynthesize;
        // Takes the folder another screen asked the list to show, once.
        std::function<std::optional<QString>()> takePendingFolder;
        // The toast's clock; the system clock when null.
        platform::DelayedCalls *delayedCalls = nullptr;
    };

    // The page's one toast: a text, shown with the check mark unless it reports a failure.
    struct Toast {
        QString text;
        bool failure = false;
        bool operator==(const Toast &) const = default;
    };
    static constexpr int toastMilliseconds = 2400;

    // The folder prompt: a new folder for one page, or a new name for a folder.
    struct FolderPrompt {
        enum class Kind { create, rename };
        Kind kind = Kind::create;
        storage::Wiki wiki;  // create: the page that goes into the new folder
        QString folder;      // rename: the folder's current name
        QString title() const; // "새 폴더" or "폴더 이름 바꾸기"
    };

    static inline const QString mergeFailureText = QStringLiteral("합치지 못했어요");
    static inline const QString folderFailureText =
        QStringLiteral("폴더를 바꾸지 못했어요. 다시 시도해 주세요.");

    WikiListModel(storage::WikiRepository repository, Services services, QObject *parent = nullptr);
    ~WikiListModel() override;

    // ---- Loading ----
    // Reads pages (without hidden ones), per-page link counts, links, folders and the visible
    // suggestions off the GUI thread; changed() follows when they are back. A failed page read
    // logs and changes nothing. A named folder filter whose folder is gone falls back to all.
    void reload();
    // A read is back with the pages (a failed one does not count): until then the page shows
    // neither pages nor its empty state.
    bool isLoaded() const { return m_loaded; }
    // A read or a folder write started here is not back yet.
    bool isWorking() const { return m_storage.isWorking(); }
    // Narrows to the folder another screen asked for (taken once), storing list over map.
    void applyPendingFolder();

    // ---- Stored-data notices ----
    // A page was written (wikiId; empty when the writer did not say which): read again. The
    // rows of pages that did not change stay as they are.
    void wikiUpdated(const QString &wikiId);
    // Pages were hidden by a pending deletion or came back: read again.
    void pendingDeletionsChanged();

    // The visible pages as an item model, in the shown order; follows every change of the page.
    WikiRowsModel &rows() { return m_rows; }

    // ---- State ----
    const QList<storage::Wiki> &wikis() const { return m_wikis; }
    const QHash<QString, int> &relatedCounts() const { return m_relatedCounts; }
    const QList<storage::WikiWikiLink> &links() const { return m_links; }
    const QStringList &folders() const { return m_folders; }
    const QList<quorlin::wiki::LintSuggestion> &suggestions() const { return m_suggestions; }
    const quorlin::wiki::WikiFilter &filter() const { return m_filter; }
    quorlin::wiki::WikiLayout layout() const { return m_layout; }
    quorlin::wiki::WikiSort sort() const { return m_sort; }
    const QSet<QString> &collapsed() const { return m_collapsed; }
    const std::optional<QString> &dropTarget() const { return m_dropTarget; }
    bool isRelinking() const { return m_isRelinking; }
    const std::optional<Toast> &toast() const { return m_toast; }

    // ---- Derived ----
    // map only with map stored and at least two pages.
    quorlin::wiki::WikiLayout effectiveLayout() const;
    QList<storage::Wiki> sortedWikis() const;
    QSet<QString> attentionIds() const;
    QList<storage::Wiki> visibleWikis() const;
    // Every link without an active filter, else those between two visible pages.
    QList<storage::WikiWikiLink> visibleLinks() const;
    // "12개 · 메모 40개로 정리됨", or "12개 중 3개" under an active filter; empty before the first
    // read is back.
    QString countLine() const;
    // The folder name under a named folder filter, else "전체 위키".
    QString headerTitle() const;
    // The tools menu's help text: "정렬: <sort> · 새 폴더 · 관계도 다시 그리기", or
    // "관계도를 다시 그리는 중이에요" while relinking.
    QString toolsHelp() const;
    bool canRelink() const { return m_wikis.size() >= 2 && !m_isRelinking; }
    // The page shows "아직 위키가 없어요" (never before the first read is back).
    bool isEmptyPage() const;
    std::optional<QString> title(const QString &wikiId) const;

    // ---- Filter, layout, sort, groups ----
    void setFilterText(const QString &text);
    void toggleAttention();
    void clearFilter();
    void showOnlyFolder(const QString &folder);
    void showAllFolders();
    void setLayout(quorlin::wiki::WikiLayout layout); // stored at once
    void setSort(quorlin::wiki::WikiSort sort);       // stored at once
    void toggleCollapsed(const QString &key);
    // A drag hovers (true) or left (false) the group of key; leaving clears only its own key.
    void setDropHover(const QString &key, bool hovering);

    // ---- Folder changes ----
    // Moves one page; a failure logs "[Quorlin] Wiki move failed: " and shows the failure.
    void moveWiki(const storage::Wiki &wiki, const std::optional<QString> &folder);
    // Takes every page out of folder.
    void removeFolder(const QString &folder);
    // Moves the dropped pages (the ids of "quorlin-wiki:" drags; pages not loaded and pages
    // already there are skipped) into folder (none: out of every folder); true when a move
    // started for at least one, even if it then failed.
    bool handleWikiDrop(const QStringList &wikiIds, const std::optional<QString> &folder);
    // Runs the folder prompt with the typed name. A refused name shows its reason, keeps the
    // prompt and returns false. Otherwise the write starts (true) and done(written) follows when
    // it is back: a failed write shows the failure toast (the prompt stays), a success (renaming
    // the shown folder follows it) reloads and posts (the prompt closes).
    bool commitFolderPrompt(const FolderPrompt &prompt, const QString &typedName,
                            std::function<void(bool written)> done = {});
    // The new-folder sheet's "만들기": moves the still-loaded picked pages, in load order,
    // into the typed folder and shows it once they are moved. A refused name or nothing picked
    // changes nothing and returns false (the sheet stays); otherwise the sheet closes (true),
    // also before a failure, which shows the failure toast.
    bool createFolderFromPicked(const QString &typedName, const QSet<QString> &picked);

    // ---- Deleting, merging, suggestions ----
    // Hands the page to the undoable deletion; what the user is asked first is
    // deleteWikiTitle/deleteWikiMessage's.
    void confirmDelete(const storage::Wiki &wiki);
    // The merge dialog names the pages by their loaded titles, "위키" when not loaded.
    QString mergeTitle(const quorlin::wiki::LintSuggestion &suggestion) const;
    QString mergeMessage(const quorlin::wiki::LintSuggestion &suggestion) const;
    // Merges the secondary page into the primary one off the GUI thread; a suggestion without
    // a secondary page does nothing. Failure: the failure toast "합치지 못했어요".
    void merge(const quorlin::wiki::LintSuggestion &suggestion);
    bool isMerging() const { return m_isMerging; }
    // Reads the orphan suggestion's page as stored now off the GUI thread, then found(page):
    // none when it is gone or cannot be read. Not called when the model is gone first.
    void orphanToDelete(const quorlin::wiki::LintSuggestion &suggestion,
                        std::function<void(const std::optional<storage::Wiki> &)> found);
    // Records the dismissal and drops the suggestion.
    void dismissSuggestion(const quorlin::wiki::LintSuggestion &suggestion);
    // Recomputes the similarity links off the GUI thread; ignored while one runs.
    void startRelink();

    // ---- Opening ----
    void openFromMap(const QString &wikiId);
    void openInNewTab(const storage::Wiki &wiki);

    void showToast(const QString &text, bool failure = false);

Q_SIGNALS:
    // Anything but the toast changed.
    void changed();
    // The toast appeared or went.
    void toastChanged();

private:
    struct StoredList;
    // Off the GUI thread.
    static StoredList readList(const storage::WikiRepository &repository, const QSet<QString> &hidden);
    void takeList(const StoredList &list);
    // Runs work on the storage thread, after everything asked before it, then done(result) on
    // the GUI thread unless the model is gone by then.
    template <typename Work, typename Done>
    void onStorageThread(Work work, Done done);
    void post(const QString &name) const;
    // Runs a folder write (its failure's text, none on success) off the GUI thread; when it is
    // back, then(written), and afterFolderWrite.
    void writeFolders(const QString &logPrefix,
                      std::function<std::optional<QString>(const storage::WikiFolders &)> write,
                      std::function<void(bool written)> then = {});
    // After a folder write: reload and tell the other screens, and on failure say so.
    void afterFolderWrite(const QString &logPrefix, const std::optional<QString> &failure);

    storage::WikiRepository m_repository;
    Services m_services;
    WikiRowsModel m_rows;
    QList<storage::Wiki> m_wikis;
    QHash<QString, int> m_relatedCounts;
    QList<storage::WikiWikiLink> m_links;
    QStringList m_folders;
    QList<quorlin::wiki::LintSuggestion> m_suggestions;
    quorlin::wiki::WikiFilter m_filter;
    quorlin::wiki::WikiLayout m_layout;
    quorlin::wiki::WikiSort m_sort;
    QSet<QString> m_collapsed;
    std::optional<QString> m_dropTarget;
    bool m_isRelinking = false;
    bool m_isMerging = false;
    std::optional<Toast> m_toast;
    bool m_loaded = false;
    quint64 m_reloadGeneration = 0; // each reload's number; only the newest is applied
    platform::SerialStore m_storage; // the reads and folder writes in order
};

} // namespace quorlin::ui::wiki
