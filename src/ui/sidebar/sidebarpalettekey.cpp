/*
 * Paints a small key captioned Ctrl+K whose fixed size comes from the same font that paintEvent
 * later draws with; no mouse handling is added, so presses go through QAbstractButton.
 */
#include "ui/sidebar/sidebarpalettekey.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarPaletteKey::SidebarPaletteKey(QWidget *parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("Ctrl+K"));
    setToolTip(QStringLiteral("모든 것에서 찾기 (Ctrl+K)"));
    setAccessibleName(QStringLiteral("모든 것에서 찾기 (Ctrl+K)"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    const QFontMetrics metrics(design::designFont(fontSize, QFont::DemiBold));
    // The width leaves about 5 pixels on either side of the centred caption: one that measures 40
    // gives a key of 51 by 20.
    setFixedSize(metrics.horizontalAdvance(text()) + 10 + 1, 20);
}

void SidebarPaletteKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::surface.current();
    // Scales the theme colour's own alpha instead of replacing it, so 0.5 becomes 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(design::designFont(fontSize, QFont::DemiBold));
    painter.setPen(AppTheme::textTertiary.current());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quorlin::ui::sidebar
