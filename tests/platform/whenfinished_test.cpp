#include "platform/whenfinished.h"

#include "support/eventpolls.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using quorlin::platform::whenFinished;
using quorlin::test::processEventsUntil;

namespace {

// A future that the test finishes by hand, from another thread.
struct HandFuture {
    HandFuture() { promise.reportStarted(); }
    QFuture<int> future() { return promise.future(); }
    void finishWith(int value)
    {
        std::thread([this, value] {
            promise.reportResult(value);
            promise.reportFinished();
        }).join();
    }
    void cancel()
    {
        promise.cancel();
        promise.reportFinished();
    }
    QFutureInterface<int> promise;
};

TEST(WhenFinishedTest, OnlyAResultThatArrivesWhileTheContextLivesIsHandedOverOnItsThread)
{
    const struct {
        const char *name;
        bool cancel, contextGone;
        QList<int> expected;
    } cases[] = {
        {"finished", false, false, {7}},
        {"cancelled", true, false, {}},
        {"context destroyed first", false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        HandFuture hand;
        QList<int> results;
        QList<QThread *> threads;
        whenFinished(hand.future(), context.get(), [&](int value) {
            results.append(value);
            threads.append(QThread::currentThread());
        });
        if (c.contextGone)
            context.reset();
        if (c.cancel)
            hand.cancel();
        else
            hand.finishWith(7);
        // The worker has posted whatever it posts by now.
        QCoreApplication::processEvents();
        EXPECT_EQ(results, c.expected);
        for (QThread *thread : std::as_const(threads))
            EXPECT_EQ(thread, QThread::currentThread());
    }
}

TEST(WhenFinishedTest, AVoidFutureCallsBackWithoutAValue)
{
    QObject context;
    QFutureInterface<void> promise;
    promise.reportStarted();
    bool called = false;
    whenFinished(promise.future(), &context, [&] { called = true; });
    std::thread([&] { promise.reportFinished(); }).join();
    EXPECT_TRUE(processEventsUntil([&] { return called; }));
}

// As QFuture::then does: a future that is already finished is handed over at once on the
// context's thread, a cancelled one never.
TEST(WhenFinishedTest, AFinishedFutureIsHandedOverAtOnce)
{
    QObject context;
    QList<int> results;
    whenFinished(QtFuture::makeReadyFuture(5), &context, [&](int value) { results.append(value); });
    EXPECT_EQ(results, QList<int>{5});

    QFutureInterface<int> cancelled;
    cancelled.reportStarted();
    cancelled.cancel();
    cancelled.reportFinished();
    whenFinished(cancelled.future(), &context, [&](int value) { results.append(value); });
    QCoreApplication::processEvents();
    EXPECT_EQ(results, QList<int>{5});
}

// The owner's pattern that crashed on loaded machines: wait for the work, then go. The worker is
// still handing over the result when the owner is destroyed; nothing may reach the owner.
TEST(WhenFinishedTest, AnOwnerThatWaitsForItsWorkAndThenGoesIsNeverCalledBack)
{
    int calls = 0;
    for (int round = 0; round < 3000; ++round) {
        auto owner = std::make_unique<QObject>();
        QFutureInterface<int> promise;
        promise.reportStarted();
        QFuture<int> future = promise.future();
        whenFinished(future, owner.get(), [&](int) { ++calls; });
        std::thread worker([&] {
            promise.reportResult(round);
            promise.reportFinished();
        });
        future.waitForFinished();
        owner.reset();
        worker.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
