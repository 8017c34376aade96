/*
 * Lays parts out in a row inside one button, which takes ownership of each part through its
 * layout.
 */
#include "ui/chat/bubblerowbutton.h"

#include <QHBoxLayout>

namespace quorlin::ui::chat {

BubbleRowButton::BubbleRowButton(QMargins padding, int spacing)
{
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(padding);
    m_row->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BubbleRowButton::add(QWidget *part)
{
    // Mouse events pass through the part to the button, so a press anywhere on the face counts.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(part, 0, Qt::AlignVCenter);
}

// The parts draw the face.
void BubbleRowButton::paintEvent(QPaintEvent *) {}

} // namespace quorlin::ui::chat
