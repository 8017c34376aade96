#pragma once

#include "chat/chatreference.h"
#include "storage/message.h"
#include "ui/chat/inlinereferencecard.h"
#include "ui/chat/messagebubbleservices.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace quorlin::ui::editors {
class MarkdownTextView;
}

namespace quorlin::ui::chat {

// One stored message of a conversation. The user's question: the images of its memo
// references as 132×92 thumbnails (read once off the GUI thread when the bubble is built, shown
// when they are in), then its text verbatim
// in a tinted bubble on the trailing side. An answer: the header with the copy button ("복사",
// "복사됨" for 1.5 s after each press), its text without the used-source markers rendered as
// Markdown, the "근거" chips (four, then "+N개 더보기") and the preview card of the open chip.
// Whether a chip is open is decided by reference id alone.
//
// Made empty, with a height estimated from its text; build() makes its parts (the list calls it
// when the row comes near the visible area), after which its height is the real one.
//
// Threads: GUI thread only.
class MessageBubbleView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxVisibleSources = 4;
    static constexpr int copiedMs = 1500;

    MessageBubbleView(const storage::Message &message, const QList<quorlin::chat::ChatReference> &references,
                      MessageBubbleServices services, QWidget *parent = nullptr);

    const storage::Message &message() const { return m_message; }
    bool isBuilt() const { return m_built; }
    // Makes the row's parts, once.
    void build();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    const QList<quorlin::chat::ChatReference> &references() const { return m_references; }

    // The state and parts, for tests (null or empty before build()).
    bool isCopied() const { return m_copied > 0; }
    bool showsAllSources() const { return m_showAll; }
    const std::optional<quorlin::chat::ChatReference> &expanded() const { return m_expanded; }
    QList<QAbstractButton *> chips() const;
    QAbstractButton *revealButton() const { return m_reveal; }
    QAbstractButton *copyButton() const { return m_copy; }
    InlineReferenceCard *card() const { return m_card; }
    editors::MarkdownTextView *textView() const { return m_text; }
    const QList<QPixmap> &thumbnails() const { return m_thumbnails; }
    // The thumbnails' read is under way.
    bool isReading() const { return m_reads > 0; }
    QWidget *bubble() const { return m_bubble; }

    // Copies the answer's plain text and shows "복사됨" for 1.5 s.
    void copy();
    // Opens the card of reference, or closes it when a reference with its id is open.
    void toggle(const quorlin::chat::ChatReference &reference);
    void closeCard();
    void revealAll();

Q_SIGNALS:
    void referenceOpened(const quorlin::chat::ChatReference &reference);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildUser();
    void readThumbnails(QHBoxLayout &row);
    void buildAnswer();
    void rebuildChips();
    void refreshCopy();
    void finishBuild();

    storage::Message m_message;
    QList<quorlin::chat::ChatReference> m_references;
    MessageBubbleServices m_services;
    bool m_built = false;
    int m_copied = 0; // resets still to come
    bool m_showAll = false;
    std::optional<quorlin::chat::ChatReference> m_expanded;
    QList<QPixmap> m_thumbnails;
    int m_reads = 0; // thumbnail reads asked and not yet back

    QWidget *m_bubble = nullptr;
    editors::MarkdownTextView *m_text = nullptr;
    QAbstractButton *m_copy = nullptr;
    QWidget *m_evidence = nullptr;
    QAbstractButton *m_reveal = nullptr;
    InlineReferenceCard *m_card = nullptr;
};

} // namespace quorlin::ui::chat
