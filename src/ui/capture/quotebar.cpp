/*
 * Paints a two-pixel-wide strip in the theme's accent outline colour, asked for afresh at each
 * paint and never stored.
 */
#include "ui/capture/quotebar.h"

#include "ui/design/apptheme.h"
#include "ui/design/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::captureui {

QuoteBar::QuoteBar()
{
    setFixedWidth(2);
    design::followTheme(this);
}

void QuoteBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), design::AppTheme::accentOutline().current());
}

} // namespace quorlin::ui::captureui
