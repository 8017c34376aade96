#include "ui/settings/shortcutgroupbox.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::settings {

void ShortcutGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 10, design::AppTheme::chipFill.current());
}

} // namespace quorlin::ui::settings
