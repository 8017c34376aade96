#include "platform/terminationsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace quorlin::platform {
namespace {

// Each signal arrives as one received() on the event loop, instead of ending the process.
TEST(TerminationSignalsTest, SigintAndSigtermArriveOnTheEventLoop)
{
    TerminationSignals signals;
    ASSERT_TRUE(signals.isInstalled());
    QSignalSpy spy(&signals, &TerminationSignals::received);
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGINT);
    EXPECT_EQ(spy.count(), 0) << "delivered only by the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 2; }, 30000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
}

// A second instance would steal the first one's socket pair; it stays uninstalled instead, and
// once the first is gone a new one installs again.
TEST(TerminationSignalsTest, OnlyOneInstanceAtATime)
{
    auto first = std::make_unique<TerminationSignals>();
    ASSERT_TRUE(first->isInstalled());
    TerminationSignals second;
    EXPECT_FALSE(second.isInstalled());
    first.reset();
    TerminationSignals third;
    EXPECT_TRUE(third.isInstalled());
    QSignalSpy spy(&third, &TerminationSignals::received);
    ::kill(::getpid(), SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, 30000));
}

} // namespace
} // namespace quorlin::platform
