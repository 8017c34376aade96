#pragma once

#include "ui/library/libraryfilterbar.h"
#include "ui/library/librarymodel.h"
#include "ui/library/memorylistview.h"

#include <QInputDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>




namespace quorlin::app {
class NoteFolderStore;
}
namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinPageHeader;
class QuorlinSearchField;
class QuorlinToast;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

class LibrarySelection;
class SelectionBar;

// The memo library screen of one library item: the page header (title, count line, folder
// path, "선택"/"새 메모" or "선택 취소"), the search field, the filter bar, the list, the
// selection bar while selecting, and the undo banner at the bottom. Its dialogs (rename, delete
// memo, delete folder, "지우지 못했어요") are window modal and never block; any dismissal clears
// them and does nothing else.
//
// Shown: a today screen limits itself to the day again, loads, applies the field's text at once
// and takes the application's request to start selecting. Hidden: the pending reload is dropped
// and a pending deletion committed.
//
// Threads: GUI thread only.
class MemoriesView : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        LibraryModel::Setup model;
        app::NoteFolderStore *folders = nullptr;
        // rename, remove and deleteFolder are the screen's own dialogs and are filled here.
        MemoryListView::Services services;
        std::function<void(const workspace::LibraryItem &)> navigate;
        // The promotion sheet over window for the memos; done(true) once they were filed.
        std::function<void(QWidget *window, const QList<storage::Source> &,
                           std::function<void(bool)> done)>
            promote;
        // True once after another screen asked the library to start picking memos.
        std::function<bool()> takeSelectionRequest;
        LibraryFilterBar::Calendar calendar;
        QString searchText; // the pane's text at the start
        // The field's text changed (the pane keeps it).
        std::function<void(const QString &)> searchTextChanged;
    };

    static inline const QString placeholder = QStringLiteral("메모 검색 (Ctrl+F)");

    explicit MemoriesView(Setup setup, QWidget *parent = nullptr);
    ~MemoriesView() override;

    LibraryModel &model() const { return *m_model; }
    LibrarySelection &selection() const { return *m_selection; }
    MemoryListView *list() const { return m_list; }
    LibraryFilterBar *filterBar() const { return m_filterBar; }
    SelectionBar *selectionBar() const { return m_selectionBar; }
    design::QuorlinPageHeader *header() const { return m_header; }
    design::QuorlinSearchField *searchField() const { return m_search; }
    design::QuorlinButton *selectButton() const { return m_select; }
    design::QuorlinButton *newMemoButton() const { return m_newMemo; }
    design::QuorlinButton *cancelSelectionButton() const { return m_cancelSelection; }
    QWidget *undoBanner() const { return m_undoBanner; }
    QAbstractButton *undoButton() const;

    // The open dialogs; null when none is open.
    QInputDialog *renameDialog() const { return m_renameDialog; }
    QMessageBox *deleteDialog() const { return m_deleteDialog; }
    QMessageBox *folderDialog() const { return m_folderDialog; }
    QMessageBox *failureDialog() const { return m_failureDialog; }

    // The dialogs' openers, as the rows' actions call them.
    void askRename(const storage::Source &memo);
    void askDelete(const storage::Source &memo);
    void askDeleteFolder(const QString &path);
    // Moves the keyboard focus into the search field (every request, even a repeated one).
    void focusSearch();
    // The pane's search text changed.
    void setSearchText(const QString &text);
    void newMemo();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void placeUndoBanner();
    void showFailure();

    Setup m_setup;
    std::unique_ptr<LibraryModel> m_model;
    std::unique_ptr<LibrarySelection> m_selection;
    design::QuorlinPageHeader *m_header = nullptr;
    design::QuorlinButton *m_select = nullptr;
    design::QuorlinButton *m_newMemo = nullptr;
    design::QuorlinButton *m_cancelSelection = nullptr;
    design::QuorlinSearchField *m_search = nullptr;
    LibraryFilterBar *m_filterBar = nullptr;
    MemoryListView *m_list = nullptr;
    SelectionBar *m_selectionBar = nullptr;
    QWidget *m_undoBanner = nullptr;
    design::QuorlinToast *m_undoToast = nullptr;
    QAbstractButton *m_undo = nullptr;
    QPointer<QInputDialog> m_renameDialog;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QMessageBox> m_folderDialog;
    QPointer<QMessageBox> m_failureDialog;
};

} // namespace quorlin::ui::library
