#include "services/usagestats.h"

#include "platform/settings.h"
#include "services/deviceinfo.h"
#include "support/datarootfixture.h"
#include "support/scopedbackendenvironment.h"
#include "support/scriptedhttpserver.h"
#include "support/scopedtestguardoff.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::services {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;
using Event = UsageStats::Event;

const QString usagePath = QStringLiteral("/functions/v1/usage-report");

class UsageStatsTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(server.start());
        backend.emplace(server.baseUrl());
        folder = QDir(tempPath()).filePath("usage-stats");
        // Seoul time: 2025-03-06 15:30 UTC is already the 7th there.
        now = QDateTime(QDate(2025, 3, 6), QTime(15, 30), Qt::UTC);
        stats = std::make_unique<UsageStats>(folder, QTimeZone(9 * 3600), [this] { return now; });
    }
    void TearDown() override
    {
        stats.reset();
        backend.reset();
        DataRootFixture::TearDown();
    }

    QString dayPath(const QString &key) const { return QDir(folder).filePath(key + ".json"); }
    void writeDay(const QString &key, const QByteArray &content) const
    {
        QDir().mkpath(folder);
        QFile file(dayPath(key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QJsonObject readDay(const QString &key) const
    {
        QFile file(dayPath(key));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    QStringList dayFiles() const
    {
        return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name);
    }
    // With the switch on, today's file (at the fixture's clock) as a named pipe: a write of the
    // recorder then waits in its read of the file, holding the files, until handOver().
    QByteArray todayAsPipe() const
    {
        platform::Settings::setValue("usageStats.enabled", true);
        QDir().mkpath(folder);
        const QByteArray today = QFile::encodeName(dayPath("2025-03-07"));
        EXPECT_EQ(::mkfifo(today.constData(), 0600), 0);
        return today;
    }
    // The pipe opened for writing once a write of the recorder has opened it to read; -1 when
    // none does.
    static int openOnceRead(const QByteArray &pipe)
    {
        int writer = -1;
        const bool opened = QTest::qWaitFor([&] {
            writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        });
        return opened ? writer : -1;
    }
    // Writes what today's file held into the pipe and closes it: the waiting write goes on.
    static bool handOver(int writer)
    {
        const QByteArray earlier = R"({"question":5})";
        const bool written = ::write(writer, earlier.constData(), earlier.size()) == earlier.size();
        ::close(writer);
        return written;
    }
    // Past days 2025-01-01 onward, one file each, counting their own index.
    QStringList writePastDays(int count) const
    {
        QStringList keys;
        for (int i = 0; i < count; ++i) {
            const QString key = QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate);
            writeDay(key, QStringLiteral(R"({"question":%1})").arg(i + 1).toUtf8());
            keys.append(key);
        }
        return keys;
    }

    ScriptedHttpServer server;
    std::optional<test::ScopedBackendEnvironment> backend;
    QString folder;
    QDateTime now;
    std::unique_ptr<UsageStats> stats;
};

TEST_F(UsageStatsTest, CountsEventsInTheFileOfTheLocalDay)
{
    EXPECT_EQ(stats->dayKey(now), QStringLiteral("2025-03-07"));
    stats->record(Event::question, 1);
    stats->record(Event::question, 1);
    stats->record(Event::question, 1);
    stats->record(Event::wikiCreated, 4);
    EXPECT_EQ(readDay("2025-03-07"),
              (QJsonObject{{"question", 3}, {"wiki_created", 4}}));

    // A count of zero or less changes nothing, not even the file.
    now = now.addDays(1);
    stats->record(Event::wikiCreated, 0);
    stats->record(Event::wikiCreated, -2);
    EXPECT_FALSE(QFile::exists(dayPath("2025-03-08")));
    EXPECT_EQ(dayFiles(), QStringList{"2025-03-07.json"});
}

TEST_F(UsageStatsTest, ConcurrentEventsNeverLoseAnIncrement)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 40; ++i)
                stats->record(Event::paletteOpen, 1);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(readDay("2025-03-07").value("palette_open").toInt(), 320);
}

