/*
 * Draws a small cross whose colour follows a hover fade. Entering and leaving switch the fade on
 * and off, each change it reports triggers a repaint, and paintEvent() asks symbolColor() for the
 * colour of that moment. A scheme change repaints too, since the colours are read while painting.
 */
#include "ui/chat/chatattachmentremovebutton.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/fadeprogress.h"
#include "ui/design/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::chat {

using design::AppTheme;

namespace {
constexpr qreal chatAttachmentRemoveSymbolSize = 10;
}

ChatAttachmentRemoveButton::ChatAttachmentRemoveButton(QWidget *parent)
    : QAbstractButton(parent), m_hover(new design::FadeProgress(this))
{
    // Without a cursor of its own the button would show the one set on a widget around it.
    setCursor(Qt::ArrowCursor);
    // A click must not take the keyboard focus from the field the user is typing in.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_hover, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

bool ChatAttachmentRemoveButton::isHovered() const
{
    // This is the state the fade is heading for, while symbolColor() uses the value reached so
    // far, so the two can differ during the animation.
    return m_hover->isOn();
}

QColor ChatAttachmentRemoveButton::symbolColor() const
{
    return design::blend(AppTheme::textTertiary.current(), AppTheme::textPrimary.current(),
                         m_hover->value());
}

QSize ChatAttachmentRemoveButton::sizeHint() const
{
    return QSize(int(chatAttachmentRemoveSymbolSize), int(chatAttachmentRemoveSymbolSize));
}

void ChatAttachmentRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::SymbolIcons::paint(painter, QRectF(rect()), chatAttachmentRemoveSymbolSize, QStringLiteral("xmark"),
                               symbolColor());
}

void ChatAttachmentRemoveButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover->setOn(true);
}

void ChatAttachmentRemoveButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover->setOn(false);
}

} // namespace quorlin::ui::chat
