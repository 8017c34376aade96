/*
 * Paints a rounded accent highlight over its whole rectangle, then the centred message on top of
 * it.
 */
#include "ui/capture/composerdropoverlay.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::captureui {

using design::AppTheme;

ComposerDropOverlay::ComposerDropOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("dropOverlay"));
    design::followTheme(this);
}

void ComposerDropOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The 2 px pen reaches 1 px to either side of the path, so this inset keeps the outline inside
    // the widget: at width 200 the path runs from 1 to 199 and the stroke from 0 to 200.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    painter.fillPath(shape, AppTheme::accentSoftFill().current());
    painter.setPen(QPen(AppTheme::accentOutline().current(), 2));
    painter.drawPath(shape);
    painter.setPen(AppTheme::accent().toColor());
    painter.setFont(design::designFont(13.5, AppTheme::emphasisWeight));
    painter.drawText(rect(), Qt::AlignCenter, text);
}

} // namespace quorlin::ui::captureui
