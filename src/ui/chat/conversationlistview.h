#pragma once

#include "ui/chat/conversationlistmodel.h"
#include "ui/chat/conversationrowdelegate.h"

#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>

#include <QInputDialog>
#include <QMessageBox>

class QListView;
class QTimer;
class QVariantAnimation;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class QuorlinEmptyState;
class QuorlinPageHeader;
} // namespace quorlin::ui::design

namespace quorlin::ui::chat {

// The screen "전체 대화" (the convos route): the header with its count, "선택" and "새 대화"; the
// conversations newest first (or the empty state, or the failure note when the first read
// failed, or nothing before the first read is back); the quick-find hint; and in selection mode the bar that deletes the ticked ones. A
// click opens a conversation (ticks it while selecting); the context menu opens it in a new
// tab, renames or deletes it. Deletions can be undone for a while; the list reloads each time
// it is shown and on the events its owner forwards to reload().
//
// Threads: GUI thread only.
class ConversationListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 920;
    static const QString failedTitle; // "대화 목록을 불러오지 못했어요"

    struct Setup {
        std::function<void(const storage::Conversation &)> onSelect;
        std::function<void()> onNewChat;
        std::function<void(const QString &conversationId)> onOpenInNewTab;
        QString quickFindKeys;                  // "Ctrl+K"
        ConversationRowDelegate::Clock now;     // empty: the system clock
    };

    ConversationListView(std::unique_ptr<ConversationListModel> model, Setup setup,
                         QWidget *parent = nullptr);

    ConversationListModel *model() const { return m_model; }
    void reload();

    // The parts, for tests.
    design::QuorlinPageHeader *header() const { return m_header; }
    design::QuorlinButton *selectButton() const { return m_select; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    design::QuorlinButton *newChatButton() const { return m_newChat; }
    design::QuorlinEmptyState *emptyState() const { return m_empty; }
    // Shown instead of the empty state while no read of the list has succeeded yet.
    design::QuorlinEmptyState *failedState() const { return m_failed; }
    QListView *listView() const { return m_list; }
    ConversationRowDelegate *delegate() const { return m_delegate; }
    design::PaddedLabel *footer() const { return m_footer; }
    QWidget *selectionBar() const { return m_bar; }
    design::QuorlinButton *bulkDeleteButton() const { return m_bulkDelete; }
    design::QuorlinButton *selectAllButton() const { return m_selectAll; }
    // The open prompt or question, if any.
    QInputDialog *renamePrompt() const { return m_renamePrompt; }
    QMessageBox *question() const { return m_question; }

    // The context menu's actions for the row at index, as the menu runs them.
    void openInNewTab(const QModelIndex &index);
    void startRename(const QModelIndex &index);
    void confirmDelete(const QModelIndex &index);
    void confirmBulkDelete();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void slideBar(bool in);
    void placeParts();
    void clicked(const QModelIndex &index);
    void showMenu(const QPoint &at);
    std::optional<storage::Conversation> conversationAt(const QModelIndex &index) const;

    ConversationListModel *m_model;
    Setup m_setup;
    design::QuorlinPageHeader *m_header;
    design::QuorlinButton *m_select;
    design::QuorlinButton *m_cancel;
    design::QuorlinButton *m_newChat;
    QWidget *m_divider;
    design::QuorlinEmptyState *m_empty;
    design::QuorlinEmptyState *m_failed;
    QListView *m_list;
    ConversationRowDelegate *m_delegate;
    design::PaddedLabel *m_footer;
    QWidget *m_bar;
    design::QuorlinButton *m_bulkDelete;
    design::QuorlinButton *m_selectAll;
    QTimer *m_spin;
    // How far the selection bar is in (0 out of sight, 1 fully in); it slides with the mode.
    QVariantAnimation *m_barSlide;
    qreal m_barShown = 0;
    QPointer<QInputDialog> m_renamePrompt;
    QPointer<QMessageBox> m_question;
};

} // namespace quorlin::ui::chat
