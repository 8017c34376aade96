/*
 * Draws a switch whose checked state lives in QAbstractButton and whose knob follows the separate
 * progress value m_slide. A toggled signal sets the progress target, each progress change asks for
 * a repaint, and paintEvent() derives track colour and knob place from that one value, so they
 * stay in step.
 */
#include "ui/design/controls/quorlintoggle.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

QuorlinToggle::QuorlinToggle(bool isOn, QWidget *parent)
    : QAbstractButton(parent), m_slide(new FadeProgress(this))
{
    setCheckable(true);
    setChecked(isOn);
    // The initial state is set before toggled is connected, so it starts no slide; the reset puts
    // the knob straight at its end.
    m_slide->reset(isOn);
    setFixedSize(trackSize);
    setCursor(Qt::PointingHandCursor);
    // Clicks and setChecked from outside both end up here, so both slide the knob.
    connect(this, &QAbstractButton::toggled, m_slide, &FadeProgress::setOn);
    connect(m_slide, &FadeProgress::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

qreal QuorlinToggle::knobPosition() const
{
    return m_slide->value();
}

void QuorlinToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal t = m_slide->value();
    const QRectF track(0, 0, trackSize.width(), trackSize.height());
    fillCapsule(painter, track,
                blend(AppTheme::toggleTrack.current(), AppTheme::accent().toColor(), t));

    // What remains after the knob and an inset at both ends, so t = 0 and t = 1 leave equal
    // margins left and right.
    const qreal travel = track.width() - 2 * knobInset - knobDiameter;
    const QRectF knob(knobInset + t * travel, (track.height() - knobDiameter) / 2, knobDiameter,
                      knobDiameter);
    // The knob's soft shadow: its blur radius drawn as a few fading rings below the knob.
    const AppTheme::Shadow &shadow = AppTheme::knobShadow;
    const int rings = 3;
    for (int ring = rings; ring >= 1; --ring) {
        // Drawn from the widest in, each with a third of the opacity, so the overlap is densest
        // near the knob. A radius of 3 widens the rings by 3, 2 and 1 in total, half on each side.
        const qreal grow = shadow.radius * ring / rings;
        QColor color = shadow.color.toColor();
        color.setAlphaF(float(shadow.color.opacity / rings));
        fillEllipse(painter,
                    knob.translated(shadow.x, shadow.y)
                        .adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                    color);
    }
    // Drawn last, to cover the middle of the shadow.
    fillEllipse(painter, knob, Qt::white);
}

} // namespace quorlin::ui::design
