#pragma once

#include "app/folderdroptracker.h"
#include "storage/source.h"
#include "ui/design/containers/folderreveal.h"
#include "ui/library/memolistcontent.h"
#include "ui/library/memolistentries.h"
#include "platform/delayedcalls.h"

#include <QPointer>
#include <QStackedWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;

namespace quorlin::app {
class NoteFolderStore;
}
namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::ui::library {

class LazyColumn;
class LibraryModel;
class LibrarySelection;
class MemoryRowView;

// The body of the memo library: the first-run state, the list (folder sections while browsing;
// the chat row, wiki matches, memo rows and "뜻이 가까운 메모" while searching), "찾는 중…", or
// the no-result state with its buttons. Rows are built only near the visible part, from the rows
// of a MemoListEntries model that is brought up to date from the model, the selection and the
// folder store whenever one of them changes: only the rows a change touched are built again.
// Only the first rowWindow entries of the list are built (content().omittedEntries counts the
// rest), and rowWindow more each time the view is scrolled within rowWindowSlack screens of
// their end, so a change costs little more than the rows in sight however long the list is.
// Before the model has read every memo, its newest ones are listed where they are the top of
// the whole list (newest capture first, with folder sections only where their stored counts
// hold: no date, wiki or kind filter); the rest follow when they are in. Otherwise the loading
// state shows, blank at first and with a small spinner once it has lasted 0.3 s.
//
// Clicks: a plain click opens a memo (or expands a folder); Shift or Ctrl enters selection
// mode; in it a click toggles and Shift adds the range from the anchor. Modifiers come from the
// click's own mouse event. Memo rows drag "quorlin-memos:" + ids; memo drags dropped on a folder
// row or on free space move the memos that exist into a folder the store lists.
//
// Threads: GUI thread only.
class MemoryListView : public QStackedWidget {
    Q_OBJECT

public:
    // What the list hands over to its screen and window. Unset functions do nothing.
    struct Services {
        std::function<void(const storage::Source &)> openSource;
        std::function<void(const storage::Source &)> openInNewTab;
        std::function<void(const storage::Source &)> rename;
        std::function<void(const storage::Source &)> remove;
        std::function<void(const QString &path)> deleteFolder;
        // The chat row's action with the field's trimmed, non-empty text.
        std::function<void(const QString &text)> chat;
        std::function<void(const QString &wikiId)> openWiki;
        // "새 메모": none from the first-run state, the folder from an empty folder.
        std::function<void(const std::optional<QString> &folder)> newMemo;
        std::function<void(const QString &message)> successToast;
        std::function<void(const QString &message)> failureToast;
        // Makes "새 폴더" (or the next free name) under root; none on failure, with the store's
        // lastError saying why.
        std::function<std::optional<QString>(const std::optional<QString> &root)> createFolder;
        // The promotion sheet over the memos; done(true) when the promotion was carried out.
        std::function<void(const QList<storage::Source> &, std::function<void(bool)> done)> promote;
        // The combinations shown in the first-run message.
        std::function<QKeySequence()> rememberContextKeys;
        std::function<QKeySequence()> quickMemoryKeys;
        // Now, for the rows' day labels; unset: the current time.
        std::function<QDateTime()> now;
        // Shows a folder in the file manager (app::openInFileManager in the program); a folder
        // no file manager took is told with its path (design::revealFolder).
        design::OpenFolder openFolder;
    };

    MemoryListView(LibraryModel &model, LibrarySelection &selection, app::NoteFolderStore &folders,
                   const storage::SourceRepository &repository, Services services,
                   QWidget *parent = nullptr);

    LibraryModel &model() const { return m_model; }
    LibrarySelection &selection() const { return m_selection; }
    app::NoteFolderStore &folderStore() const { return m_folders; }
    const Services &services() const { return m_services; }

    // The memo rows without their preview line; stored by the screen, shown at once.
    void setCompactRows(bool compact);
    bool compactRows() const { return m_compact; }
    // The field's current text, which the chat row starts a chat with.
    void setFieldText(const QString &text) { m_fieldText = text; }

    // What is shown now.
    const MemoListContent &content() const { return m_content; }
    LazyColumn *column() const { return m_column; }
    // The rows the column builds from.
    MemoListEntries *entries() const { return m_entries; }
    QWidget *emptyState() const { return m_empty; }
    // The built row of a memo; null when it is not built now.
    MemoryRowView *memoRow(const QString &id) const;
    QWidget *entryRow(int index) const;
    int entryIndexOfMemo(const QString &id) const;
    int entryIndexOfFolder(const QString &path) const;

    // The spinner of the loading state, shown once it has lasted loadingIndicatorDelay; null
    // before and outside it.
    QWidget *loadingIndicator() const { return m_loadingIndicator; }
    static constexpr std::chrono::milliseconds loadingIndicatorDelay{300};

    // Entries the list holds at first, and more each time it is scrolled near their end.
    static constexpr int rowWindow = 200;
    static constexpr int rowWindowSlack = 2;

    // Rebuilds from the current state now (it also happens on every change).
    void refresh();

    // The actions of the rows, callable directly.
    void clickMemo(const storage::Source &memo, Qt::KeyboardModifiers modifiers);
    void clickFolder(const QString &path, Qt::KeyboardModifiers modifiers);
    void chatAboutSearch();
    void showAllMemos();
    // Moves the memos into folder (none: out of every folder) off the GUI thread and toasts the
    // outcome: the success toast when at least one moved, else the failure. The ids of a drop
    // (dropped) that name no stored memo are left out.
    void moveMemos(const QStringList &ids, const std::optional<QString> &folder, bool dropped = false);
    // The folder that free space stands for: the item's folder, none for the other items.
    std::optional<QString> rootFolder() const;

    // Drags: the ids a drag from memo carries (every selected id when memo is one of them
    // while selecting, sorted; else memo's id), its text, and its preview label.
    QStringList draggedMemoIDs(const storage::Source &memo) const;
    QMimeData *memoDragData(const storage::Source &memo) const;
    QString memoDragLabel(const storage::Source &memo) const;
    // Drops: the memo ids a drag carries, each once, when target (none: the top level) is a
    // folder the store lists; empty (refused) for anything else, text from other programs
    // included. Whether they are still stored is for the move to find out.
    QStringList acceptedDrop(const QMimeData *data, const std::optional<QString> &target) const;
    // Moves an accepted drop; false when refused.
    bool dropOn(const QMimeData *data, const std::optional<QString> &target);

    // The context menu of a memo row and of a folder header (the caller owns it).
    QMenu *memoContextMenu(const storage::Source &memo, QWidget *parent);
    QMenu *folderContextMenu(const QString &path, QWidget *parent);

    // The folder sections' drop targeting: each shown section's frame (its header and, while
    // expanded, its body) in the content widget's coordinates, and where a drag would land.
    app::FolderDropTracker &dropTracker() { return m_tracker; }
    // A drag of the program's own text over the content at point (content coordinates): the
    // highlight follows; a drop moves memos (with a toast) or a folder into the folder under
    // point, or into rootFolder() over free space. False when text is refused.
    bool dragOver(const QPointF &point, const QString &text);
    bool dropAt(const QPointF &point, const QString &text);
    void dragLeft();

Q_SIGNALS:
    // "전체 메모 보기" emptied the search: the screen's field follows.
    void searchCleared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEntry(int index);
    QList<MemoListRow> shownRows() const;
    bool leadsTheWholeList(const MemoListContent &content, bool storedCounts) const;
    // The folder counts as stored while only the newest memos are read, where no filter narrows
    // them; null otherwise.
    const QHash<QString, int> *storedFolderCounts() const;
    // The loading state began or ended: the spinner's wait starts or is dropped.
    void followLoading(bool loading);
    void showMoreRowsNearTheEnd();
    void showRows(const QList<MemoListRow> &rows);
    QWidget *buildEmptyState();
    QWidget *buildNoResultActions();
    void startDrag(const storage::Source &memo, QWidget *row);
    void showMemoMenu(const storage::Source &memo, const QPoint &globalPos);
    void showFolderMenu(const QString &path, const QPoint &globalPos);
    void startFolderDrag(const QString &path, QWidget *row);
    // Registers the frames of the folder sections now laid out; forgets the others.
    void registerSectionFrames();
    void showDropTarget();
    void paintSections(QWidget *content);
    QDateTime now() const;

    LibraryModel &m_model;
    LibrarySelection &m_selection;
    app::NoteFolderStore &m_folders;
    const storage::SourceRepository &m_repository;
    Services m_services;
    MemoListContent m_content;
    MemoListEntries *m_entries = nullptr;
    LazyColumn *m_column = nullptr;
    bool m_rowsCompact = false;
    int m_rowLimit = rowWindow; // entries built at most
    QWidget *m_empty = nullptr; // the page shown instead of the list; null while listing
    std::shared_ptr<platform::DelayedCalls::Call> m_loadingWait; // until the spinner shows
    bool m_loadingLong = false; // the loading state has lasted loadingIndicatorDelay
    QPointer<QWidget> m_loadingIndicator;
    bool m_compact = false;
    QString m_fieldText;
    app::FolderDropTracker m_tracker;
    app::FolderTreeDropDelegate m_dropDelegate;
};

} // namespace quorlin::ui::library
