/*
 * Connects two TabCommands to the one shared AppCommands instance and checks that a request raised
 * there runs the actions of the key window alone. Each window's callbacks write to its own
 * Recorder, and the two lists are compared after the event loop has run.
 */
#include "ui/window/tabs/tabcommands.h"

#include "platform/appcommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace quorlin::ui::window {
namespace {

// Two windows' commands on the real tab commands of AppCommands, recording what each carried out.
struct Recorder {
    bool key = false;
    QStringList done;

    TabCommands::Actions actions()
    {
        TabCommands::Actions made;
        // Reads key at each call, so a test can change it after TabCommands is built; the captured
        // this means the Recorder must outlive those commands.
        made.isKeyWindow = [this] { return key; };
        made.newTab = [this] { done.append(QStringLiteral("new")); };
        made.cycle = [this](qint64 delta) { done.append(QStringLiteral("cycle %1").arg(delta)); };
        made.goBack = [this] { done.append(QStringLiteral("back")); };
        made.goForward = [this] { done.append(QStringLiteral("forward")); };
        return made;
    }
};

TEST(TabCommands, OnlyTheKeyWindowActs)
{
    Recorder first;
    Recorder second;
    second.key = true;
    TabCommands firstCommands(first.actions());
    TabCommands secondCommands(second.actions());
    auto &requests = platform::AppCommands::instance();
    requests.goBack();
    requests.goForward();
    requests.newTab();
    requests.cycleTab(-1);
    requests.cycleTab(1);
    // Recorder sets no callback for closing, so six requests leave five entries.
    requests.closeTab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.done.isEmpty());
    EXPECT_EQ(second.done, (QStringList{"back", "forward", "new", "cycle -1", "cycle 1"}));

    // Covered (no longer key): nothing in any window.
    second.key = false;
    requests.newTab();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.done.size(), 5);
    EXPECT_TRUE(first.done.isEmpty());
}

} // namespace
} // namespace quorlin::ui::window
