#include "platform/networkmonitor.h"

#include <QCoreApplication>
#include <QList>

#include <gtest/gtest.h>

namespace quorlin::platform {
namespace {

TEST(NetworkMonitor, ReportsTheCurrentStateOnceWhenStartedAndIgnoresASecondStart)
{
    struct Case {
        const char *name;
        std::unique_ptr<NetworkMonitor> monitor;
        std::optional<bool> online; // none: whatever the machine is
    };
    Case cases[] = {
        {"without backend", NetworkMonitor::createAlwaysOnline(), true},
        {"system", NetworkMonitor::createSystem(), std::nullopt},
    };
    for (Case &c : cases) {
        QList<bool> reports;
        c.monitor->start([&](bool online) { reports.append(online); });
        c.monitor->start([&](bool online) { reports.append(online); });
        ASSERT_EQ(reports.size(), 1) << c.name;
        if (c.online) {
            EXPECT_EQ(reports.first(), *c.online) << c.name;
        }
        c.monitor.reset(); // no report after the monitor is gone, queued ones included
        QCoreApplication::processEvents();
        EXPECT_EQ(reports.size(), 1) << c.name;
    }
}

} // namespace
} // namespace quorlin::platform
