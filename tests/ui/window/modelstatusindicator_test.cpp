/*
 * Drives the model status badge and its popover through status changes, hovering and window
 * activation. The badge takes its delays from a clock moved by hand, so the hover tests can stop
 * one millisecond short of the limit without real waiting. A status enters through setStatus and
 * settles the badge's size, tooltip and animation, and whether a popover may open or stay open.
 * The popover's texts and percentage are checked on ModelStatusDetail objects built directly,
 * without hovering. The animation test instead relies on the window system to move activation
 * between two windows.
 */
#include "ui/window/status/modelstatusindicator.h"

#include "support/manualdelayedcalls.h"
#include "ui/design/controlsfixture.h"

#include <QAbstractAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

namespace quorlin::ui::window {
namespace {

using search::ModelStatus;
using namespace std::chrono_literals;

class ModelStatusIndicatorTest : public design::test::ControlsFixture {
protected:
    // Replaces the previous host, which deletes its badge too. A reference returned by an earlier
    // call dangles after the next one, so finish with one badge before making another.
    ModelStatusIndicator &make(const ModelStatus &status,
                               const std::optional<QString> &reason = std::nullopt)
    {
        m_host = std::make_unique<QWidget>();
        m_badge = new ModelStatusIndicator(m_clock, m_host.get());
        m_badge->setStatus(status, reason);
        // Has to follow setStatus, because the size hint depends on the status: a progress bar is
        // wider than a dot.
        m_badge->resize(m_badge->sizeHint());
        m_host->resize(200, 100);
        m_host->show();
        return *m_badge;
    }
    // This overload hides the inherited hover, so the base class must be named to reach it.
    void hover(bool inside) { ControlsFixture::hover(*m_badge, inside); }

