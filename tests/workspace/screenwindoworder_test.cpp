/*
 * Checks that the list of screen windows runs from the latest activated to the earliest, first by
 * itself and then as the list a workspace uses to rank its window ids. The test owns the fake
 * windows through shared pointers and compares raw ones, so it can let a window go and see what
 * the list does.
 */
#include "windowfixtures.h"
#include "workspace/screenwindoworder.h"
#include "workspace/windowid.h"
#include "workspace/workspace.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

TEST(ScreenWindowOrderTest, MostRecentlyActivatedComesFirst)
{
    auto a = std::make_shared<test::FakeScreenWindow>();
    auto b = std::make_shared<test::FakeScreenWindow>();
    auto c = std::make_shared<test::FakeScreenWindow>();
    ScreenWindowOrder order;
    order.activated(a);
    order.activated(b);
    order.activated(c);
    // A null activation must neither add an entry nor move one: three remain, with c in front.
    order.activated(nullptr);
    EXPECT_EQ(order.frontToBack(), (QList<const ScreenWindow *>{c.get(), b.get(), a.get()}));

    order.activated(a); // again: to the front, listed once
    EXPECT_EQ(order.frontToBack(), (QList<const ScreenWindow *>{a.get(), c.get(), b.get()}));

    order.closed(c.get());
    // Closing a window that is no longer listed must leave the others alone.
    order.closed(c.get());
    EXPECT_EQ(order.frontToBack(), (QList<const ScreenWindow *>{a.get(), b.get()}));

    // No closed() call comes before this, so the list must notice by itself that the window is
    // gone, and must not keep it alive.
    b.reset(); // its owner let it go
    EXPECT_EQ(order.frontToBack(), QList<const ScreenWindow *>{a.get()});
}

// The order as the workspace's list: the window activated last is the front-most.
TEST(ScreenWindowOrderTest, RanksTheWorkspacesWindows)
{
    QTemporaryDir notes;
    Workspace workspace(notes.path());
    const WindowId torn = WindowId::create();
    workspace.adoptWindow(
        std::make_unique<WindowTabs>(test::groupOf({test::chatTab("A")}), notes.path()), torn);
    auto mainScreen = std::make_shared<test::FakeScreenWindow>();
    auto tornScreen = std::make_shared<test::FakeScreenWindow>();
    workspace.setScreenWindow(WindowId::main(), mainScreen);
    workspace.setScreenWindow(torn, tornScreen);
    ScreenWindowOrder order;
    // Set once: the second ranking below shows that later activations reach the workspace without
    // handing over the list again.
    workspace.setScreenWindowList([&order] { return order.frontToBack(); });

    order.activated(mainScreen);
    order.activated(tornScreen);
    EXPECT_EQ(workspace.windowOrder(), (QList<WindowId>{torn, WindowId::main()}));
    order.activated(mainScreen);
    EXPECT_EQ(workspace.windowOrder(), (QList<WindowId>{WindowId::main(), torn}));
}

} // namespace
} // namespace quorlin::workspace
