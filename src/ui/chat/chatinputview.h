#pragma once

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class QuorlinIconButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::chat {

class ChatAttachmentChipsView;
class ChatSendButton;
class ChatTextEditor;

// The box at the bottom of a conversation in which the next question is written: attached files
// as chips, the growing editor with its placeholder, and a row with the attach button, a hint
// that retires after five sends, and the send or stop button. It sends nothing itself: it asks
// with sendRequested() and stopRequested(), and the owner holds the text, the attachments and
// the loading state, which it sets here and hears back through textEdited() and
// attachmentsChanged().
//
// A question can be sent when its text has something besides white space and no answer is
// being generated; attachments alone never allow it. Every request to send (Enter, the button)
// is judged by the state at that moment. Each send adds one to "chatHintSends" in the user
// defaults (written on a worker, asked before sendRequested()); the hint shows while that count
// is at most 4, in every box, once the count is stored.
//
// Threads: GUI thread only.
class ChatInputView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 760;
    static const QString hintSendsKey; // "chatHintSends"

    explicit ChatInputView(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    const QList<QUrl> &attachments() const { return m_attachments; }
    void setAttachments(const QList<QUrl> &attachments);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    bool canSend() const;
    // Sends when canSend(): counts the send, then emits sendRequested(). Nothing otherwise.
    void submit();

    // The parts, for the owner's layout and for tests.
    ChatTextEditor *editor() const { return m_editor; }
    ChatAttachmentChipsView *chipsView() const { return m_chips; }
    design::QuorlinIconButton *attachButton() const { return m_attach; }
    ChatSendButton *sendButton() const { return m_send; }
    design::QuorlinButton *stopButton() const { return m_stop; }
    design::PaddedLabel *hint() const { return m_hint; }
    design::PaddedLabel *placeholder() const { return m_placeholder; }
    // The rounded box inside the outer insets.
    QWidget *box() const { return m_box; }
    // The file picker while it is open.
    QFileDialog *picker() const { return m_picker; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);
    void attachmentsChanged(const QList<QUrl> &attachments);
    void sendRequested();
    void stopRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The box's width inside a width of the view: less the insets, at most maximumWidth.
    static int boxWidth(int width);
    int boxHeight(int boxWidth) const;
    void placeBox();
    void openPicker();
    void addPicked(const QList<QUrl> &urls);
    void changeAttachments(const QList<QUrl> &attachments);
    void refresh();

    QList<QUrl> m_attachments;
    bool m_loading = false;
    int m_focusToken = 0;
    int m_hintSends = 0; // "chatHintSends" as last stored

    QWidget *m_box;
    ChatAttachmentChipsView *m_chips;
    ChatTextEditor *m_editor;
    design::PaddedLabel *m_placeholder;
    design::QuorlinIconButton *m_attach;
    design::PaddedLabel *m_hint;
    ChatSendButton *m_send;
    design::QuorlinButton *m_stop;
    QPointer<QFileDialog> m_picker;
};

} // namespace quorlin::ui::chat
