/*
 * Lays out one button at the leading edge and passes its click on as newChatRequested(),
 * recomputing the margins from the width whenever the bar is resized.
 */
#include "ui/chat/chatnewchatbar.h"

#include "ui/chat/chatcolumn.h"
#include "ui/design/controls/quorlinbutton.h"

#include <QHBoxLayout>

namespace quorlin::ui::chat {

const QString ChatNewChatBar::buttonTitle = QStringLiteral("새 대화 시작");

ChatNewChatBar::ChatNewChatBar(QWidget *parent)
    : QWidget(parent), m_button(new design::QuorlinButton(buttonTitle, design::QuorlinButtonStyle::solid(12.5)))
{
    setObjectName(QStringLiteral("newChatBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, &ChatNewChatBar::newChatRequested);
    // Set here as well as in resizeEvent(), so the size hint already counts the margins before the
    // first resize arrives.
    setContentsMargins(ChatColumn::margins(width(), 8));
}

void ChatNewChatBar::resizeEvent(QResizeEvent *event)
{
    setContentsMargins(ChatColumn::margins(width(), 8));
    QWidget::resizeEvent(event);
}

} // namespace quorlin::ui::chat
