#pragma once

#include "storage/source.h"
#include "ui/sidebar/sidebarmemomodel.h"
#include "ui/sidebar/sidebartreecontext.h"
#include "workspace/memosortorder.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include <QInputDialog>
#include <QMessageBox>
class QBoxLayout;
class QVBoxLayout;

namespace quorlin::ui::sidebar {

class SidebarFolderRow;
class SidebarLazyColumn;
class SidebarMemoRow;
struct SidebarServices;

// The content of the sidebar's memos tab: the folders of the note folder store with their
// subfolders and memos (expanded ones only), then, after a separator when there are folders, the
// memos in no folder (the first 10 until "더 보기 (n)" is pressed), or "아직 메모가 없어요" with a
// new-memo link when there is neither. While the filter holds more than white space it lists the
// folders whose own name contains it (full path shown) and the memos whose title does, or "맞는
// 폴더·메모가 없어요".
//
// The memos come from a SidebarMemoModel (read off the GUI thread; memos waiting for an undoable
// deletion, the shared one or a library's own, left out), which holds only the memos in no
// folder the tree has come near and the open folders' memos, reads further pages of memos in no
// folder as the unfolded list is scrolled towards its end, and finds the filter's memos by a walk
// of its own (shown when it is in): it reloads when the tree is made and 0.25 s after the last of
// a burst of stored changes, and a change that names its memos moves only their rows. Memo rows
// have one height and sit in lazy columns (SidebarLazyColumn), one for the memos in no folder and
// one per open folder, which build widgets only for the rows in view; the tree follows the
// model's ranges: a memo inserted, removed or changed in no folder keeps, drops or rebuilds its
// own row alone; a change of the filed memos, the store's folders or its expanded set rebuilds
// the folder rows. Memos follow the library's stored order ("memoSortOrder"; a change reloads).
//
// The tree also runs the folder prompts of its rows (new folder, rename, delete after a
// confirmation; the store renames and deletes on a worker, the folder's rows shown busy and
// left alone until it is back), and while its window is the active one it shows the store's lastError and the
// memos whose note files vanished, each in its alert (a tree in another window waits until its
// window becomes active).
//
// Keys, while the tree has the focus and neither a prompt nor a memo rename is open: Up and Down
// move the cursor over the visible rows (a memo under it opens, its editor not taking the
// focus), Right opens a collapsed folder and a second press enters it, Left closes an open
// folder or goes to the parent folder (a memo: to its folder; a root memo passes the key on),
// Return opens, F2 renames. While filtering only Return and F2 act. A cursor on a row that is
// gone counts as none: the next move starts at the first or last row.
//
// GUI thread only. services must outlive the tree.
class SidebarMemoTree : public QWidget {
    Q_OBJECT

public:
    static constexpr int rootLimit = 10;
    // Unfolded, the memos in no folder are read up to this many rows past the last one in view,
    // and then a page of this many more.
    static constexpr int rootReadAhead = 200;
    static constexpr int rootPage = 800;
    static constexpr std::chrono::milliseconds reloadDelay{250};
    static const QString emptyText;      // "아직 메모가 없어요"
    static const QString noMatchText;    // "맞는 폴더·메모가 없어요"
    static const QString collapseText;   // "접기"
    static const QString failureTitle;   // "폴더 작업을 마치지 못했어요"
    static const QString vanishedMessage;
    // "파일 관리자에서 정리본 " + count + "개가 사라졌어요".
    static QString vanishedTitle(qsizetype count);
    // "더 보기 (" + hidden + ")".
    static QString moreText(qsizetype hidden);
    // "새 메모 (" + the catalogue's new-memo keys + ")".
    static QString newMemoText();
    // The folders a memo in path counts towards: path and each ancestor, nearest first.
    static QStringList countedFolders(const QString &path) { return SidebarMemoModel::countedFolders(path); }
    // The stored memo order shared with the library; captured when it names no order.
    static workspace::SortOrder sortOrder();

    explicit SidebarMemoTree(const SidebarServices &services, QWidget *parent = nullptr);

    std::function<void(const QString &path)> onOpenFolder;
    // A folder the tree's prompt just made; empty: onOpenFolder.
    std::function<void(const QString &path)> onOpenNewFolder;
    std::function<void(const storage::Source &)> onOpenSource;
    std::function<void()> onCreateMemo;

    void setFilterText(const QString &text);
    void setActiveItems(const std::optional<QString> &folder, const std::optional<QString> &sourceId);
    // Reads the memos again now (off the GUI thread); the rows follow when the read is in.
    void reload();
    // The prompt for a new top-level folder ("새 폴더").
    void promptForNewFolder();

