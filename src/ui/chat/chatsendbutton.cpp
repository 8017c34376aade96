/*
 * Draws the send button by hand. The colour is looked up in fillColor() on every paint rather than
 * stored, so a theme, accent or enabled change needs only a repaint, which the constructor's
 * connections and changeEvent() request.
 */
#include "ui/chat/chatsendbutton.h"

#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolicons.h"

#include <QEvent>
#include <QPainter>

namespace quorlin::ui::chat {

using design::AppTheme;

ChatSendButton::ChatSendButton(QWidget *parent) : QAbstractButton(parent)
{
    setAccessibleName(QStringLiteral("보내기"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(diameter, diameter);
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            qOverload<>(&QWidget::update));
}

// The delegated constructor does all the shared setup; the radius can be set after it because
// painting waits for the event loop.
ChatSendButton::ChatSendButton(qreal cornerRadius, QWidget *parent) : ChatSendButton(parent)
{
    m_cornerRadius = cornerRadius;
}

QColor ChatSendButton::fillColor() const
{
    return isEnabled() ? AppTheme::accent().toColor() : AppTheme::textTertiary.current();
}

void ChatSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only a negative radius selects the circle; 0 already takes the rounded-rectangle branch.
    if (m_cornerRadius < 0)
        design::fillEllipse(painter, QRectF(rect()), fillColor());
    else
        design::fillRoundedRect(painter, QRectF(rect()), m_cornerRadius, fillColor());
    design::SymbolIcons::paint(painter, QRectF(rect()), 12, QStringLiteral("arrow.up"),
                               Qt::white);
}

void ChatSendButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace quorlin::ui::chat