TEST_F(UsageStatsTest, DamagedDayFileCountsAsEmpty)
{
    for (const QByteArray &damaged :
         {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(R"({"question":"many"})"),
          QByteArray(R"({"question":1.5})")}) {
        SCOPED_TRACE(damaged.toStdString());
        writeDay("2025-03-07", damaged);
        stats->record(Event::question, 1);
        EXPECT_EQ(readDay("2025-03-07"), (QJsonObject{{"question", 1}}));
    }
}

TEST_F(UsageStatsTest, UploadSendsTheNewest31PastDaysOldestFirst)
{
    const QStringList keys = writePastDays(40);
    writeDay("2024-12-31", "garbage"); // the oldest of all, damaged
    server.enqueue(usagePath, ScriptedReply::json(200, "{}"));

    stats->attemptUpload();

    const auto requests = server.requests(usagePath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].header("apikey"), "public-key");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer public-key");
    EXPECT_TRUE(requests[0].body.startsWith(R"({"app_version":)"));

    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(body.keys(), (QStringList{"app_version", "build", "days", "device", "install_id",
                                        "os_version"}));
    const QString id = body.value("install_id").toString();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(platform::Settings::value("usageStats.installId").toString(), id);

    // 41 files: pruning leaves the newest 32, the newest 31 of those go out.
    const QJsonArray days = body.value("days").toArray();
    ASSERT_EQ(days.size(), 31);
    for (int i = 0; i < 31; ++i) {
        const QJsonObject day = days[i].toObject();
        EXPECT_EQ(day.value("day").toString(), keys[9 + i]);
        EXPECT_EQ(day.value("counts").toObject(), (QJsonObject{{"question", 10 + i}}));
    }
    EXPECT_EQ(dayFiles(), QStringList{keys[8] + ".json"});

    // The next attempt sends the one left, with the same id.
    server.enqueue(usagePath, ScriptedReply::json(200, "{}"));
    stats->attemptUpload();
    const QJsonObject second =
        QJsonDocument::fromJson(server.requests(usagePath).last().body).object();
    EXPECT_EQ(second.value("install_id").toString(), id);
    EXPECT_EQ(second.value("days").toArray().size(), 1);
    EXPECT_TRUE(dayFiles().isEmpty());
}

TEST_F(UsageStatsTest, TodayAndLaterDaysAreNeverSent)
{
    stats->record(Event::question, 1);
    writeDay("2025-03-09", R"({"question":1})");
    stats->attemptUpload();
    EXPECT_TRUE(server.requests().isEmpty());

    writeDay("2025-03-06", R"({"tab_new":2})");
    writeDay("2025-03-05", "{{");
    server.enqueue(usagePath, ScriptedReply::json(200, "{}"));
    stats->attemptUpload();
    ASSERT_EQ(server.requests().size(), 1);
    const QJsonArray days =
        QJsonDocument::fromJson(server.requests()[0].body).object().value("days").toArray();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].toObject(), (QJsonObject{{"counts", QJsonObject()}, {"day", "2025-03-05"}}));
    EXPECT_EQ(days[1].toObject(),
              (QJsonObject{{"counts", QJsonObject{{"tab_new", 2}}}, {"day", "2025-03-06"}}));
    EXPECT_EQ(dayFiles(), (QStringList{"2025-03-07.json", "2025-03-09.json"}));
}

TEST_F(UsageStatsTest, AnswerStatusDecidesWhetherSentDaysAreDropped)
{
    const std::pair<int, bool> cases[] = {
        {200, true}, {204, true}, {404, true}, {422, true}, {500, false}, {503, false},
    };
    for (const auto &[status, dropped] : cases) {
        SCOPED_TRACE(status);
        writeDay("2025-03-01", R"({"question":1})");
        server.enqueue(usagePath, ScriptedReply::json(status, "{}"));
        stats->attemptUpload();
        EXPECT_EQ(QFile::exists(dayPath("2025-03-01")), !dropped);
    }
}

