#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace quorlin::ui::design {

class FadeProgress;

// The on/off switch of the settings rows: a 38 × 22 capsule (accent when on, toggle track when
// off) with an 18-point white knob, 2 points from the end of its side. A checkable button: a
// click anywhere on the track flips the checked state, and the knob slides (and the track
// colour cross-fades) with the quick animation whether the change came from a click or from
// setChecked. Accessibility reports the checked state.
//
// Threads: GUI thread only.
class QuorlinToggle : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize trackSize{38, 22};
    static constexpr qreal knobDiameter = 18;
    static constexpr qreal knobInset = 2;

    explicit QuorlinToggle(bool isOn = false, QWidget *parent = nullptr);

    // Where the knob stands: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const;

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FadeProgress *m_slide = nullptr;
};

} // namespace quorlin::ui::design