    // The memos and their tables as the model holds them now.
    const SidebarMemoModel &model() const { return *m_model; }
    const QHash<QString, QList<storage::Source>> &filed() const { return m_model->filed(); }
    const QList<storage::Source> &rootMemos() const { return m_model->rootMemos(); }
    const QHash<QString, int> &folderTotals() const { return m_model->folderTotals(); }
    // What the rows read, built from the current state.
    SidebarTreeContext context();

    // The keyboard cursor ("f:" + path or "m:" + id); kept while the tree has no focus.
    const std::optional<QString> &cursor() const { return m_cursor; }
    // The visible folders and memos top to bottom, as cursor ids.
    QStringList navigationOrder() const;

    // What is shown, top to bottom (rows, texts, the separator): of the memo rows, only those
    // built for the part in view (and the one being renamed).
    QList<QWidget *> shownItems() const;
    // How many memo rows the tree has built in its life (the folders' columns left now count no
    // more).
    qsizetype rowsBuilt() const;
    const SidebarLazyColumn &rootColumn() const { return *m_rootColumn; }
    QList<SidebarFolderRow *> folderRows() const;
    QList<SidebarMemoRow *> memoRows() const;
    QMessageBox *failureAlert() const { return m_failureAlert; }
    QMessageBox *vanishedAlert() const { return m_vanishedAlert; }
    QInputDialog *folderPrompt() const { return m_prompt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A tree coming on screen in the active window speaks of what is already waiting.
    void showEvent(QShowEvent *event) override;
    // The cursor outline shows only while the tree has the keyboard focus.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The space around the rows takes memo and folder drops to the top level.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool isFiltering() const;
    // Both the memos and the folder list have been read once: only then does the tree show
    // anything, so it never lists memos without their folders or calls itself empty too soon.
    bool hasWhatItShows() const;
    void rebuild();
    void rebuildFolders();
    void rebuildRoot();
    // Rebuilds the separator and the end rows, then lays out every section now.
    void rebuildEnds();
    void fillEnds();
    // Places the rows added or replaced in this turn before anything is painted.
    void layOutNow();
    void addBranch(const QString &path, int depth, const SidebarTreeContext &context);
    // How many memos in no folder are shown now.
    qsizetype shownRootCount() const;
    // The model's ranges of memos in no folder, applied to the rows shown.
    void rootRowsInserted(int first, int last);
    void rootRowsRemoved(int first, int last);
    void rootRowsChanged(int first, int last);
    SidebarMemoRow *makeRootRow(qsizetype index, const SidebarTreeContext &context);
    void addSearchResults(const SidebarTreeContext &context);
    void promptForFolderName(const std::optional<QString> &parent, const std::optional<QString> &renaming);
    void confirmFolderDelete(const QString &path);
    // A rename or deletion of path, or of a folder around it, is under way.
    bool isFolderBusy(const QString &path) const;
    void showFailureIfActive();
    void showVanishedIfActive();
    // Whether this tree's window has the keyboard; watches it for activation either way.
    bool isWindowActive();
    // The key handlers; false: the key passes on.
    bool handleKey(const QKeyEvent &event);
    bool moveCursor(int delta);
    bool handleRightArrow();
    bool handleLeftArrow();
    bool handleReturn();
    bool handleRenameKey();
    void placeCursor(const QString &id);
    void showCursor();

    const SidebarServices &m_services;
    SidebarMemoModel *m_model;
    QString m_filterText;
    std::optional<QString> m_activeFolder;
    std::optional<QString> m_activeSourceId;
    std::optional<QString> m_cursor;
    std::optional<QString> m_renamingId;
    bool m_rootExpanded = false;
    bool m_built = false; // the sections show the reads (hasWhatItShows() held at the last rebuild)
    // The rows' parent, the tree's only child, so that new rows can be shown in one go.
    QWidget *m_rows;
    QVBoxLayout *m_column;
    // The sections of the column, top to bottom: the folders (or, while filtering, the results),
    // the separator, the memos in no folder (a lazy column of the shown memos), then the more or
    // collapse toggle or the empty state.
    QVBoxLayout *m_folderSection;
    QBoxLayout *m_separatorSection;
    QVBoxLayout *m_rootSection;
    // The memos in no folder (its only item).
    SidebarLazyColumn *m_rootColumn;
    QVBoxLayout *m_endSection;
    QPointer<QMessageBox> m_failureAlert;
    QPointer<QMessageBox> m_vanishedAlert;
    QPointer<QInputDialog> m_prompt;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace quorlin::ui::sidebar
