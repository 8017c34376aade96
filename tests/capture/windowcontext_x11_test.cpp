/*
 * Checks which application and title are reported for the spot under the pointer, using real X11
 * windows and root properties set by the test. currentWindowContext() takes no arguments: it
 * depends on the stacking list, the pointer position and the active window, so each case sets
 * these up before the call.
 */
#include "capture/windowchoice.h"

#include "support/x11testclient.h"

#include <QCoreApplication>
#include <QCursor>
#include <QRasterWindow>
#include <QTest>

#include <gtest/gtest.h>

using quorlin::capture::currentWindowContext;
using quorlin::capture::WindowContext;
using quorlin::test::X11TestClient;

namespace {

// Returns a set optional, so {} stays free to mean an absent property in the window descriptions.
// The source strings are UTF-8.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

class WindowContextTest : public ::testing::Test {
protected:
    X11TestClient client;
};

} // namespace

// The root properties are set by the test itself: Xvfb runs no window manager.
TEST_F(WindowContextTest, NamesTheTopmostCandidateUnderThePointer)
{
    const quint32 bottom = client.createWindow(
        {QRect(0, 0, 600, 400), text("아래 문서"), {}, text("Writer"), {}, true});
    // The first title field is left unset, so the case that expects "Old Title" shows the fallback
    // to the second one.
    const quint32 legacy = client.createWindow(
        {QRect(0, 0, 600, 400), {}, text("Old Title"), text("Xterm"), {}, true});
    const quint32 ownPid = client.createWindow(
        {QRect(0, 0, 600, 400), text("Ours"), {}, text("Quorlin"),
         quint32(QCoreApplication::applicationPid()), true});
    const quint32 untitled =
        client.createWindow({QRect(0, 0, 600, 400), {}, {}, text("Panel"), {}, true});
    const quint32 unmapped =
        client.createWindow({QRect(0, 0, 600, 400), text("Hidden"), {}, text("Ghost"), {}, false});
    const quint32 elsewhere = client.createWindow(
        {QRect(700, 500, 100, 100), text("Far"), {}, text("Far"), {}, true});
    // This window appears in none of the stacking lists, so "Browser" can only come from the
    // active window property. The pointer at (650, 450) misses both the 600 by 400 window and the
    // one that starts at (700, 500).
    const quint32 active = client.createWindow(
        {QRect(900, 600, 50, 50), text("Active"), {}, text("Browser"), {}, true});
    client.setActiveWindow(active);

    struct Case {
        const char *name;
        QList<quint32> bottomFirst; // empty: the property is removed
        QPoint pointer;
        WindowContext expected;
    } cases[] = {
        {"topmost titled window", {bottom, elsewhere}, {10, 10}, {text("Writer"), text("아래 문서")}},
        {"own, untitled and unmapped windows are passed over",
         {bottom, unmapped, untitled, ownPid}, {10, 10}, {text("Writer"), text("아래 문서")}},
        {"the list is read top first", {bottom, legacy}, {10, 10}, {text("Xterm"), text("Old Title")}},
        {"pointer over no candidate: the active window's class alone",
         {bottom, elsewhere}, {650, 450}, {text("Browser"), std::nullopt}},
        {"no client list: the active window's class alone",
         {}, {10, 10}, {text("Browser"), std::nullopt}},
    };
    for (const Case &c : cases) {
        // Root properties stay on the server between cases, so an empty list has to remove the
        // earlier one.
        if (c.bottomFirst.isEmpty())
            client.removeRootProperty("_NET_CLIENT_LIST_STACKING");
        else
            client.setClientListStacking(c.bottomFirst);
        QCursor::setPos(c.pointer);
        EXPECT_EQ(currentWindowContext(), c.expected) << c.name;
    }
}

TEST_F(WindowContextTest, NoCandidateAndNoActiveWindowGivesNeither)
{
    // Both sources are removed, since either could still be set from an earlier test.
    client.removeRootProperty("_NET_ACTIVE_WINDOW");
    client.removeRootProperty("_NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(currentWindowContext(), WindowContext{});
}

TEST_F(WindowContextTest, PassesOverTheProgramsOwnWindowById)
{
    const quint32 below = client.createWindow(
        {QRect(0, 0, 400, 300), text("Below"), {}, text("Writer"), {}, true});
    QRasterWindow own;
    own.setTitle(QStringLiteral("Quorlin"));
    own.setGeometry(QRect(0, 0, 400, 300));
    own.show();
    // The window has to be on screen first; otherwise it could be skipped for not being viewable
    // instead of for its id.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    // Last in the list means topmost, so our own window covers the other one at (20, 20).
    client.setClientListStacking({below, quint32(own.winId())});
    QCursor::setPos(QPoint(20, 20));
    EXPECT_EQ(currentWindowContext(), (WindowContext{text("Writer"), text("Below")}));
}
