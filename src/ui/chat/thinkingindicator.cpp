/*
 * Paints three dots and works out the bright one from the clock's time alone. No step counter is
 * kept here, so a late or extra repaint still shows the dot that belongs to that moment.
 */
#include "ui/chat/thinkingindicator.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::chat {

const QString ThinkingIndicator::accessibleLabel = QStringLiteral("답변 생성 중");

ThinkingIndicator::ThinkingIndicator(Clock clock, platform::DelayedCalls *calls, QWidget *parent)
    : ClockPhasedWidget(period, std::move(clock), calls, parent)
{
    setFixedSize(sizeHint());
    setAccessibleName(accessibleLabel);
    design::followTheme(this);
}

int ThinkingIndicator::brightDotAt(const QDateTime &t)
{
    // In C++ the remainder of a negative number is negative: phase -1 gives -1, which becomes dot
    // 2, so the dots keep their order below phase zero as well.
    const qint64 phase = phaseAt(t, period) % 3;
    return int(phase < 0 ? phase + 3 : phase);
}

QSize ThinkingIndicator::sizeHint() const
{
    // 3 * 7 + 2 * 5 makes 31 by 7, with no gap after the last dot.
    return {3 * dotSide + 2 * dotSpacing, dotSide};
}

void ThinkingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int bright = brightDot();
    const int top = (height() - dotSide) / 2;
    for (int dot = 0; dot < 3; ++dot) {
        QColor colour = design::AppTheme::textTertiary.current();
        colour.setAlphaF(colour.alphaF() * (dot == bright ? 1.0 : 0.3));
        design::fillEllipse(painter, QRectF(dot * (dotSide + dotSpacing), top, dotSide, dotSide), colour);
    }
}

} // namespace quorlin::ui::chat
