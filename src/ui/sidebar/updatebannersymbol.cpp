#include "ui/sidebar/updatebannersymbol.h"

#include "ui/design/apptheme.h"
#include "ui/design/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

void UpdateBannerSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::SymbolIcons::paint(painter, QRectF(0, 1, 14, 14), 12,
                               QStringLiteral("arrow.down.circle.fill"), design::AppTheme::accent().toColor());
}

} // namespace quorlin::ui::sidebar
