/*
 * Paints the floating label in a see-through window that is larger than the label by the room its
 * shadow needs. The constructor fixes the window's size from the first width; setLabel only stores
 * new values and asks for a repaint, and paintEvent centres whatever width is stored.
 */
#include "ui/window/tabs/tabghostpanel.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/window/tabs/tabghost.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::window {

using design::AppTheme;

TabGhostPanel::TabGhostPanel(const QString &title, int width)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(0.95);
    setFixedSize(width + 2 * TabGhost::room, TabGhost::height + 2 * TabGhost::room);
    setLabel(title, width);
}

void TabGhostPanel::setLabel(const QString &title, int width)
{
    m_title = title;
    m_width = width;
    setAccessibleName(title);
    update();
}

void TabGhostPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred from the current window width because setLabel does not resize: a 120 wide label in
    // a window made for 180 starts at (224 - 120) / 2 = 52.
    const QRectF label((width() - m_width) / 2.0, TabGhost::room, m_width, TabGhost::height);
    // Shadow: black at 22 %, about 10 of blur, 3 downwards, drawn as widening faint rings.
    for (int ring = 10; ring >= 1; --ring) {
        // Each ring adds an alpha of int(5.61) = 5. All ten overlap next to the label and only the
        // widest reaches 10 out, so the shadow fades outwards. With the shift of 3 it extends 13
        // below the label, inside the room of 22.
        design::fillRoundedRect(painter, label.translated(0, 3).adjusted(-ring, -ring, ring, ring),
                                8 + ring, QColor(0, 0, 0, int(0.22 * 255 / 10.0)));
    }
    QPainterPath shape;
    shape.addRoundedRect(label, 8, 8);
    painter.fillPath(shape, AppTheme::surface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point inwards keeps the 1 wide stroke within the label's edge, and the radius shrinks
    // from 8 to 7.5 to match.
    painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    const QFont font = design::designFont(13, AppTheme::emphasisWeight);
    painter.setFont(font);
    painter.setPen(AppTheme::textPrimary.current());
    const QRectF text = label.adjusted(12, 0, -12, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_title, Qt::ElideRight, int(text.width())));
}

} // namespace quorlin::ui::window
