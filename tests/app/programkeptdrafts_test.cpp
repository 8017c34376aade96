// The real program started over a large file of typed texts an earlier run kept, and quit while it
// stores them with every core it may use kept busy by other programs.
#include "programprocess.h"

#include "app/memosaves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <sched.h>

#include <algorithm>
#include <vector>

namespace quorlin::app {
namespace {

// Programs that keep every core this test may use busy while they live.
class BusyLoops {
public:
    BusyLoops()
    {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 2;
        for (int i = 0; i < std::min(count, 8); ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            EXPECT_TRUE(loop->waitForStarted());
            m_loops.push_back(std::move(loop));
        }
    }
    ~BusyLoops()
    {
        for (const auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished();
        }
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// The ids of the memos a kept texts file lists, as many times as it lists them.
QStringList keptIds(const QString &file)
{
    QFile kept(file);
    if (!kept.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    const QJsonObject document = QJsonDocument::fromJson(kept.readAll()).object();
    for (const QJsonValue &entry : document.value(QStringLiteral("newMemos")).toArray())
        ids.append(entry.toObject().value(QStringLiteral("memoId")).toString());
    return ids;
}

QSet<QString> storedIds(const QString &dataRoot)
{
    const std::optional<QStringList> ids = readColumn(dataRoot, QStringLiteral("SELECT id FROM source"));
    return ids ? QSet<QString>(ids->cbegin(), ids->cend()) : QSet<QString>{QStringLiteral("<unreadable>")};
}

// A SIGTERM while the program stores 100 000 new memos kept by an earlier run ends it (each round
// of the store looks at the quit), every memo it stored has left the file, and none is stored
// twice; the next start goes on with the rest. Before, the quit waited until
// every kept text was stored, tens of seconds and more, and a start cut short found the whole
// file again.
TEST_F(ProgramProcessTest, AQuitWhileALargeKeptFileIsStoredEndsAndStoresNothingTwice)
{
    constexpr int count = 100000;
    const QString dataRoot = path(QStringLiteral("kept"));
    const QString support = QDir(dataRoot).filePath(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(support));
    const QString file = MemoSaves::draftFileIn(support);
    QSet<QString> all;
    QJsonArray newMemos;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        all.insert(id);
        newMemos.append(QJsonObject{{QStringLiteral("memoId"), id}, {QStringLiteral("text"), QStringLiteral("kept memo %1").arg(i)}});
    }
    {
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("newMemos"), newMemos}}).toJson(QJsonDocument::Compact);
        ASSERT_EQ(kept.write(bytes), bytes.size());
    }

    {
        const BusyLoops busy;
        const std::unique_ptr<QProcess> program = start(dataRoot);
        QByteArray output;
        // Once the store has begun: some memos are in the library.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += program->readAll();
                const std::optional<QStringList> stored =
                    readColumn(dataRoot, QStringLiteral("SELECT count(*) FROM source"));
                return (stored && !stored->isEmpty() && stored->first().toInt() > 0)
                    || program->state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << output.toStdString();
        ASSERT_EQ(program->state(), QProcess::Running) << output.toStdString();
        ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        ASSERT_TRUE(waitForEnd(*program, output)) << "still running after the quit\n" << output.toStdString();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << output.toStdString();
    }
    const QSet<QString> stored = storedIds(dataRoot);
    const QStringList left = keptIds(file);
    const QSet<QString> leftSet(left.cbegin(), left.cend());
    EXPECT_FALSE(left.isEmpty()) << "the quit waited for every kept text";
    EXPECT_EQ(leftSet.size(), left.size()) << "the file lists a memo twice";
    EXPECT_FALSE(stored.intersects(leftSet)) << "a stored memo is still in the file";
    EXPECT_EQ(stored.size() + leftSet.size(), count);
    EXPECT_EQ(stored | leftSet, all);

    // The next start goes on from what is left: once it has stored more, a second quit again
    // leaves every memo either stored once or still in the file. (The whole rest being stored and
    // the file going is the rounds' own test; here it would take minutes on a loaded machine.)
    {
        const BusyLoops busy;
        const qsizetype before = stored.size();
        const std::unique_ptr<QProcess> next = start(dataRoot);
        QByteArray output;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += next->readAll();
                const std::optional<QStringList> count = readColumn(dataRoot, QStringLiteral("SELECT count(*) FROM source"));
                return (count && count->value(0).toInt() > before) || next->state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << output.toStdString();
        ASSERT_EQ(next->state(), QProcess::Running) << output.toStdString();
        ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
        ASSERT_TRUE(waitForEnd(*next, output)) << "still running after the second quit\n" << output.toStdString();
        EXPECT_EQ(next->exitCode(), 0) << output.toStdString();
    }
    const QSet<QString> storedAfter = storedIds(dataRoot);
    const QStringList leftAfter = QFile::exists(file) ? keptIds(file) : QStringList{};
    const QSet<QString> leftAfterSet(leftAfter.cbegin(), leftAfter.cend());
    EXPECT_GT(storedAfter.size(), stored.size());
    EXPECT_EQ(leftAfterSet.size(), leftAfter.size()) << "the file lists a memo twice";
    EXPECT_FALSE(storedAfter.intersects(leftAfterSet)) << "a stored memo is still in the file";
    EXPECT_EQ(storedAfter | leftAfterSet, all);
    EXPECT_EQ(storedAfter.size() + leftAfterSet.size(), count);
}

} // namespace
} // namespace quorlin::app
