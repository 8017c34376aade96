// What the main window shows at its default 1400 × 900 is shown whole: every step of the
// first-run card without an inner scroll, and the active tab of a narrow pane inside its strip.
#include "windowfixture.h"

#include "platform/settings.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingstep.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/tabs/tabbar.h"
#include "workspace/windowtabs.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using design::Appearance;
using design::AppearanceMode;

// Measures laid-out widgets in a real main window and saves pictures of some of them. defaultSized
// makes and shows the window, and settle runs the pending events so that geometry is up to date
// when it is read; the tests settle again after each change, before they measure. The appearance
// is shared by the whole process, so both tests finish on light.
class DefaultSizeFitTest : public windowtest::WindowFixture {
protected:
    std::unique_ptr<MainWindow> defaultSized()
    {
        auto window = std::make_unique<MainWindow>(setup());
        window->resize(1400, 900);
        window->show();
        settle();
        return window;
    }
    static void settle()
    {
        // Handling one event can post another, as when a parent's new layout resizes its children,
        // so a single round could leave work behind.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(DefaultSizeFitTest, EveryFirstRunStepFitsTheCardWithoutScrolling)
{
    // Only the session is stored here, where the other test calls signIn(): the window must still
    // show its gate card.
    m_keychain.storeSession();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        Appearance::shared().apply(mode);
        // Each card starts at the first step.
        platform::Settings::setValue(QStringLiteral("onboardingStepID"), QStringLiteral("welcome"));
        auto window = defaultSized();
        onboarding::OnboardingView *card = window->gateCard();
        ASSERT_TRUE(card);
        ASSERT_EQ(card->flow().currentStep(), onboarding::OnboardingStep::welcome);
        // Seven steps, counted from welcome. goNext comes last in the pass, so each step is
        // measured under the name it was traced with.
        for (int step = 0; step < 7; ++step) {
            const QString name = onboarding::rawValue(card->flow().currentStep());
            SCOPED_TRACE(name.toStdString());
            settle();
            if (QScrollArea *scroll = card->pageScroll()) {
                // A maximum of 0 means the content is no taller than the viewport. A step without
                // a scroll area skips these two checks.
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            }
            EXPECT_TRUE(window->gateLayer()->rect().contains(card->geometry()));
            EXPECT_TRUE(quorlin::test::isLaidOutCleanly(*card));
            if (name == u"memo" || name == u"data")
                quorlin::test::saveShot(window->grab().toImage(), QStringLiteral("onboarding-") + name, scheme);
            card->flow().goNext();
        }
    }
    Appearance::shared().apply(AppearanceMode::light);
}

TEST_F(DefaultSizeFitTest, ANewTabInANarrowPaneIsShownWhole)
{
    signIn();
    auto window = defaultSized();
    workspace::WindowTabs &tabs = *window->state().windowTabs;
    const workspace::PaneId left = tabs.activePane();
    workspace::AppTab right(workspace::AppRoute::convos());
    ASSERT_TRUE(tabs.split(left, workspace::SplitEdge::trailing, workspace::TabGroup({right}, right.id)));
    // New tabs are meant for the left pane, so it is made the active one again whatever the split
    // left active.
    tabs.focus(left);
    settle();
    PaneView *pane = window->paneTree()->paneView(left);
    ASSERT_TRUE(pane);
    // Ctrl+Shift+N in the left pane, again and again: each new tab is active and shown whole.
    for (int opened = 1; opened <= 5; ++opened) {
        SCOPED_TRACE(opened);
        window->routeOpener().openNewMemoTab();
        settle();
        TabBar *bar = pane->findChild<TabBar *>();
        ASSERT_TRUE(bar);
        TabBarItem *active = nullptr;
        for (TabBarItem *item : bar->items())
            if (item->isActive())
                active = item;
        ASSERT_TRUE(active);
        EXPECT_EQ(active, bar->items().last());
        QWidget *viewport = bar->strip()->viewport();
        // The tab's place in viewport coordinates, which shows scrolling: a tab at x = 300 and 160
        // wide ends at 460 and fails in a viewport 400 wide, and one scrolled off to the left has
        // a negative x.
        const QRect shown(active->mapTo(viewport, QPoint(0, 0)), active->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "tab at " << shown.x() << "+" << shown.width() << " in " << viewport->width();
        // Nor does the pinned new-tab button lie over it.
        for (QWidget *button : bar->findChildren<QWidget *>(QStringLiteral("pinnedNewTab"))) {
            if (button->isVisible()) {
                // Both rectangles are mapped to the bar, since the button and the tab may have
                // different parents.
                const QRect pinned(button->mapTo(bar, QPoint(0, 0)), button->size());
                EXPECT_FALSE(pinned.intersects(QRect(active->mapTo(bar, QPoint(0, 0)), active->size())));
            }
        }
    }
    // Light comes last, so the shared appearance is left on it.
    for (const AppearanceMode mode : {AppearanceMode::dark, AppearanceMode::light}) {
        Appearance::shared().apply(mode);
        settle();
        quorlin::test::saveShot(window->grab().toImage(), QStringLiteral("narrow-pane-new-tab"),
                                mode == AppearanceMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
}

} // namespace
} // namespace quorlin::ui::window
