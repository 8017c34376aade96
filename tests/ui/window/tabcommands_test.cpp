#include "ui/window/tabcommands.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace quorlin::ui::window {
namespace {

// Two windows' commands on the real event bus, recording what each carried out.
struct Recorder {
    bool key = false;
    QStringList done;

    TabCommands::Actions actions()
    {
        TabCommands::Actions made;
        made.isKeyWindow = [this] { return key; };
        made.newTab = [this] { done.append(QStringLiteral("new")); };
        made.cycle = [this](qint64 delta) { done.append(QStringLiteral("cycle %1").arg(delta)); };
        made.goBack = [this] { done.append(QStringLiteral("back")); };
        made.goForward = [this] { done.append(QStringLiteral("forward")); };
        return made;
    }
};

TEST(TabCommands, OnlyTheKeyWindowActsAndABadDeltaCountsAsOne)
{
    Recorder first;
    Recorder second;
    second.key = true;
    TabCommands firstCommands(first.actions());
    TabCommands secondCommands(second.actions());
    auto &bus = platform::EventBus::instance();
    bus.post(events::goBack);
    bus.post(events::goForward);
    bus.post(events::newTab);
    bus.post(events::cycleTab, {{events::keys::delta, -1}});
    bus.post(events::cycleTab);
    bus.post(events::cycleTab, {{events::keys::delta, QStringLiteral("-1")}});
    bus.post(events::closeTab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.done.isEmpty());
    EXPECT_EQ(second.done, (QStringList{"back", "forward", "new", "cycle -1", "cycle 1",
                                        "cycle 1"}));

    // Covered (no longer key): nothing in any window.
    second.key = false;
    bus.post(events::newTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(second.done.size(), 6);
    EXPECT_TRUE(first.done.isEmpty());
}

} // namespace
} // namespace quorlin::ui::window
