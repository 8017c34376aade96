#pragma once

#include "ui/chat/clockphasedwidget.h"

namespace quorlin::ui::chat {

// The blinking bar after an answer's text while it streams: 2 by 16 points in the accent, on
// for 0.525 s and off for 0.525 s, in step with every other cursor. Hidden from accessibility.
//
// Threads: GUI thread only.
class StreamingCursor : public ClockPhasedWidget {
    Q_OBJECT

public:
    static constexpr double period = 0.525;
    static constexpr QSize barSize{2, 16};

    explicit StreamingCursor(Clock clock = {}, platform::DelayedCalls *calls = nullptr, QWidget *parent = nullptr);

    // Shown in even phases.
    static bool isOnAt(const QDateTime &t) { return phaseAt(t, period) % 2 == 0; }
    bool isOn() const { return isOnAt(now()); }

    QSize sizeHint() const override { return barSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::chat
