#include "ui/settings/usagebar.h"

#include "ui/design/apptheme.h"
#include "ui/settings/accountsettingssection.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::settings {

using design::AppTheme;

UsageBar::UsageBar(double fraction, QWidget *parent) : QWidget(parent), m_fraction(fraction)
{
    setFixedHeight(4);
    setAccessibleName(QString::number(std::floor(fraction * 100)) + QStringLiteral("%"));
}

void UsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::subtleFill.current());
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    // At least 2 points, so a small share still shows; never past the track.
    const qreal used = std::min<qreal>(std::max(m_fraction * width(), 2.0), width());
    painter.setBrush(AccountSettingsSection::barColor(m_fraction).toColor());
    painter.drawRoundedRect(QRectF(0, 0, used, height()), 2, 2);
}

} // namespace quorlin::ui::settings
