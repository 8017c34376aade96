/*
 * Moves one number between 0 and 1. The animation's ticks and the instant jumps both end in
 * setValue(), the one place that stores the number and emits changed().
 */
#include "ui/design/behaviour/fadeprogress.h"

namespace quorlin::ui::design {

FadeProgress::FadeProgress(QObject *parent, AppTheme::Animation animation)
    : QObject(parent), m_spec(animation)
{
    m_animation.setEasingCurve(m_spec.easingCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setValue(value.toReal()); });
}

void FadeProgress::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // Without this stop, a fade still running would overwrite the instant jump below on its next
    // tick.
    m_animation.stop();
    const int duration = AppTheme::durationMs(m_spec);
    if (duration <= 0) {
        setValue(on ? 1 : 0);
        return;
    }
    // Start from where the fade stands, so reversing midway does not jump.
    m_animation.setDuration(duration);
    // Turned off at 0.4, the value runs from 0.4 to 0 over the full duration.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(on ? 1.0 : 0.0);
    m_animation.start();
}

void FadeProgress::reset(bool on)
{
    m_animation.stop();
    // Set before setValue(), whose signal may lead a slot to read isOn().
    m_on = on;
    setValue(on ? 1 : 0);
}

void FadeProgress::setValue(qreal value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

} // namespace quorlin::ui::design
