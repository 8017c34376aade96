// Draws the first run's seven steps, the signed-in ready step and the tour's last step in both
// schemes, for looking at by eye. The pictures are written only when QUORLIN_SHOTS_DIR names a
// folder; the test checks that each one is laid out cleanly.
#include "onboardingfixture.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quorlin::ui::onboarding {
namespace {

using OnboardingScreenshotsTest = test::OnboardingFixture;

QImage shot(QWidget &widget)
{
    // The scroll area settles its bars once the page's wrapped heights are known: layout
    // requests it posts to itself, each pass perhaps posting the next.
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    // The card on the dimmed window it sits on.
    QImage picture(widget.size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    picture.fill(design::Appearance::palette(design::Appearance::shared().scheme()).color(QPalette::Window));
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 71));
    widget.render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return picture;
}

TEST_F(OnboardingScreenshotsTest, EveryStepAndTheTourEndInBothSchemes)
{
    m_probe.granted.remove(capture::Permission::screenRecording);
    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        if (m_auth->state().isSignedIn())
            m_auth->signOut();

        platform::Settings::remove(QString::fromLatin1(OnboardingFlow::stepKey));
        auto view = card(OnboardingMode::firstRun);
        for (const OnboardingStep step : stepsFor(OnboardingMode::firstRun)) {
            if (step != OnboardingStep::welcome)
                view->flow().goNext();
            ASSERT_EQ(view->flow().currentStep(), step);
            settle();
            quorlin::test::checkAndSaveShot(*view, shot(*view), QStringLiteral("onboarding-") + rawValue(step), scheme);
        }
        view.reset();

        // Signed in, returning after a sign-out: ready only, "시작하기" enabled.
        signIn();
        view = card(OnboardingMode::firstRun, true);
        settle();
        quorlin::test::checkAndSaveShot(*view, shot(*view), QStringLiteral("onboarding-ready-signed-in"), scheme);
        view.reset();

        auto tour = card(OnboardingMode::tour);
        for (int i = 0; i < 4; ++i)
            tour->flow().goNext();
        settle();
        quorlin::test::checkAndSaveShot(*tour, shot(*tour), QStringLiteral("onboarding-tour-data"), scheme);
    }
}

} // namespace
} // namespace quorlin::ui::onboarding
