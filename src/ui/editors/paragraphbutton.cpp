/*
 * Draws a button as a rounded, framed box holding its text and a down chevron, and derives its
 * size hints from the same measurements. The row is 8 of padding, the text, a gap of 4, a chevron
 * 10 wide and 8 of padding. paintEvent() and contentWidth() each spell this out, so they must
 * change together.
 */
#include "ui/editors/paragraphbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/symbolicons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::editors {

using design::AppTheme;

ParagraphButton::ParagraphButton(QWidget *parent) : QAbstractButton(parent)
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("문단 모양"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ParagraphButton::sizeHint() const
{
    return QSize(std::max(76, contentWidth()), 24);
}

QSize ParagraphButton::minimumSizeHint() const
{
    return QSize(contentWidth(), 24);
}

QFont ParagraphButton::labelFont()
{
    return design::designFont(12.5, AppTheme::buttonWeight);
}

void ParagraphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, AppTheme::subtleFill.current());
    painter.strokePath(shape, QPen(AppTheme::border.current(), 1));
    painter.setFont(labelFont());
    painter.setPen(AppTheme::textPrimary.current());
    const QFontMetricsF metrics(labelFont());
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(8, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    design::SymbolIcons::paint(painter, QRectF(8 + textWidth + 4, 0, 10, height()), 10,
                               QStringLiteral("chevron.down"), AppTheme::textPrimary.current());
}

int ParagraphButton::contentWidth() const
{
    const QFontMetricsF metrics(labelFont());
    // A text 30.4 wide gives 60.4, rounded up to 61.
    return int(std::ceil(8 + metrics.horizontalAdvance(text()) + 4 + 10 + 8));
}

} // namespace quorlin::ui::editors
