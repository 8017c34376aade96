/*
 * Paints a thin usage bar whose used part and colour both follow one fraction fixed at
 * construction.
 */
#include "ui/settings/usagebar.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/settings/accountsettingssection.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::settings {

using design::AppTheme;

UsageBar::UsageBar(double fraction, QWidget *parent) : QWidget(parent), m_fraction(fraction)
{
    setFixedHeight(4);
    // Rounded down, so 0.996 reads as 99% and not as a full 100%.
    setAccessibleName(QString::number(std::floor(fraction * 100)) + QStringLiteral("%"));
}

void UsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 2, AppTheme::subtleFill.current());
    // At least 2 points, so a small share still shows; never past the track.
    const qreal used = std::min<qreal>(std::max(m_fraction * width(), 2.0), width());
    // On a 200-point track, 0.005 gives 1 and is raised to 2, while 1.2 gives 240 and is cut to
    // 200.
    design::fillRoundedRect(painter, QRectF(0, 0, used, height()), 2,
                            AccountSettingsSection::barColor(m_fraction).toColor());
}

} // namespace quorlin::ui::settings
