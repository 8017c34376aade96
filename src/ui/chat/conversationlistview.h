#pragma once

#include "chat/conversationlistmodel.h"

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

// One conversation of the list, drawn: the checkbox in selection mode, the title over the
// newest message on one line each, a spinner while an answer is produced, and the relative time
// over "메시지 N개" at the trailing side; a rounded hover fill under the pointer, fading in and
// out over the quick animation (0.16 s). The painted checkbox is spoken through the model's
// accessible description ("선택됨" / "선택 안 됨").
class ConversationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int gap = 1; // between rows

    explicit ConversationRowDelegate(Clock now, QObject *parent = nullptr);
    ~ConversationRowDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts of the trailing column of a row, as drawn now.
    QString timeText(const QModelIndex &index) const;
    static QString countText(qint64 count); // empty below 1

    // The row under the pointer (an invalid index: none): its fill fades in, the one before
    // fades out.
    void setHoveredRow(const QModelIndex &index);
    // How much of the hover fill the row at index shows now, 0 to 1.
    qreal hoverLevel(const QModelIndex &index) const;
    // Whether a hover fade is still moving; none once every fade has ended.
    bool isFading() const;

Q_SIGNALS:
    // A hover fill changed; the view repaints.
    void hoverChanged();

private:
    struct HoverFade;

    Clock m_now;
    QPersistentModelIndex m_hovered;
    // Only the rows whose fill shows or moves; a faded-out row's fade goes.
    std::vector<std::unique_ptr<HoverFade>> m_fades;
};

// The screen "전체 대화" (the convos route): the header with its count, "선택" and "새 대화"; the
// conversations newest first (or the empty state, or the failure note when the first read
// failed); the quick-find hint; and in selection mode the bar that deletes the ticked ones. A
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

    ConversationListView(std::unique_ptr<quorlin::chat::ConversationListModel> model, Setup setup,
                         QWidget *parent = nullptr);

    quorlin::chat::ConversationListModel *model() const { return m_model; }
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

    quorlin::chat::ConversationListModel *m_model;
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