TEST_F(UsageStatsTest, LostConnectionKeepsTheDays)
{
    writeDay("2025-03-01", R"({"question":1})");
    server.enqueue(usagePath, ScriptedReply::events({}, ScriptedReply::Ending::drop));
    stats->attemptUpload();
    EXPECT_TRUE(QFile::exists(dayPath("2025-03-01")));

    qputenv("QUORLIN_BACKEND_URL", "http://127.0.0.1:1");
    stats->attemptUpload();
    EXPECT_TRUE(QFile::exists(dayPath("2025-03-01")));
}

TEST_F(UsageStatsTest, SwitchIsOnUnlessStoredOff)
{
    EXPECT_TRUE(UsageStats::isEnabled());
    platform::Settings::setValue("usageStats.enabled", "maybe");
    EXPECT_TRUE(UsageStats::isEnabled());
    platform::Settings::setValue("usageStats.enabled", false);
    EXPECT_FALSE(UsageStats::isEnabled());
    platform::Settings::setValue("usageStats.enabled", true);
    EXPECT_TRUE(UsageStats::isEnabled());
}

TEST_F(UsageStatsTest, TurningItOffDeletesTheCountersAndTheId)
{
    const std::unique_ptr<UsageStats> program = UsageStats::inSupportFolder(locations().supportDirectory());
    QDir().mkpath(program->folder());
    QFile day(QDir(program->folder()).filePath("2025-03-01.json"));
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.close();
    const QString id = UsageStats::installId();

    program->setEnabled(false);

    EXPECT_FALSE(QDir(program->folder()).exists());
    EXPECT_FALSE(platform::Settings::contains("usageStats.installId"));
    EXPECT_FALSE(UsageStats::isEnabled());
    program->setEnabled(true);
    EXPECT_NE(UsageStats::installId(), id);
}

TEST_F(UsageStatsTest, UnderTestsNothingIsRecordedOrSentEvenWhenOn)
{
    const std::unique_ptr<UsageStats> program = UsageStats::inSupportFolder(locations().supportDirectory());
    writeDay("2025-03-01", R"({"question":1})");
    program->recorder()(Event::question);
    EXPECT_TRUE(QDir(program->folder()).entryList({"*.json"}).isEmpty());
    stats->uploadPending();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QFile::exists(dayPath("2025-03-01")));
}

// Outside tests the switch alone decides: off records and sends nothing, on does both.
TEST_F(UsageStatsTest, OutsideTestsTheSwitchDecidesWhetherEventsAreRecordedAndSent)
{
    test::ScopedTestGuardOff live;
    const std::unique_ptr<UsageStats> program = UsageStats::inSupportFolder(locations().supportDirectory());
    const QString programFolder = program->folder();
    const UsageRecorder recordUsage = program->recorder();
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        platform::Settings::setValue("usageStats.enabled", enabled);
        writeDay("2025-03-01", R"({"question":1})");
        server.enqueue(usagePath, ScriptedReply::json(200, "{}"));

        recordUsage(Event::question);
        program->waitForRecorded(); // the recorder writes on a thread of its own
        stats->appDidLaunch();
        stats->uploadPending();

        EXPECT_EQ(QDir(programFolder).entryList({"*.json"}).size(), enabled ? 1 : 0);
        EXPECT_EQ(readDay("2025-03-07").value("app_open").toInt(), enabled ? 1 : 0);
        EXPECT_EQ(server.requests(usagePath).size(), enabled ? 1 : 0);
        EXPECT_EQ(QFile::exists(dayPath("2025-03-01")), !enabled);
    }
    stats.reset(); // ends the upload loop long before its first upload
}

