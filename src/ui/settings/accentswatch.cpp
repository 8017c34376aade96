/*
 * Paints a round colour button with an optional ring; setRinged() changes only the paint, and the
 * size hint already has room for the ring, so showing it moves no neighbour.
 */
#include "ui/settings/accentswatch.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/settings/appearancesettingssection.h"

#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

AccentSwatch::AccentSwatch(const AccentPreset &preset, QWidget *parent)
    : QAbstractButton(parent), m_hex(preset.hex)
{
    setToolTip(AppearanceSettingsSection::presetHelp(preset.name));
    setAccessibleName(preset.name);
    setCursor(Qt::PointingHandCursor);
    design::followTheme(this);
}

void AccentSwatch::setRinged(bool ringed)
{
    if (m_ringed == ringed)
        return;
    m_ringed = ringed;
    update();
}

QSize AccentSwatch::sizeHint() const
{
    // 18 + 2 * (3 + 2) = 28 per side, with or without the ring.
    const int side = int(std::ceil(diameter + 2 * (ringGap + ringWidth)));
    return {side, side};
}

void AccentSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    // fromRgb() ignores the alpha bits, so a plain RGB number paints opaque.
    design::fillCircle(painter, centre, diameter / 2, QColor::fromRgb(QRgb(m_hex)));
    if (m_ringed) {
        QColor ring = AppTheme::textPrimary.current();
        ring.setAlphaF(0.9f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, ringWidth));
        // Radius 9 + 3 = 12; the pen is centred on that path.
        const qreal radius = diameter / 2 + ringGap;
        painter.drawEllipse(centre, radius, radius);
    }
}

} // namespace quorlin::ui::settings
