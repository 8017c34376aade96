#include "platform/coalescer.h"

#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using quorlin::platform::Coalescer;
using quorlin::test::ManualDelayedCalls;

namespace {

class CoalescerTest : public ::testing::Test {
protected:
    ManualDelayedCalls clock;
    QObject context;
    QStringList ran;

    std::function<void()> record(const QString &name)
    {
        return [this, name] { ran.append(name + QLatin1Char('@') + QString::number(clock.now().count())); };
    }
};

TEST_F(CoalescerTest, OnlyTheLastRequestOfABurstRunsOneDelayAfterIt)
{
    Coalescer coalescer(150ms, clock);
    coalescer.schedule(&context, record(QStringLiteral("first")));
    clock.advance(100ms);
    coalescer.schedule(&context, record(QStringLiteral("second")));
    clock.advance(149ms);
    EXPECT_TRUE(ran.isEmpty());
    clock.advance(1s);
    EXPECT_EQ(ran, QStringList{QStringLiteral("second@250")});
}

TEST_F(CoalescerTest, CancelDropsThePendingActionAndALaterRequestRunsNormally)
{
    Coalescer coalescer(150ms, clock);
    coalescer.cancel(); // nothing pending: no effect
    coalescer.schedule(&context, record(QStringLiteral("dropped")));
    clock.advance(50ms);
    coalescer.cancel();
    clock.advance(1s);
    EXPECT_TRUE(ran.isEmpty());

    coalescer.schedule(&context, record(QStringLiteral("later")));
    clock.advance(1s);
    coalescer.cancel(); // after the run: no effect
    EXPECT_EQ(ran, QStringList{QStringLiteral("later@1200")});
}

TEST_F(CoalescerTest, APendingActionOutlivesTheCoalescerButNotItsContext)
{
    {
        Coalescer coalescer(150ms, clock);
        coalescer.schedule(&context, record(QStringLiteral("orphaned")));
    }
    clock.advance(50ms);
    EXPECT_TRUE(ran.isEmpty());
    clock.advance(100ms);
    EXPECT_EQ(ran, QStringList{QStringLiteral("orphaned@150")});

    auto shortLived = std::make_unique<QObject>();
    Coalescer coalescer(150ms, clock);
    coalescer.schedule(shortLived.get(), record(QStringLiteral("gone")));
    shortLived.reset();
    clock.advance(1s);
    EXPECT_EQ(ran.size(), 1);
    EXPECT_EQ(clock.waitingCount(), 0);
}

TEST_F(CoalescerTest, AnActionMayScheduleAgainOnItsOwnCoalescer)
{
    Coalescer coalescer(100ms, clock);
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        if (runs < 3)
            coalescer.schedule(&context, again);
    };
    coalescer.schedule(&context, again);
    clock.advance(1s);
    EXPECT_EQ(runs, 3);
}

TEST(CoalescerTimerTest, RunsOnTheQtTimersOnce)
{
    QObject context;
    Coalescer coalescer(20ms);
    int first = 0;
    int second = 0;
    coalescer.schedule(&context, [&] { ++first; });
    coalescer.schedule(&context, [&] { ++second; });
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return second == 1; }));
    // Qt runs due timers in the order of their deadlines: a call scheduled one delay after the
    // second ran falls due after any run the first or a repeat of the second would have had.
    bool fenced = false;
    quorlin::platform::DelayedCalls::system().callLater(coalescer.delay(), &context, [&] { fenced = true; });
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return fenced; }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

} // namespace
