#include "ui/settings/groupchevron.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::settings {

GroupChevron::GroupChevron(QWidget *parent) : QWidget(parent)
{
    setFixedSize(12, 12);
    design::followTheme(this);
}

void GroupChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    if (turned)
        painter.rotate(90);
    design::SymbolIcons::paint(painter, QRectF(-6, -6, 12, 12), 10, QStringLiteral("chevron.right"),
                               design::AppTheme::textTertiary.current());
}

} // namespace quorlin::ui::settings
