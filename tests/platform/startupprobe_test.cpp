#include "platform/startupprobe.h"

#include "support/eventpolls.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace quorlin::platform {
namespace {

using namespace std::chrono_literals;

// The probe's file, named by QUORLIN_STARTUP_PROBE for the test's length only.
class StartupProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QUORLIN_STARTUP_PROBE", m_dir.filePath(QStringLiteral("probe.txt")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("QUORLIN_STARTUP_PROBE"); }

    // The file's lines, each split into its stage and its number.
    QList<std::pair<QByteArray, qint64>> lines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("probe.txt")));
        QList<std::pair<QByteArray, qint64>> found;
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> parts = line.split(' ');
            EXPECT_EQ(parts.size(), 2) << line.constData();
            bool number = false;
            found.append({parts.value(0), parts.value(1).toLongLong(&number)});
            EXPECT_TRUE(number) << line.constData();
        }
        return found;
    }

    QTemporaryDir m_dir;
};

// A stage is one line, its name and the time; the stall watch notes each longer lateness of its
// timer as a stall line, then its end once.
TEST_F(StartupProbeTest, StagesAndTheStallWatchWriteTheirLines)
{
    markStartupStage("launched");
    watchEventLoopStalls(300ms);
    const auto ended = [this] {
        const auto found = lines();
        return std::any_of(found.begin(), found.end(), [](const auto &line) { return line.first == "stall-end"; });
    };
    ASSERT_TRUE(test::processEventsUntil(ended));
    EXPECT_TRUE(test::drainPostedEvents());
    const auto written = lines();

    ASSERT_GE(written.size(), 3);
    EXPECT_EQ(written.first().first, "launched");
    EXPECT_GT(written.first().second, 0);
    EXPECT_EQ(written.last().first, "stall-end");
    EXPECT_GT(written.last().second, written.first().second);
    qint64 longest = -1;
    for (qsizetype i = 1; i + 1 < written.size(); ++i) {
        EXPECT_EQ(written.at(i).first, "stall");
        EXPECT_GT(written.at(i).second, longest); // each a new longest
        longest = written.at(i).second;
    }
}

// Each return of the event loop after an absence past the threshold is one line: how long it
// stayed away, and when it came back; shorter absences leave none.
TEST_F(StartupProbeTest, AbsencesPastTheThresholdAreNotedWithTheirLengthAndReturn)
{
    const std::unique_ptr<QObject> watch(watchEventLoopAbsences(20ms));
    ASSERT_TRUE(watch);
    // The absence under test: the loop held for 80 ms before it waits again.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 80) {
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 heldUntil = qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const auto longest = [this] {
        qint64 found = 0;
        for (const auto &[stage, at] : lines())
            if (stage.startsWith("away:"))
                found = std::max(found, stage.mid(5).toLongLong());
        return found;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return longest() >= 70'000'000; }));

    for (const auto &[stage, at] : lines()) {
        ASSERT_TRUE(stage.startsWith("away:")) << stage.constData();
        bool number = false;
        EXPECT_GT(stage.mid(5).toLongLong(&number), 20'000'000) << stage.constData();
        EXPECT_TRUE(number) << stage.constData();
        if (stage.mid(5).toLongLong() >= 70'000'000) {
            EXPECT_GE(at, heldUntil); // it came back after the hold, not before
        }
    }
}

// The absence watch lasts the process's life, so it must not wake an idle loop: over a span in
// which nothing else is due, the loop waits once and wakes for the span's end, not every few ms.
TEST_F(StartupProbeTest, TheAbsenceWatchLeavesAnIdleLoopAsleep)
{
    const std::unique_ptr<QObject> watch(watchEventLoopAbsences(20ms));
    ASSERT_TRUE(watch);
    EXPECT_TRUE(test::drainPostedEvents());
    int waits = 0;
    QObject counter;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &counter,
                     [&waits] { ++waits; });
    QEventLoop loop;
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_LE(waits, 5); // a 10 ms timer would wake it some thirty times
}

TEST_F(StartupProbeTest, WithoutTheVariableNothingIsWrittenOrWatched)
{
    qunsetenv("QUORLIN_STARTUP_PROBE");
    markStartupStage("launched");
    watchEventLoopStalls(10ms);
    EXPECT_EQ(watchEventLoopAbsences(10ms), nullptr);
    EXPECT_EQ(markScrollEnds(), nullptr);
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("probe.txt"))));
}

} // namespace
} // namespace quorlin::platform
