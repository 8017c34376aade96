#pragma once

#include "storage/source.h"
#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebartreecontext.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <optional>

#include <QMessageBox>

namespace quorlin::ui::sidebar {

struct SidebarServices;

// One memo of the sidebar's memo tree: the type's symbol, the display title and a status mark
// (a spinner "정리하는 중" while pending or processing, a red mark "정리하지 못했어요" after a
// failure). A click opens the memo, a double click starts the inline rename, a drag carries
// "quorlin-memos:" + id; the menu opens it in a new tab, renames, moves it to another folder and
// deletes it after "이 메모를 삭제할까요?". While the context names it as being renamed, the row
// shows only the rename field: no menu, drag, tooltip or click.
//
// GUI thread only. services must outlive the row.
class SidebarMemoRow : public SidebarRow {
    Q_OBJECT

public:
    static const QString processingText; // "정리하는 중"
    static const QString failedText;     // "정리하지 못했어요"
    static const QString deleteTitle;    // "이 메모를 삭제할까요?"
    static const QString deleteMessage;
    static constexpr int summaryLimit = 120; // grapheme clusters of the summary in the tooltip

    // (depth + 1) × 14 + 24 + 4: 28 for a memo in no folder (depth −1), 42 in a top-level folder.
    static int leadingInsetFor(int depth) { return (depth + 1) * 14 + 24 + 4; }
    // The title, the summary (trimmed, cut to 120 grapheme clusters; left out when empty) and the
    // capture day against now, one per line.
    static QString tooltipFor(const storage::Source &source, const QDateTime &now);
    // "‘" + the folder's last component + "’ 폴더로 옮겼어요", or "폴더 밖으로 옮겼어요" for none.
    static QString movedMessage(const std::optional<QString> &folder);

    SidebarMemoRow(const storage::Source &source, int depth, const SidebarTreeContext &context,
                   const SidebarServices &services, QWidget *parent = nullptr);

    const storage::Source &source() const { return m_source; }
    bool isRenaming() const { return m_renameField != nullptr; }
    QWidget *renameField() const { return m_renameField; }
    // The status mark; null for a completed memo.
    QWidget *statusMark() const { return m_statusMark; }
    QMessageBox *deleteConfirmation() const { return m_deleteConfirmation; }

    // The menu's "삭제": asks first.
    void confirmDelete();
    // The move handler: moves through the store, then asks for a success toast with
    // movedMessage only when every id moved; a partial failure shows only the store's lastError.
    void moveTo(const QStringList &ids, const std::optional<QString> &folder);
    // Builds the context menu (empty while renaming).
    void buildMenu(QMenu &menu);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addMoveMenu(QMenu &menu);
    void buildRenameLayout();

    storage::Source m_source;
    SidebarTreeContext m_context;
    const SidebarServices &m_services;
    QWidget *m_statusMark = nullptr;
    QWidget *m_renameField = nullptr;
    QPointer<QMessageBox> m_deleteConfirmation;
};

} // namespace quorlin::ui::sidebar
