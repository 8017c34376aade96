#include "platform/serialstore.h"

#include "platform/guithreadcheck.h"
#include "support/eventpolls.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

using quorlin::platform::GuiThreadCheck;
using quorlin::platform::SerialStore;
using quorlin::test::processEventsUntil;

namespace {

// What ran on the worker, in order; written there, read once the worker is idle.
struct WorkLog {
    void add(const QString &name)
    {
        QMutexLocker lock(&mutex);
        names.append(name);
    }
    QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return names;
    }
    QMutex mutex;
    QStringList names;
};

// An owner as the screen models are: the store is a member, its dones use the owner.
struct Owner {
    Owner() : store([this] { ++settled; }) {}
    QStringList handedBack;
    QList<QThread *> threads;
    int settled = 0;
    SerialStore store;
};

enum class End { eventsRun, closeDraining, closeCancelling, closeDetaching, ownerGone };

TEST(SerialStoreTest, RunsInOrderAndHandsBackOnlyWhatTheOwnerStillWants)
{
    const struct {
        const char *name;
        End end;
        QStringList worked, handedBack;
    } cases[] = {
        {"left open, the event loop runs", End::eventsRun, {"w1", "r1", "w2", "w3"}, {"w1", "r1", "w2", "w3"}},
        // The follow-up w3, given by w2's done while draining, is taken and handed back too.
        {"closed draining", End::closeDraining, {"w1", "r1", "w2", "w3"}, {"w1", "r1", "w2", "w3"}},
        // The read queued behind w1 is skipped; the write w2 still runs; nothing comes back.
        {"closed cancelling", End::closeCancelling, {"w1", "w2"}, {}},
        {"owner destroyed", End::ownerGone, {"w1", "w2"}, {}},
        // As cancelling, but close returns while w1 still runs; the worker ends it and w2 alone.
        {"closed detaching", End::closeDetaching, {"w1", "w2"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<Owner>();
        Owner *self = owner.get();
        WorkLog log;
        const bool held = c.end == End::closeCancelling || c.end == End::ownerGone;
        const bool detached = c.end == End::closeDetaching;
        std::atomic<bool> letGo = false;
        // w1 is still running when the store is cancelled: it waits for that (a detached one for
        // the test, which lets it go only once close has returned).
        self->store.run(
            [&log, &letGo, store = &self->store, held, detached] {
                while (held && !store->isCancelled())
                    std::this_thread::yield();
                while (detached && !letGo.load())
                    std::this_thread::yield();
                log.add(QStringLiteral("w1"));
                return QStringLiteral("w1");
            },
            [self](const QString &result) {
                self->handedBack.append(result);
                self->threads.append(QThread::currentThread());
            });
        self->store.read(
            [&log] {
                log.add(QStringLiteral("r1"));
                return 1;
            },
            [self](int) { self->handedBack.append(QStringLiteral("r1")); });
        self->store.run([&log] { log.add(QStringLiteral("w2")); },
                        [self, &log] {
                            self->handedBack.append(QStringLiteral("w2"));
                            self->store.run([&log] { log.add(QStringLiteral("w3")); },
                                            [self] { self->handedBack.append(QStringLiteral("w3")); });
                        });
        EXPECT_TRUE(self->store.isWorking());
        switch (c.end) {
        case End::eventsRun:
            ASSERT_TRUE(processEventsUntil([self] { return !self->store.isWorking(); }));
            EXPECT_EQ(self->settled, 1);
            break;
        case End::closeDraining:
            self->store.close(SerialStore::Close::drain);
            EXPECT_FALSE(self->store.isWorking());
            break;
        case End::closeCancelling:
            self->store.close(SerialStore::Close::cancel);
            break;
        case End::closeDetaching:
            self->store.close(SerialStore::Close::detach);
            EXPECT_TRUE(log.taken().isEmpty()) << "close waited for the work";
            letGo = true;
            SerialStore::waitForDetached();
            break;
        case End::ownerGone:
            owner.reset();
            break;
        }
        // Whatever the worker posted has arrived by now.
        QCoreApplication::processEvents();
        EXPECT_EQ(log.taken(), c.worked);
        if (owner) {
            EXPECT_EQ(owner->handedBack, c.handedBack);
            for (QThread *thread : std::as_const(owner->threads))
                EXPECT_EQ(thread, QThread::currentThread());
            EXPECT_TRUE(owner->store.isClosed() || c.end == End::eventsRun);
        }
    }
}

TEST(SerialStoreTest, WorkGivenAfterCloseOrThatThrowsHandsNothingBackAndLeavesTheRestRunning)
{
    Owner owner;
    QStringList handedBack;
    owner.store.run([]() -> int { throw std::runtime_error("disk gone"); },
                    [&](int) { handedBack.append(QStringLiteral("thrown")); });
    owner.store.run([] { return 2; }, [&](int value) { handedBack.append(QString::number(value)); });
    ASSERT_TRUE(processEventsUntil([&] { return !owner.store.isWorking(); }));
    EXPECT_EQ(handedBack, QStringList{QStringLiteral("2")});
    EXPECT_EQ(owner.settled, 1);

    owner.store.close(SerialStore::Close::drain);
    bool ran = false;
    owner.store.run([&] { ran = true; }, [] {});
    owner.store.waitForDone();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(owner.store.isWorking());
}

// Armed, the GUI thread's check ends the program on every way the GUI thread can wait for a
// store's worker, naming the wait and its caller, whether or not work is under way: a drain or a
// cancel waits for work that may wait on another program's lock. A detaching close, another
// thread's wait, an allowed wait and a disarmed check go on.
TEST(SerialStoreTest, TheArmedGuiThreadCheckStopsEveryWaitOfTheGuiThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto armed = [](const auto &call) {
        GuiThreadCheck::arm();
        call();
    };
    const struct {
        const char *name;
        std::function<void()> wait;
        const char *fatal;
    } waits[] = {
        {"drain", [] { SerialStore().close(SerialStore::Close::drain); }, "waited on a store .*SerialStore::close \\(drain\\) from .*TestBody"},
        {"cancel", [] { SerialStore().close(SerialStore::Close::cancel); }, "SerialStore::close \\(cancel\\)"},
        {"a store nobody closed", [] { SerialStore(); }, "SerialStore::close \\(cancel\\) from .*~SerialStore"},
        {"wait for its work", [] { SerialStore().waitForDone(); }, "SerialStore::waitForDone"},
        {"wait for detached stores", [] { SerialStore::waitForDetached(); }, "SerialStore::waitForDetached"},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(w.name);
        EXPECT_DEATH(armed(w.wait), w.fatal);
    }

    GuiThreadCheck::arm();
    {
        SerialStore store;
        std::atomic<bool> ran = false;
        store.run([&ran] { ran = true; }, [] {});
        store.close(SerialStore::Close::detach);
        std::thread beside([] { SerialStore::waitForDetached(); });
        beside.join();
        EXPECT_TRUE(ran);
    }
    {
        const GuiThreadCheck::Allowance quitting;
        SerialStore store;
        store.run([] {}, [] {});
        store.close(SerialStore::Close::drain);
        SerialStore::waitForDetached();
    }
    GuiThreadCheck::disarm();
    SerialStore().close(SerialStore::Close::cancel);
}

} // namespace
