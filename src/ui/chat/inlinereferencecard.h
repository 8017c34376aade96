#pragma once

#include "chat/chatreference.h"
#include "ui/chat/messagebubbleservices.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace quorlin::ui::design {
class PaddedLabel;
}
namespace quorlin::ui::editors {
class MarkdownTextView;
}

namespace quorlin::ui::chat {

// The preview of one reference under an answer's chips: its kind's badge, its title, "전체 보기"
// and "닫기", then the beginning of its note or page (or "정리본이 아직 없어요.") and, when that
// was shortened, "… 더 보기". The preview is read off the GUI thread, asked on the next turn
// after the card is made or its reference changes; a read for a reference that is no longer
// shown, or after the card is gone, writes nothing.
//
// Threads: GUI thread only.
class InlineReferenceCard : public QWidget {
    Q_OBJECT

public:
    static const QString emptyText; // "정리본이 아직 없어요."

    InlineReferenceCard(const quorlin::chat::ChatReference &reference, const MessageBubbleServices &services,
                        QWidget *parent = nullptr);

    const quorlin::chat::ChatReference &reference() const { return m_reference; }
    void setReference(const quorlin::chat::ChatReference &reference);
    const std::optional<QString> &preview() const { return m_preview; }
    // The text shown in the body (the empty note included) and whether "… 더 보기" shows.
    QString shownText() const;
    bool isShortened() const;
    QAbstractButton *openButton() const { return m_open; }
    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *moreButton() const { return m_more; }
    // Starts the preview's read now (the card does it on the next turn by itself).
    void load();
    // A preview's read is under way.
    bool isReading() const { return m_reads > 0; }
    // Drops a read still to come: the card is closing.
    void retire() { ++m_generation; }

Q_SIGNALS:
    void openFullRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // The preview text of reference; none when it cannot be read. Any thread.
    static std::optional<QString> readPreview(const quorlin::chat::ChatReference &reference,
                                              const MessageBubbleServices &services);

    quorlin::chat::ChatReference m_reference;
    MessageBubbleServices m_services;
    std::optional<QString> m_preview;
    int m_generation = 0;
    int m_reads = 0; // preview reads asked and not yet back
    QWidget *m_badgeSlot;
    design::PaddedLabel *m_title;
    QAbstractButton *m_open;
    QAbstractButton *m_close;
    design::PaddedLabel *m_empty;
    editors::MarkdownTextView *m_text;
    QAbstractButton *m_more;
};

} // namespace quorlin::ui::chat