    // Declared before m_host so that it is destroyed after it: the badge holds on to this clock
    // and must not outlive it.
    test::ManualDelayedCalls m_clock;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host; never delete it here.
    ModelStatusIndicator *m_badge = nullptr;
};

TEST_F(ModelStatusIndicatorTest, PopoverOpensAQuarterSecondAfterTheLastEntry)
{
    ModelStatusIndicator &badge = make(ModelStatus::downloading(0.3));
    hover(true);
    // One millisecond short of the 250 ms delay.
    m_clock.advance(249ms);
    EXPECT_FALSE(badge.showsDetail());
    hover(false); // a pass shorter than the delay opens nothing
    m_clock.advance(1s);
    EXPECT_FALSE(badge.showsDetail());

    // Counting from this entry, the pointer leaves and returns at 200 ms. At 400 ms the popover is
    // still closed, since just 200 ms have passed since the return; at 450 ms the full 250 have
    // passed and it opens.
    hover(true);
    m_clock.advance(200ms);
    hover(false);
    hover(true); // re-entering restarts the wait
    m_clock.advance(200ms);
    EXPECT_FALSE(badge.showsDetail());
    m_clock.advance(50ms);
    ASSERT_TRUE(badge.showsDetail());
    // The earlier, abandoned waits must not linger in the clock either.
    EXPECT_EQ(m_clock.waitingCount(), 0);

    ModelStatusDetail *detail = badge.detail();
    // The popover must not take activation, the mouse or the keyboard from the window the user is
    // working in.
    EXPECT_TRUE(detail->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(detail->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(detail->width(), 260);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    hover(false);
    // Closing has no delay: the clock was not advanced after the pointer left.
    EXPECT_FALSE(badge.showsDetail());
}

TEST_F(ModelStatusIndicatorTest, ReadyShowsOnlyTheTooltip)
{
    ModelStatusIndicator &badge = make(ModelStatus::ready());
    EXPECT_EQ(badge.toolTip(), QStringLiteral("검색 준비됨"));
    hover(true);
    // Stronger than seeing no popover: when ready, hovering does not even start a wait.
    EXPECT_EQ(m_clock.waitingCount(), 0);
    m_clock.advance(1s);
    EXPECT_FALSE(badge.showsDetail());

    for (const ModelStatus &status :
         {ModelStatus::idle(), ModelStatus::loading(), ModelStatus::failed(),
          ModelStatus::downloading(0.5), ModelStatus::refining(0.5)}) {
        // The badge was ready a moment ago, so this also checks that the old tooltip is cleared
        // and not just never set.
        badge.setStatus(status);
        EXPECT_TRUE(badge.toolTip().isEmpty()) << status.displayText().toStdString();
    }
}

TEST_F(ModelStatusIndicatorTest, BecomingReadyClosesTheOpenPopover)
{
    ModelStatusIndicator &badge = make(ModelStatus::downloading(0.2));
    hover(true);
    m_clock.advance(250ms);
    ASSERT_TRUE(badge.showsDetail());
    // While open the popover follows every new status.
    badge.setStatus(ModelStatus::downloading(0.45));
    EXPECT_EQ(badge.detail()->shownPercent(), QStringLiteral("45%"));
    badge.setStatus(ModelStatus::ready());
    EXPECT_FALSE(badge.showsDetail());
}

// A wait that began while loading must not open a popover once the models are ready.
TEST_F(ModelStatusIndicatorTest, PendingOpenIsDroppedWhenTheModelsBecomeReady)
{
    ModelStatusIndicator &badge = make(ModelStatus::loading());
    hover(true);
    m_clock.advance(100ms);
    badge.setStatus(ModelStatus::ready());
    // The wait is cancelled at the status change itself, rather than running out and being
    // ignored.
    EXPECT_EQ(m_clock.waitingCount(), 0);
    m_clock.advance(1s);
    EXPECT_FALSE(badge.showsDetail());
}

TEST_F(ModelStatusIndicatorTest, PercentageIsClampedThenTruncated)
{
    // Clamping comes first: -0.2 gives 0% and 1.7 gives 100%. Then the fraction is dropped: 0.4567
    // is 45.67 percent and shows 45%, and 0.999 shows 99%, so rounding never announces 100% early.
    // NaN needs its own handling, because comparisons with it are false and a plain clamp can let
    // it through.
    const struct {
        double progress;
        const char *text;
    } cases[] = {
        {-0.2, "0%"},   {1.7, "100%"}, {0.4567, "45%"},
        {0.999, "99%"}, {1.0, "100%"}, {std::numeric_limits<double>::quiet_NaN(), "0%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progress);
        ModelStatusDetail detail(ModelStatus::downloading(c.progress), std::nullopt);
        EXPECT_TRUE(detail.showsProgress());
        EXPECT_EQ(detail.shownPercent(), QString::fromLatin1(c.text));
    }
}

TEST_F(ModelStatusIndicatorTest, DetailTextsByStatus)
{
    const QString reason = QStringLiteral("디스크 공간이 부족해요.");
    const struct {
        ModelStatus status;
        std::optional<QString> reason;
        const char *title;
        // Compared as a prefix, which keeps the table short; two full texts are checked after the
        // loop.
        const char *descriptionStart;
        bool progress;
    } cases[] = {
        {ModelStatus::downloading(0.1), {}, "검색 준비 중", "처음 한 번만 받는 거예요.", true},
        {ModelStatus::refining(0.8),
         {},
         "검색 준비됨",
         "뜻으로 찾기와 위키 연결은 켜졌어요.",
         true},
        {ModelStatus::idle(), {}, "검색 준비 중", "검색 모델을 여는 중이에요.", false},
        {ModelStatus::loading(), {}, "검색 준비 중", "검색 모델을 여는 중이에요.", false},
        {ModelStatus::ready(), {}, "검색 준비됨", "메모와 위키를 뜻으로 찾을 수 있어요.", false},
        {ModelStatus::failed(),
         {},
         "검색을 쓸 수 없어요",
         "검색 모델을 받거나 열지 못했어요.",
         false},
        {ModelStatus::failed(), reason, "검색을 쓸 수 없어요", "디스크 공간이 부족해요. 메모",
         false},
    };
    // Idle and loading share their texts. Refining already has the ready title but still shows
    // progress. A failure without a reason uses a general sentence, which a given reason replaces.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        ModelStatusDetail detail(c.status, c.reason);
        EXPECT_EQ(detail.shownTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(detail.shownDescription().startsWith(QString::fromUtf8(c.descriptionStart)))
            << detail.shownDescription().toStdString();
        EXPECT_EQ(detail.showsProgress(), c.progress);
    }
    // The reason is followed by a fixed sentence that brings its own leading space, so the reason
    // should end with its own punctuation.
    EXPECT_EQ(ModelStatusDetail::description(ModelStatus::failed(), reason),
              reason + QStringLiteral(" 메모 저장과 정리는 그대로 돼요."));
    EXPECT_EQ(
        ModelStatusDetail::description(ModelStatus::downloading(0), {}),
        QStringLiteral("처음 한 번만 받는 거예요. 기기 안에서 메모를 찾고 고르는 데 쓰는 모델인데, "
                       "커서 몇 분 걸릴 수 있어요. 받는 동안에도 메모 저장과 정리는 그대로 되고, "
                       "검색은 낱말로 찾아요. 먼저 받는 모델이 끝나면 뜻으로도 찾고 위키 연결이 "
                       "켜져요."));
}

TEST_F(ModelStatusIndicatorTest, FailedWithAnEmptyReasonKeepsTheLeadingSpace)
{
    // An empty QString is still a present reason, unlike nullopt, so the general failure sentence
    // is not used. Nothing precedes the fixed sentence, and its space stays.
    EXPECT_EQ(ModelStatusDetail::description(ModelStatus::failed(), QString()),
              QStringLiteral(" 메모 저장과 정리는 그대로 돼요."));
}

TEST_F(ModelStatusIndicatorTest, BadgeContentByStatus)
{
    // Content plus 6 pixels on each side: the 34 by 4 bar gives 46 by 16, the 7 by 7 dot gives 19
    // by 19.
    const struct {
        ModelStatus status;
        QSize size;
    } cases[] = {
        {ModelStatus::downloading(0.5), {34 + 12, 4 + 12}},
        {ModelStatus::refining(0.5), {34 + 12, 4 + 12}},
        {ModelStatus::ready(), {7 + 12, 7 + 12}},
        {ModelStatus::failed(), {7 + 12, 7 + 12}},
    };
    for (const auto &c : cases) {
        ModelStatusIndicator &badge = make(c.status);
        EXPECT_EQ(badge.sizeHint(), c.size) << c.status.displayText().toStdString();
    }
    ModelStatusIndicator &ready = make(ModelStatus::ready());
    // Pixel (9, 9) is the centre of the 19 by 19 badge, well away from the dot's softened edge.
    EXPECT_TRUE(near(image(ready).pixelColor(9, 9), design::AppTheme::success.toColor()));
    ModelStatusIndicator &failed = make(ModelStatus::failed());
    const QColor red = image(failed).pixelColor(9, 9);
    // The failure colour is checked by range, so a change of shade passes as long as it stays
    // clearly red.
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 100);
    // The bar: filled with the accent up to the clamped progress, the track beyond.
    ModelStatusIndicator &bar = make(ModelStatus::downloading(0.5));
    const QImage drawn = image(bar);
    // The bar runs from x = 6 to 40, and half of 34 puts the end of the fill at 23. So x = 14 lies
    // in the fill and x = 36 in the track; y = 8 is the middle of its height.
    EXPECT_TRUE(near(drawn.pixelColor(6 + 8, 8), design::AppTheme::accent().toColor()));
    EXPECT_FALSE(near(drawn.pixelColor(6 + 30, 8), design::AppTheme::accent().toColor()));
}

// Whether any animation of the badge runs (each one wakes the event loop for every frame).
bool anyAnimationRuns(const QWidget &badge)
{
    // The search covers the badge's QObject descendants, so an animation without a parent inside
    // the badge would go unnoticed.
    const QList<QAbstractAnimation *> animations = badge.findChildren<QAbstractAnimation *>();
    return std::any_of(animations.begin(), animations.end(),
                       [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
}

TEST_F(ModelStatusIndicatorTest, SpinnerTurnsOnlyWhileItsWindowIsActive)
{
    design::AppTheme::setInstantAnimations(false); // the fixture turns them back on
    // A second top-level window is needed to take activation away from the badge's window.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    const auto activate = [](QWidget &window) {
        window.activateWindow();
        // Activation arrives asynchronously from the window system, so each switch is waited for;
        // the ASSERTs stop the test if it does not come.
        return QTest::qWaitForWindowActive(&window);
    };
    for (const ModelStatus &status : {ModelStatus::idle(), ModelStatus::loading()}) {
        SCOPED_TRACE(status.displayText().toStdString());
        ModelStatusIndicator &badge = make(status);
        ASSERT_TRUE(activate(*m_host));
        EXPECT_TRUE(anyAnimationRuns(badge));
        // Another window takes the keyboard: the badge's window sits idle in the background.
        ASSERT_TRUE(activate(elsewhere));
        EXPECT_FALSE(anyAnimationRuns(badge));
        ASSERT_TRUE(activate(*m_host));
        EXPECT_TRUE(anyAnimationRuns(badge));
        // A status that comes while the window is in the background does not start it.
        ModelStatusIndicator &ready = make(ModelStatus::ready());
        // The make() above deleted the first host, so badge is dangling from here on.
        ASSERT_TRUE(activate(elsewhere));
        ready.setStatus(status);
        EXPECT_FALSE(anyAnimationRuns(ready));
        ASSERT_TRUE(activate(*m_host));
        // Activation alone starts the spinner for the status set in the background; setStatus is
        // not called again.
        EXPECT_TRUE(anyAnimationRuns(ready));
    }
}

} // namespace
} // namespace quorlin::ui::window
