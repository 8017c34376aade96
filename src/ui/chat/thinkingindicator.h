#pragma once

#include "ui/chat/clockphasedwidget.h"

namespace quorlin::ui::chat {

// Three 7-point dots, 5 apart, in the tertiary text colour, shown while an answer has no text
// yet: one is fully opaque and the others at 0.3, the bright one stepping right every 0.4 s and
// wrapping. Its accessible name is "답변 생성 중".
//
// Threads: GUI thread only.
class ThinkingIndicator : public ClockPhasedWidget {
    Q_OBJECT

public:
    static constexpr double period = 0.4;
    static constexpr int dotSide = 7;
    static constexpr int dotSpacing = 5;
    static const QString accessibleLabel; // "답변 생성 중"

    explicit ThinkingIndicator(Clock clock = {}, platform::DelayedCalls *calls = nullptr, QWidget *parent = nullptr);

    // The bright dot, 0 to 2 from the left.
    static int brightDotAt(const QDateTime &t);
    int brightDot() const { return brightDotAt(now()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::chat
