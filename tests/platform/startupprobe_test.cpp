#include "platform/startupprobe.h"

#include "support/eventpolls.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST_F(StartupProbeTest, WithoutTheVariableNothingIsWrittenOrWatched)
{
    qunsetenv("QUORLIN_STARTUP_PROBE");
    markStartupStage("launched");
    watchEventLoopStalls(10ms);
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("probe.txt"))));
}

} // namespace
} // namespace quorlin::platform
