/*
 * Checks how the store saves sessions: a scheduled save waits for a quiet 0.4 s, a flush writes
 * without that delay, an unusable file is moved aside first, and a failed write leaves the old
 * file as it was. Time comes from a clock the tests move by hand, while the writes run apart from
 * the caller. A test therefore advances the clock or flushes, calls waitForWrites(), and only then
 * looks at the file.
 */
#include "workspace/sessionstore.h"

#include "sessionfixtures.h"
#include "support/eventpolls.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;
using quorlin::test::LogCapture;
using quorlin::test::ManualDelayedCalls;
using quorlin::workspace::readSessionFile;
using quorlin::workspace::SessionSnapshot;
using quorlin::workspace::SessionStore;

namespace {

// Holds the folder and the clock, which outlive the stores made inside the tests. Each test makes
// its own store, so that it can first put a file in the store's place.
class SessionStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(SessionStore::fileName); }

    QByteArray fileBytes(const QString &file) const
    {
        // A file that cannot be opened reads as empty, just like one that has no bytes.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Session files set aside beside the store's file.
    QStringList setAside() const
    {
        // QDir::Files passes over pipes, which is why the test that uses a pipe lists with
        // QDir::System instead.
        return QDir(m_dir.path())
            .entryList({SessionStore::fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
    }

    // The snapshot with n windows' worth of drafts, to tell states apart.
    static SessionSnapshot state(int n)
    {
        // The example session with one more draft under the key "n" whose text is the number:
        // state(1) and state(2) differ in that text alone.
        SessionSnapshot snapshot = quorlin::test::exampleSession();
        snapshot.drafts.insert(QStringLiteral("n"), {QString::number(n), {}, false});
        return snapshot;
    }

    QTemporaryDir m_dir;
    ManualDelayedCalls m_clock;
};

TEST_F(SessionStoreTest, ABurstOfChangesIsWrittenOnceWithTheStateAfterItsLastChange)
{
    SessionStore store(path(), m_clock);
    int builds = 0;
    int current = 0;
    for (int i = 1; i <= 10; ++i) {
        current = i;
        // The callback reads current when it runs, not when it is scheduled. A save built too
        // early would hold an earlier number than 10.
        store.schedule([&] {
            ++builds;
            return state(current);
        });
        m_clock.advance(30ms); // ten changes within 0.3 s
    }
    // The first change is at 0 ms and the tenth at 270 ms, and the loop ends at 300 ms. This
    // reaches 669 ms, which is 399 ms after the tenth, so nothing may be written yet.
    m_clock.advance(369ms);
    store.waitForWrites();
    EXPECT_FALSE(QFile::exists(path()));
    m_clock.advance(1ms); // 0.4 s after the tenth
    // Looked at before waiting for the write: the snapshot is built while the clock advances, and
    // once for all ten changes.
    EXPECT_EQ(builds, 1);
    store.waitForWrites();
    EXPECT_EQ(readSessionFile(path()), state(10));
    // Any delay left over from the first nine changes would run out here and build again.
    m_clock.advance(10s);
    EXPECT_EQ(builds, 1);
}

TEST_F(SessionStoreTest, FlushCancelsThePendingSaveAndWritesAtOnce)
{
    SessionStore store(path(), m_clock);
    int builds = 0;
    store.schedule([&] {
        ++builds;
        return state(1);
    });
    // Well short of 0.4 s, so the save is still pending when the flush comes.
    m_clock.advance(100ms);
    store.flush(state(2));
    store.waitForWrites();
    EXPECT_EQ(readSessionFile(path()), state(2));
    m_clock.advance(10s);
    store.waitForWrites();
    // The cancelled save never even built its snapshot, so state(1) cannot overwrite state(2)
    // later.
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(readSessionFile(path()), state(2));
}

TEST_F(SessionStoreTest, AnUnusableFileIsSetAsideBeforeTheFirstWrite)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{ broken"},
        {"undecodable", R"({"version": 1, "windows": [], "drafts": null})"},
        {"another version", R"({"version": 2, "windows": [], "drafts": {}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(SessionStore::fileName);
        writeFile(file, c.bytes);
        // A new folder and store for each case: the old file is dealt with before a store's first
        // write, and a file set aside by an earlier case would spoil the count of one.
        SessionStore store(file, m_clock);
        LogCapture log;
        store.flush(state(1));
        store.waitForWrites();

        const QStringList aside = QDir(dir.path()).entryList(
            {SessionStore::fileName + QStringLiteral(".unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^session\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                        .match(aside.first())
                        .hasMatch());
        // The old bytes survive unchanged under the new name.
        EXPECT_EQ(fileBytes(dir.filePath(aside.first())), c.bytes);
        EXPECT_EQ(readSessionFile(file), state(1));
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("[Quorlin] ")));
    }
}

TEST_F(SessionStoreTest, AUsableOrMissingFileIsSimplyReplaced)
{
    SessionStore fresh(path(), m_clock);
    LogCapture log;
    fresh.flush(state(1));
    fresh.waitForWrites();
    // A second store, because the first one has its first write behind it. This one finds a file
    // it did not write, has to see that it is usable, and replaces it without a copy or a log
    // line.
    SessionStore next(path(), m_clock);
    next.flush(state(2));
    next.waitForWrites();
    EXPECT_EQ(readSessionFile(path()), state(2));
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(SessionStoreTest, AFailedWriteKeepsTheOldFileAndSaysWhyOnce)
{
    SessionStore store(path(), m_clock);
    store.flush(state(1));
    store.waitForWrites();
    const QByteArray before = fileBytes(path());

    SessionSnapshot broken = state(2);
    // A NaN in the frame makes encoding fail, so there are no bytes to write.
    broken.windows[0].frame = QRectF(std::nan(""), 0, 10, 10);
    {
        // The block ends this capture before the next one starts, so each failure is counted by
        // itself.
        LogCapture log;
        store.flush(broken);
        store.waitForWrites();
        EXPECT_EQ(fileBytes(path()), before);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[Quorlin] ")));
    }

    // A plain file where the support folder should be.
    const QString blocker = m_dir.filePath(QStringLiteral("support"));
    writeFile(blocker, "not a folder");
    // No folder can be made where a plain file stands, so this write fails whatever rights the
    // test runs with.
    SessionStore blocked(QDir(blocker).filePath(SessionStore::fileName), m_clock);
    LogCapture log;
    blocked.flush(state(3));
    blocked.waitForWrites();
    EXPECT_EQ(fileBytes(blocker), QByteArray("not a folder"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[Quorlin] ")));
}

// The write syncs the file to the disk, which a busy disk can make last long: the caller (the GUI
// thread) never waits for it. A pipe at the file's place holds the write until something writes
// into the pipe; a helper does so once the flush has returned, or, should the flush wait for the
// write, after its patience runs out.
TEST_F(SessionStoreTest, AWriteUnderWayDoesNotHoldTheCaller)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    SessionStore store(path(), m_clock);
    LogCapture log;
    std::mutex mutex;
    std::condition_variable returnedChanged;
    bool returned = false;
    bool heldTheCaller = false;
    // Started before the flush: if the flush did block on the pipe, this thread would still free
    // it, and the test would fail instead of hanging.
    std::thread feeder([&] {
        {
            std::unique_lock lock(mutex);
            // wait_for gives the predicate's last value, so false means that patience ran out with
            // the flush still not back. The predicate also covers a flush that returns before this
            // wait begins.
            heldTheCaller = !returnedChanged.wait_for(lock, quorlin::test::patience, [&] { return returned; });
        }
        QFile pipe(path());
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write("{ broken");
    });
    store.flush(state(1));
    {
        // Without the lock the change could fall between the feeder's check and its sleep, and the
        // feeder would miss the wake-up and sleep on until its patience ran out.
        const std::lock_guard lock(mutex);
        returned = true;
    }
    returnedChanged.notify_all();
    // heldTheCaller is a plain bool written by the feeder, so it may be read only after the join.
    feeder.join();
    EXPECT_FALSE(heldTheCaller);

    store.waitForWrites();
    EXPECT_EQ(readSessionFile(path()), state(1));
    // The pipe is set aside as any unusable file is.
    EXPECT_EQ(QDir(m_dir.path())
                  .entryList({SessionStore::fileName + QStringLiteral(".unreadable-*")}, QDir::System)
                  .size(),
              1);
}

TEST_F(SessionStoreTest, ClosingDropsTheWritesNotStarted)
{
    SessionStore store(path(), m_clock);
    // The flush on the next line already cancels this save, so state(1) must not turn up in the
    // file.
    store.schedule([] { return state(1); });
    store.flush(state(2));
    store.close();
    // Asked for after the close, so it must have no effect, even with the clock moved far ahead.
    store.flush(state(3));
    m_clock.advance(10s);
    store.waitForWrites();
    // The flush before the close may have run already; nothing asked after it did.
    const std::optional<SessionSnapshot> written = readSessionFile(path());
    // Both outcomes are right, depending on whether the write of state(2) had started when close()
    // was called.
    EXPECT_TRUE(!written || *written == state(2));
}

} // namespace
