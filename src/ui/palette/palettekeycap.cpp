/*
 * A text label inside a thin rounded outline: the constructor sets font, margins and text colour,
 * and each paint draws the outline before the text.
 */
#include "ui/palette/palettekeycap.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::palette {

using design::AppTheme;

PaletteKeycap::PaletteKeycap(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setFont(design::designFont(11, AppTheme::labelWeight));
    setContentsMargins(6, 2, 6, 2);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, AppTheme::textTertiary.current());
    setPalette(colours);
}

void PaletteKeycap::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QLabel opens its own, as a widget takes one
        // painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // The half-pixel inset centres the 1-wide pen on whole pixels: a width of 40 runs from 0.5
        // to 39.5.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(QPen(AppTheme::border.current(), 1));
        painter.drawPath(outline);
    }
    QLabel::paintEvent(event);
}

} // namespace quorlin::ui::palette
