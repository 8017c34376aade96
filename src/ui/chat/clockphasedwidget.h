#pragma once

#include "platform/delayedcalls.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorlin::ui::chat {

// A widget whose look is a pure function of the clock: the phase is the whole number of periods
// since 1 January 2001, 00:00:00 UTC, so every such widget on screen changes in step however late
// it appeared. While shown it repaints itself at each period boundary, and nothing else.
//
// Threads: GUI thread only.
class ClockPhasedWidget : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // clock empty: the system clock; calls null: Qt's timers.
    ClockPhasedWidget(double periodSeconds, Clock clock, platform::DelayedCalls *calls, QWidget *parent = nullptr);

    // Whole periods from the reference date to t (negative before it).
    static qint64 phaseAt(const QDateTime &t, double periodSeconds);
    qint64 phase() const { return phaseAt(now(), m_period); }

protected:
    QDateTime now() const;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleTick();

    double m_period;
    Clock m_clock;
    platform::DelayedCalls *m_calls;
    std::shared_ptr<platform::DelayedCalls::Call> m_tick;
};

} // namespace quorlin::ui::chat
