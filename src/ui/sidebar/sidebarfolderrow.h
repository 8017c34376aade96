#pragma once

#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebartreecontext.h"

#include <QAbstractButton>

#include <memory>

namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::ui::design {
class HoverTracker;
class QuorlinIconButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

struct SidebarServices;

// One folder of the sidebar's memo tree (the rows below it are the tree's): a chevron that
// expands and collapses it (transparent and disabled without subfolders or memos), the folder
// symbol and its last path component, and at the end either the total of memos below it or,
// while hovered, the "이 폴더에 새 메모" button. A click opens the folder's memo list; a drag
// carries "quorlin-folder:" + path; the menu offers "이 폴더에 새 메모", "새 하위 폴더", "이름
// 바꾸기", "파일 관리자에서 보기" and "폴더 지우기…". Memo and folder drops move into this folder
// (folderdrop.h); a drag held 0.7 s over a closed folder with subfolders opens it. While the store
// renames or deletes the folder (or one around it) the row is disabled and drawn dimmed.
//
// GUI thread only. services must outlive the row.
class SidebarFolderRow : public SidebarRow {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds springDelay{700};
    static const QString newMemoLabel; // "이 폴더에 새 메모"

    // depth × 14 + 24 − 14: 10 at the top level.
    static int leadingInsetFor(int depth) { return depth * 14 + 24 - 14; }

    SidebarFolderRow(const QString &path, int depth, const SidebarTreeContext &context,
                     const SidebarServices &services, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    bool isExpanded() const;
    bool hasContent() const;
    QAbstractButton *chevron() const { return m_chevron; }
    design::QuorlinIconButton *newMemoButton() const;
    // The count shown at the end; none when the total is 0 or the row is hovered.
    std::optional<int> shownCount() const;
    void buildMenu(QMenu &menu);
    // Shows the folder in the file manager.
    void reveal();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHovering(bool hovering);

    QString m_path;
    SidebarTreeContext m_context;
    const SidebarServices &m_services;
    QAbstractButton *m_chevron;
    design::QuorlinIconButton *m_newMemo;
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::sidebar
