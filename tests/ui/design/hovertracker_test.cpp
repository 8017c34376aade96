/*
 * Checks how a hover tracker turns a widget's pointer events into a look that is on or off. Each
 * case brings the pointer in, does one thing to the widget, compares the state and then sends the
 * pointer out. Two facts are followed separately: isInside() says where the pointer is, while
 * isOn() and value() say whether the look shows, so a disabled widget can have the pointer inside
 * and no look.
 */
#include "ui/design/behaviour/hovertracker.h"

#include "controlsfixture.h"
#include "support/casenames.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::ui::design {
namespace {

// One tracker setup, one step taken while hovered, and the state expected right after that step,
// before the pointer leaves.
struct HoverStepCase {
    const char *name;
    HoverTracker::Options options;
    // What happens after the pointer came in, and whether the look is on afterwards.
    enum class Then { nothing, disable, disableThenEnable, hide } then;
    bool onAfter;
    bool insideAfter;
    friend void PrintTo(const HoverStepCase &c, std::ostream *out) { *out << c.name; }
};

class HoverTrackerTest : public test::ControlsFixture,
                         public ::testing::WithParamInterface<HoverStepCase> {};

TEST_P(HoverTrackerTest, LookFollowsThePointer)
{
    const HoverStepCase &c = GetParam();
    auto widget = std::make_unique<QWidget>();
    widget->resize(40, 20);
    auto *tracker = new HoverTracker(widget.get(), c.options);
    QSignalSpy inside(tracker, &HoverTracker::insideChanged);
    widget->show();
    EXPECT_TRUE(widget->testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(tracker->isOn());

    hover(*widget, true);
    EXPECT_TRUE(tracker->isOn());
    EXPECT_TRUE(tracker->isInside());
    // Fade::quick also reaches its end value at once, because ProgramLook turned on instant
    // animations; without that, value() could still be on its way.
    EXPECT_EQ(tracker->value(), 1.0) << "instant animations";
    ASSERT_EQ(inside.count(), 1);
    EXPECT_TRUE(inside.at(0).at(0).toBool());

    using Then = HoverStepCase::Then;
    switch (c.then) {
    case Then::nothing:
        break;
    case Then::disable:
        widget->setEnabled(false);
        break;
    case Then::disableThenEnable:
        // Both changes happen under a resting pointer with no second enter event, so the look can
        // only return from the remembered inside state.
        widget->setEnabled(false);
        widget->setEnabled(true);
        break;
    case Then::hide:
        widget->hide();
        break;
    }
    EXPECT_EQ(tracker->isOn(), c.onAfter);
    EXPECT_EQ(tracker->value(), c.onAfter ? 1.0 : 0.0);
    // With followsEnabled, disabling ends the look but not the pointer's presence, whereas
    // endsOnHide ends both.
    EXPECT_EQ(tracker->isInside(), c.insideAfter);

    hover(*widget, false);
    EXPECT_FALSE(tracker->isOn());
    EXPECT_FALSE(tracker->isInside());
    EXPECT_EQ(tracker->value(), 0.0);
    // Only the last signal is read, since with endsOnHide the pointer already counted as outside
    // before this leave event.
    EXPECT_FALSE(inside.last().at(0).toBool());
}

using Fade = HoverTracker::Fade;
using Then = HoverStepCase::Then;

INSTANTIATE_TEST_SUITE_P(
    Cases, HoverTrackerTest,
    ::testing::Values(
        HoverStepCase{"instantLook", {.fade = Fade::none}, Then::nothing, true, true},
        HoverStepCase{"fadedLook", {.fade = Fade::quick}, Then::nothing, true, true},
        HoverStepCase{"disablingKeepsAPlainLook", {.fade = Fade::none}, Then::disable, true, true},
        HoverStepCase{"disablingDropsAnEnabledOnlyLook",
                      {.fade = Fade::quick, .followsEnabled = true}, Then::disable, false, true},
        HoverStepCase{"instantDisablingDropsAnEnabledOnlyLook",
                      {.fade = Fade::none, .followsEnabled = true}, Then::disable, false, true},
        HoverStepCase{"enablingUnderThePointerBringsItBack",
                      {.fade = Fade::quick, .followsEnabled = true}, Then::disableThenEnable, true,
                      true},
        HoverStepCase{"hidingKeepsTheLookByDefault", {.fade = Fade::quick}, Then::hide, true, true},
        HoverStepCase{"hidingEndsTheHoverWhenAsked", {.fade = Fade::quick, .endsOnHide = true},
                      Then::hide, false, false}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::design
