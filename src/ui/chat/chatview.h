#pragma once

#include "ui/chat/chatscreenmodel.h"
#include "ui/chat/clockphasedwidget.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <QMessageBox>
class QScrollArea;

namespace quorlin::ui::design {
class QuorlinEmptyState;
class QuorlinIconButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::chat {

class ChatFailureRow;
class ChatInputView;
class MessageBubbleView;
class ChatNewChatBar;
class StreamingAnswerView;

// The screen of one conversation, on the surface colour: the message list (or the empty state),
// the new-conversation bar when it applies, a divider and the question box. It shows its model
// (ChatScreenModel) and hands every action to it; the model is prepared each time the screen is
// shown.
//
// The list sits in a column of at most 760 points, centred, 30 points from the sides and 20 from
// the top and bottom, 26 points between items. Rows are made per message id and kept across
// reloads; only new or changed messages make new rows, and a row makes its parts only when it
// comes within one screen of the visible area (rows above it growing keep the view in place). The list is "at bottom" within 40 points of
// its end and "scrolled up" beyond 200, which shows the "맨 아래로" button; while at the bottom it
// follows a streaming answer at most every 0.1 s, and goes on to the end when messages are added
// (the stored answer). A question sent from the screen brings the list to its end wherever it
// was. Dropped files join the question's attachments
// (also while an answer streams), under a dashed accent frame that the program's own drags do not
// raise.
//
// Threads: GUI thread only.
class ChatView : public QWidget {
    Q_OBJECT

public:
    static constexpr int listSpacing = 26;
    static constexpr int listVerticalInset = 20;
    static constexpr int emptyStateMinimumHeight = 320;
    static constexpr int atBottomSlack = 40;
    static constexpr int scrolledUpDistance = 200;
    static constexpr int followIntervalMs = 100;
    static const QString emptyTitle;   // "저장한 메모와 위키에 물어보세요"
    static const QString emptyMessage; // "모아 둔 메모와 위키를 근거로 답해요."
    static const QString jumpLabel;    // "맨 아래로"

    struct Setup {
        QString dataRoot;                 // where answers' relative images are found
        ClockPhasedWidget::Clock now;     // empty: the system clock
        platform::DelayedCalls *calls = nullptr; // null: Qt's timers
        // The note and page files the references' preview cards read; empty: none.
        std::function<std::optional<QString>(const storage::Source &)> sourceMarkdown;
        std::function<std::optional<QString>(const storage::Wiki &)> wikiMarkdown;
    };

    // Takes the model (as a child); the view prepares it each time it is shown.
    ChatView(std::unique_ptr<ChatScreenModel> model, Setup setup, QWidget *parent = nullptr);

    ChatScreenModel *model() const { return m_model; }

    // The parts, for tests.
    QScrollArea *scrollArea() const { return m_scroll; }
    design::QuorlinEmptyState *emptyState() const { return m_empty; }
    QList<MessageBubbleView *> messageRows() const;
    StreamingAnswerView *streamingAnswer() const { return m_streaming; }
    ChatFailureRow *failureRow() const { return m_failure; }
    ChatNewChatBar *newChatBar() const { return m_bar; }
    ChatInputView *inputView() const { return m_input; }
    QWidget *jumpButton() const { return m_jump; }
    QWidget *dropOverlay() const { return m_overlay; }
    // The send-failure alert while it is open.
    QMessageBox *alert() const { return m_alert; }
    bool isAtBottom() const { return m_atBottom; }
    bool isScrolledUp() const { return m_scrolledUp; }
    bool isDropTarget() const { return m_dropTarget; }

    // Scrolls so the end of the streaming answer, else of the last message, meets the bottom.
    void scrollToBottom();
    // Follows the stream when at the bottom and 0.1 s have passed since the last follow.
    void followStream();
    // A drag over the screen began (true) or left (false).
    void setDropTargeted(bool targeted);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void syncMessages();
    void dropRow(MessageBubbleView *row);
    // The answer's state changed: reads the streamed text anew and shows the end of the list.
    void refreshAnswer();
    // A piece was streamed: added to what is shown, nothing read.
    void appendAnswer(const QString &text);
    void showStream(const QString &stream);
    // The end of the list (empty state, streaming answer, failure row, bar) and the box's state.
    void showEnd();
    void refreshInput();
    void showAlert();
    // moved: the list was scrolled (or resized), not only its content changed.
    void updateScrollState(bool moved);
    void placeFloating();
    void scrollToWidgetBottom(QWidget *widget);
    void placeBottomAt(QWidget *widget);
    // The streaming answer while pending, else the last message's row; null when empty.
    QWidget *listEnd() const;
    void relayoutList();
    // Builds the rows within one screen of the visible area.
    void buildRowsNearView();
    QDateTime now() const;

    ChatScreenModel *m_model;
    Setup m_setup;
    QScrollArea *m_scroll;
    QWidget *m_content;
    design::QuorlinEmptyState *m_empty;
    QHash<QString, MessageBubbleView *> m_rows;
    StreamingAnswerView *m_streaming;
    ChatFailureRow *m_failure;
    ChatNewChatBar *m_bar;
    ChatInputView *m_input;
    QWidget *m_jump;
    QWidget *m_overlay;
    QPointer<QMessageBox> m_alert;
    bool m_atBottom = true;
    bool m_scrolledUp = false;
    bool m_dropTarget = false;
    QDateTime m_lastFollow;
    // The list scrolled to its end (or followed the stream) and what it showed is still being
    // laid out.
    bool m_settlingFollow = false;
    qsizetype m_shownCount = -1;
    QString m_shownFailure;
    QString m_shownStream; // the whole streamed text shown, grown by each piece
    StreamingDisplayText m_displayText; // cleans each piece, not the whole answer again
    bool m_applyingInput = false;
    bool m_buildingRows = false;
};

} // namespace quorlin::ui::chat
