#pragma once

#include "ui/design/theme/apptheme.h"

#include <QObject>
#include <QVariantAnimation>

namespace quorlin::ui::design {

// A 0…1 value that moves towards 1 while a flag is on and towards 0 while it is off, over the
// given animation (0 s while instant animations are on). Widgets use it for hover fills and
// selection fades, and repaint on changed().
//
// Threads: GUI thread only.
class FadeProgress : public QObject {
    Q_OBJECT

public:
    explicit FadeProgress(QObject *parent,
                          AppTheme::Animation animation = AppTheme::quickAnimation);

    bool isOn() const { return m_on; }
    qreal value() const { return m_value; }
    // Whether the value is still moving; a fade at its end runs nothing.
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Starts moving towards the flag's end; nothing happens when the flag is unchanged.
    void setOn(bool on);
    // Jumps to the flag's end without animating.
    void reset(bool on);

Q_SIGNALS:
    void changed();

private:
    void setValue(qreal value);

    AppTheme::Animation m_spec;
    QVariantAnimation m_animation;
    bool m_on = false;
    qreal m_value = 0;
};

} // namespace quorlin::ui::design
