#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;

class QToolButton;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

class MemoryListView;

// The bar under the memo list while selecting: "위키에 정리 (N개)" (the promotion sheet over the
// picked memos in no wiki page), the "폴더로 옮기기" menu, "삭제 (T개)" with its confirmation,
// the hint, and "전체 선택"/"전체 해제" over what the list shows. Follows the list's selection.
//
// Deleting removes the outermost picked folders first (their unpicked memos are lifted to the
// folder above), then the picked memos that are loaded; picked ids that are not loaded stay
// picked and keep the mode on.
//
// Threads: GUI thread only.
class SelectionBar : public QWidget {
    Q_OBJECT

public:
    explicit SelectionBar(MemoryListView &list, QWidget *parent = nullptr);

    design::QuorlinButton *promoteButton() const { return m_promote; }
    QToolButton *moveButton() const { return m_move; }
    QMenu *moveMenu() const { return m_moveMenu; }
    design::QuorlinButton *deleteButton() const { return m_delete; }
    design::PaddedLabel *hintLabel() const { return m_hint; }
    design::QuorlinButton *selectAllButton() const { return m_selectAll; }
    // The open batch confirmation; null when none is open.
    QMessageBox *confirmation() const { return m_confirmation; }

    // The bar's actions, callable directly.
    void promote();
    void moveSelection(const std::optional<QString> &folder);
    void moveSelectionToNewFolder();
    void confirmDelete();
    void deleteSelection();
    void toggleSelectAll();

    // Follows the selection and the list (also on every change of either).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildMoveMenu();

    MemoryListView &m_list;
    design::QuorlinButton *m_promote = nullptr;
    QToolButton *m_move = nullptr;
    QMenu *m_moveMenu = nullptr;
    design::QuorlinButton *m_delete = nullptr;
    design::PaddedLabel *m_hint = nullptr;
    design::QuorlinButton *m_selectAll = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quorlin::ui::library
