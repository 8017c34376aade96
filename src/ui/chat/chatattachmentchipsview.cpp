/*
 * Keeps a wrapping row of chips in step with a list of URLs. setAttachments() matches the new list
 * against the present chips, reuses what it can, creates the rest and refills the layout in list
 * order. A chip's remove button runs remove(), which goes through the same update before it
 * reports the new list.
 */
#include "ui/chat/chatattachmentchipsview.h"

#include "ui/design/controls/attachmentchip.h"
#include "ui/design/containers/flowlayout.h"

namespace quorlin::ui::chat {

namespace {
constexpr qreal chipGap = 6;
}

ChatAttachmentChipsView::ChatAttachmentChipsView(QWidget *parent) : QWidget(parent)
{
    new design::FlowLayout(chipGap, chipGap, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ChatAttachmentChipsView::setAttachments(const QList<QUrl> &attachments)
{
    if (attachments == m_attachments && m_chips.size() == attachments.size())
        return;
    m_attachments = attachments;
    QList<design::AttachmentChip *> unused = m_chips;
    m_chips.clear();
    for (const QUrl &url : attachments) {
        design::AttachmentChip *chip = nullptr;
        // Each chip is taken at most once, so a URL listed twice gets two chips. Going from A, B,
        // A to A, A reuses both A chips and leaves B in unused.
        for (qsizetype i = 0; i < unused.size(); ++i) {
            if (unused.at(i)->url() == url) {
                chip = unused.takeAt(i);
                break;
            }
        }
        if (!chip) {
            chip = new design::AttachmentChip(url, design::AttachmentChip::Look::capsule, this);
            connect(chip, &design::AttachmentChip::removeRequested, this,
                    &ChatAttachmentChipsView::remove);
        }
        m_chips.append(chip);
    }
    // A chip whose button is being pressed may still be on the stack.
    for (design::AttachmentChip *gone : unused) {
        // Deletion waits for the event loop, so the chip has to vanish from view now.
        gone->hide();
        gone->deleteLater();
    }
    QLayout *flow = layout();
    // This deletes the layout items only; the chips belong to this widget and survive to be added
    // again.
    while (QLayoutItem *item = flow->takeAt(0))
        delete item;
    for (design::AttachmentChip *chip : m_chips) {
        flow->addWidget(chip);
        // A child created after its parent became visible stays hidden until it is shown.
        chip->show();
    }
    updateGeometry();
}

void ChatAttachmentChipsView::remove(const QUrl &url)
{
    QList<QUrl> kept = m_attachments;
    kept.removeAll(url);
    setAttachments(kept);
    Q_EMIT attachmentsEdited(m_attachments);
}

} // namespace quorlin::ui::chat
