#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

namespace quorlin::ui::design {
class AttachmentChip;
}

namespace quorlin::ui::chat {

// The files attached to a question as a wrapping row of chips (6 points apart, 6 between rows),
// in list order, leading-aligned over the full width offered. A chip's remove button takes
// every occurrence of its file out of the list and reports the new list.
//
// The list belongs to the owner: it sets it with setAttachments() and hears removals through
// attachmentsEdited(). Chips of files that stay in the list are kept across updates.
//
// Threads: GUI thread only.
class ChatAttachmentChipsView : public QWidget {
    Q_OBJECT

public:
    explicit ChatAttachmentChipsView(QWidget *parent = nullptr);

    const QList<QUrl> &attachments() const { return m_attachments; }
    void setAttachments(const QList<QUrl> &attachments);
    // The chips in list order.
    const QList<design::AttachmentChip *> &chips() const { return m_chips; }

Q_SIGNALS:
    // After a remove button changed the list.
    void attachmentsEdited(const QList<QUrl> &attachments);

private:
    void remove(const QUrl &url);

    QList<QUrl> m_attachments;
    QList<design::AttachmentChip *> m_chips;
};

} // namespace quorlin::ui::chat
