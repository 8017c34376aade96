/*
 * Turns the clock into a whole-number phase and keeps one pending call that repaints the widget
 * when the phase next changes. Showing the widget starts the chain, each tick schedules the next
 * while it is visible, and hiding cancels the pending one.
 */
#include "ui/chat/clockphasedwidget.h"

#include <QTimeZone>

#include <cmath>

namespace quorlin::ui::chat {

namespace {

const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

} // namespace

ClockPhasedWidget::ClockPhasedWidget(double periodSeconds, Clock clock, platform::DelayedCalls *calls,
                                     QWidget *parent)
    : QWidget(parent), m_period(periodSeconds), m_clock(std::move(clock)),
      m_calls(calls ? calls : &platform::DelayedCalls::system())
{
}

qint64 ClockPhasedWidget::phaseAt(const QDateTime &t, double periodSeconds)
{
    const double seconds = double(referenceDate.msecsTo(t)) / 1000.0;
    // Floor rather than a plain cast, which rounds towards zero: with a period of 0.5, -0.2 s
    // gives phase -1, not a second phase 0.
    return qint64(std::floor(seconds / periodSeconds));
}

QDateTime ClockPhasedWidget::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void ClockPhasedWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleTick();
}

void ClockPhasedWidget::hideEvent(QHideEvent *event)
{
    if (m_tick)
        m_tick->cancel();
    m_tick.reset();
    QWidget::hideEvent(event);
}

void ClockPhasedWidget::scheduleTick()
{
    if (m_tick)
        m_tick->cancel();
    // Until the next boundary, so the change lands on it rather than drifting a period late.
    const double seconds = double(referenceDate.msecsTo(now())) / 1000.0;
    // With a period of 0.5 at 10.2 s: floor(20.4) + 1 = 21, the boundary is 10.5 and 0.3 s remain.
    const double untilNext = (std::floor(seconds / m_period) + 1) * m_period - seconds;
    const auto delay = std::chrono::milliseconds(qMax<qint64>(1, qint64(std::ceil(untilNext * 1000.0))));
    m_tick = m_calls->callLater(delay, this, [this] {
        update();
        if (isVisible())
            scheduleTick();
    });
}

} // namespace quorlin::ui::chat
