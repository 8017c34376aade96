/*
 * Draws a folder name as a flat button whose rounded background fades in with the hover value.
 * Clicks come from QAbstractButton; the code here only sets the look and size.
 */
#include "ui/library/pathcrumb.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::library {

using design::AppTheme;

PathCrumb::PathCrumb(const QString &name) : m_hover(new design::HoverTracker(this))
{
    setText(name);
    setToolTip(name + QStringLiteral(" 로 올라가기"));
    setFont(design::designFont(12.5));
    setCursor(Qt::PointingHandCursor);
    design::followTheme(this);
}

QSize PathCrumb::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text is drawn centred, so the extra 8 and 4 leave 4 points at each side and 2 above and
    // below.
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 4};
}

void PathCrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover->value() > 0) {
        QColor fill = AppTheme::hoverFill.current();
        // Multiplying the alpha by the hover value makes the fill fade instead of switching on.
        fill.setAlphaF(fill.alphaF() * m_hover->value());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fill);
    }
    painter.setPen(AppTheme::textSecondary.current());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quorlin::ui::library
