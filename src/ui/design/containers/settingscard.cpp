/*
 * Supplies an empty, gapless column for rows and paints the card behind them, reading the hairline
 * colour in each paint event so that a scheme change needs only a repaint.
 */
#include "ui/design/containers/settingscard.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::design {

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent)
{
    // Becomes the widget's layout(), which is the way to it for adding rows, as no member keeps
    // it.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(rect()), radius, AppTheme::hairline.current());
}

} // namespace quorlin::ui::design
