/*
 * Paints a fixed-size tile in two layers, a faint accent square with the sparkles symbol over it,
 * reading the colours and the scheme on each paint so that nothing stored can go stale.
 */
#include "ui/chat/answertile.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/paintshapes.h"
#include "ui/design/symbolicons.h"
#include "ui/design/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::chat {

using design::AppTheme;

AnswerTile::AnswerTile(QWidget *parent) : QWidget(parent)
{
    setFixedSize(20, 20);
    design::followTheme(this);
}

void AnswerTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = AppTheme::accent().toColor();
    const bool dark = design::Appearance::shared().scheme() == design::ColorScheme::dark;
    // Only this copy of the accent turns translucent; the symbol below fetches its own.
    fill.setAlphaF(dark ? 0.14 : 0.09);
    design::fillRoundedRect(painter, QRectF(rect()), 6, fill);
    design::SymbolIcons::paint(painter, QRectF(rect()), 12, QStringLiteral("sparkles"), AppTheme::accent().toColor());
}

} // namespace quorlin::ui::chat
