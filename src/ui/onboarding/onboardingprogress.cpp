/*
 * Paints the progress bar of the onboarding card as a row of equal capsules. setSteps() stores the
 * numbers and asks for a repaint; paintEvent() works out the capsule width from the widget's
 * current width, so a resize needs no bookkeeping.
 */
#include "ui/onboarding/onboardingprogress.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::onboarding {

using design::AppTheme;

OnboardingProgress::OnboardingProgress(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(capsuleHeight);
    design::followTheme(this);
}

// filledThrough is an index counted from 0 and includes its own capsule: 2 of 7 fills three.
void OnboardingProgress::setSteps(qsizetype count, qsizetype filledThrough)
{
    m_count = count;
    m_filledThrough = filledThrough;
    update();
}

void OnboardingProgress::paintEvent(QPaintEvent *)
{
    if (m_count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Seven capsules have six gaps, so a width of 444 gives (444 - 24) / 7 = 60 each. The early
    // return above keeps a count of 0 from dividing here.
    const qreal width = (qreal(this->width()) - spacing * qreal(m_count - 1)) / qreal(m_count);
    for (qsizetype i = 0; i < m_count; ++i) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(qreal(i) * (width + spacing), 0, width, capsuleHeight),
                               capsuleHeight / 2.0, capsuleHeight / 2.0);
        painter.fillPath(capsule, i < filledCount() ? AppTheme::accent().toColor()
                                                    : AppTheme::subtleFill.current());
    }
}

} // namespace quorlin::ui::onboarding