// A recording site (most often the GUI thread) never waits on the disk: here today's file cannot
// be read until the test writes into it, and the recorder returns meanwhile; the counts still all
// land, in order, and the instance's end waits for them.
TEST_F(UsageStatsTest, TheRecorderNeverWaitsOnTheDisk)
{
    test::ScopedTestGuardOff live;
    const QByteArray today = todayAsPipe();
    const UsageRecorder recordUsage = stats->recorder();
    recordUsage(Event::question);
    recordUsage(Event::question);
    recordUsage(Event::paletteOpen);
    // Only now does the first write get past its read of the day's file.
    const int writer = openOnceRead(today);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(handOver(writer));
    stats.reset();
    EXPECT_EQ(readDay("2025-03-07"), QJsonObject({{"question", 7}, {"palette_open", 1}}));
}

// Switching statistics off drops what the recorder was handed before and had not written yet:
// a write made after the files were deleted brought its counts back, to be sent once the switch
// was on again. The writer is held on today's file (a named pipe) while a thousand events wait
// behind it and the switch goes off.
TEST_F(UsageStatsTest, SwitchingOffDropsTheEventsRecordedBeforeIt)
{
    test::ScopedTestGuardOff live;
    const QByteArray today = todayAsPipe();
    const UsageRecorder recordUsage = stats->recorder();
    for (int i = 0; i < 1000; ++i)
        recordUsage(Event::question);
    const int writer = openOnceRead(today);
    ASSERT_GE(writer, 0);
    // Turning it off waits for the write that holds the files.
    std::thread off([this] { stats->setEnabled(false); });
    EXPECT_TRUE(QTest::qWaitFor([] { return !UsageStats::isEnabled(); }));
    EXPECT_TRUE(handOver(writer));
    off.join();
    stats->waitForRecorded();
    EXPECT_TRUE(dayFiles().isEmpty());

    // On again: only what comes now is counted.
    stats->setEnabled(true);
    recordUsage(Event::paletteOpen);
    stats->waitForRecorded();
    EXPECT_EQ(dayFiles(), QStringList{"2025-03-07.json"});
    EXPECT_EQ(readDay("2025-03-07"), QJsonObject({{"palette_open", 1}}));
}

TEST_F(UsageStatsTest, LaunchUnderTestsRecordsNothingAndTheLoopStopsWithTheInstance)
{
    stats->appDidLaunch();
    stats->appDidLaunch(); // a second call starts no second loop
    stats.reset();         // must return: the loop's 30-second wait ends at once
    EXPECT_TRUE(dayFiles().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UsageStatsEventTest, NamesAreTheStoredTexts)
{
    EXPECT_EQ(UsageStats::eventName(Event::appOpen), QStringLiteral("app_open"));
    EXPECT_EQ(UsageStats::eventName(Event::answerNoSource), QStringLiteral("answer_no_source"));
    EXPECT_EQ(UsageStats::eventName(Event::sourceOpenBeside),
              QStringLiteral("source_open_beside"));
    EXPECT_EQ(UsageStats::eventName(Event::onboardingDone), QStringLiteral("onboarding_done"));
}

TEST(DeviceInfoTest, ModelIsTheTextBeforeTheFirstZeroByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("product_name");
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("ThinkPad X1\n"), QStringLiteral("ThinkPad X1")},
        {QByteArray("Box\0junk", 8), QStringLiteral("Box")},
        {QByteArray("\n"), QStringLiteral("?")},
        {QByteArray("A\xff" "B"), QStringLiteral("A\uFFFDB")},
    };
    for (const auto &[content, expected] : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(deviceinfo::deviceModelFromFile(path), expected);
    }
    EXPECT_EQ(deviceinfo::deviceModelFromFile(dir.filePath("missing")), QStringLiteral("?"));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(deviceinfo::osVersion()).hasMatch());
}

} // namespace
} // namespace quorlin::services
