#include "services/diagnosticsreporter.h"

#include "platform/settings.h"
#include "support/datarootfixture.h"
#include "support/scopedbackendenvironment.h"
#include "support/scriptedhttpserver.h"
#include "support/scopedtestguardoff.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;
using Kind = DiagnosticsReporter::Kind;

const QString diagnosticsPath = QStringLiteral("/functions/v1/diagnostics-report");

Diagnostic diagnostic(const QByteArray &json)
{
    return Diagnostic{"1.2", "345", "6.1.0", "Box", json};
}

// A diagnostic source that delivers what the test hands it.
class FakeSource : public DiagnosticSource {
public:
    void subscribe(Delivery deliver) override { m_deliver = std::move(deliver); }
    void deliver(const QList<DiagnosticPayload> &payloads) { m_deliver(payloads); }

private:
    Delivery m_deliver;
};

class DiagnosticsReporterTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(server.start());
        backend.emplace(server.baseUrl());
        outbox = QDir(tempPath()).filePath("diagnostics-outbox");
        // Each file is named a millisecond after the one before.
        reporter = std::make_unique<DiagnosticsReporter>(outbox, [this] { return ++clock; });
    }
    void TearDown() override
    {
        reporter.reset();
        backend.reset();
        DataRootFixture::TearDown();
    }

    QStringList names() const
    {
        QStringList result;
        for (const QString &path : DiagnosticsReporter::outboxFiles(outbox))
            result.append(QFileInfo(path).fileName());
        return result;
    }
    QJsonObject report(int index) const
    {
        QFile file(DiagnosticsReporter::outboxFiles(outbox).at(index));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    void writeReports(int count)
    {
        for (int i = 0; i < count; ++i)
            reporter->writeToOutbox(QStringLiteral(R"({"n":%1})").arg(i).toUtf8());
    }

    ScriptedHttpServer server;
    std::optional<test::ScopedBackendEnvironment> backend;
    QString outbox;
    qint64 clock = 1700000000000;
    std::unique_ptr<DiagnosticsReporter> reporter;
};

TEST_F(DiagnosticsReporterTest, DeliveryStoresCrashesBeforeHangsWithTheirMetadata)
{
    FakeSource source;
    reporter->subscribe(source);
    DiagnosticPayload payload;
    payload.hangs = {diagnostic(R"({"id":"hang"})")};
    payload.crashes = {diagnostic(R"({"id":"crash1"})"), diagnostic(R"({"id":"crash2"})")};
    payload.diskWriteExceptions = {diagnostic("not json"), diagnostic("[1]")};
    source.deliver({payload});
    reporter->waitForPasses();

    ASSERT_EQ(names().size(), 3);
    const QString ids[] = {"crash1", "crash2", "hang"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(report(i).value("payload").toObject().value("id").toString(), ids[i]);
    EXPECT_EQ(report(0), (QJsonObject{{"kind", "crash"},
                                      {"app_version", "1.2"},
                                      {"build", "345"},
                                      {"os_version", "6.1.0"},
                                      {"device", "Box"},
                                      {"payload", QJsonObject{{"id", "crash1"}}}}));
    EXPECT_EQ(report(2).value("kind").toString(), QStringLiteral("hang"));
    // Under tests nothing is sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DiagnosticsReporterTest, KindsAreStoredInOrderWithTheirNames)
{
    DiagnosticPayload payload;
    payload.diskWriteExceptions = {diagnostic("{}")};
    payload.cpuExceptions = {diagnostic("{}")};
    payload.hangs = {diagnostic("{}")};
    payload.crashes = {diagnostic("{}")};
    reporter->handlePayloads({payload, payload});
    reporter->waitForPasses();
    QStringList kinds;
    for (int i = 0; i < names().size(); ++i)
        kinds.append(report(i).value("kind").toString());
    EXPECT_EQ(kinds, (QStringList{"crash", "hang", "cpu", "disk_write", "crash", "hang", "cpu",
                                  "disk_write"}));
}

TEST_F(DiagnosticsReporterTest, RedactedKeysGoAtEveryDepth)
{
    const QJsonObject raw = QJsonDocument::fromJson(R"({
        "composedMessage": "secret", "keep": 1,
        "frames": [{"arguments": ["--token", "x"], "name": "main"}, [{"regionFormat": "ko_KR"}]],
        "metadata": {"regionFormat": "ko_KR", "device": "Box"}
    })").object();
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "keep": 1,
        "frames": [{"name": "main"}, [{}]],
        "metadata": {"device": "Box"}
    })").object();
    EXPECT_EQ(DiagnosticsReporter::sanitize(raw).toObject(), expected);
    EXPECT_EQ(DiagnosticsReporter::sanitize(QJsonValue(5)), QJsonValue(5));

    reporter->store(diagnostic(QJsonDocument(raw).toJson()), Kind::crash);
    EXPECT_EQ(report(0).value("payload").toObject(), expected);
}

TEST_F(DiagnosticsReporterTest, FileNamesSortInTheOrderOfWriting)
{
    clock = 999; // before 1970 + 1 s: still padded to 13 digits
    writeReports(2);
    const QStringList written = names();
    ASSERT_EQ(written.size(), 2);
    const QRegularExpression pattern("^\\d{13}-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                     "[0-9A-F]{12}\\.json$");
    for (const QString &name : written) {
        EXPECT_EQ(name.size(), 55);
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
    }
    EXPECT_TRUE(written[0].startsWith("0000000001000-"));
    EXPECT_TRUE(written[1].startsWith("0000000001001-"));
}

TEST_F(DiagnosticsReporterTest, OutboxKeepsTheNewest50JsonFiles)
{
    QDir().mkpath(outbox);
    QFile other(QDir(outbox).filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    writeReports(50);
    const QString oldest = names().first();
    writeReports(1);
    EXPECT_EQ(names().size(), 50);
    EXPECT_FALSE(names().contains(oldest));
    EXPECT_TRUE(QFile::exists(QDir(outbox).filePath("notes.txt")));
}

TEST_F(DiagnosticsReporterTest, PassStopsAtTheFirstReportToRetry)
{
    writeReports(5);
    const QStringList before = names();
    server.enqueue(diagnosticsPath, ScriptedReply::json(200, "{}"));
    server.enqueue(diagnosticsPath, ScriptedReply::json(422, "{}"));
    server.enqueue(diagnosticsPath, ScriptedReply::json(503, "{}"));

    reporter->runSendPass();

    const auto requests = server.requests(diagnosticsPath);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].body, R"({"n":0})");
    EXPECT_EQ(requests[2].body, R"({"n":2})");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].header("apikey"), "public-key");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer public-key");
    EXPECT_EQ(names(), before.mid(2));
}

TEST_F(DiagnosticsReporterTest, UnreadableAndForeignFilesDoNotHoldUpThePass)
{
    writeReports(1);
    QDir().mkpath(outbox);
    // A link to nothing cannot be read: it is cleared away.
    ASSERT_TRUE(QFile::link(QDir(outbox).filePath("missing"),
                            QDir(outbox).filePath("0000000000001-dangling.json")));
    QFile garbage(QDir(outbox).filePath("0000000000002-garbage.json"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("<<not json>>");
    garbage.close();
    server.enqueue(diagnosticsPath, ScriptedReply::json(400, "{}"));
    server.enqueue(diagnosticsPath, ScriptedReply::json(201, "{}"));

    reporter->runSendPass();

    const auto requests = server.requests(diagnosticsPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].body, "<<not json>>");
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(DiagnosticsReporterTest, NoAnswerKeepsEveryReport)
{
    writeReports(2);
    server.enqueue(diagnosticsPath, ScriptedReply::events({}, ScriptedReply::Ending::drop));
    reporter->runSendPass();
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(server.requests(diagnosticsPath).size(), 1);
}

TEST_F(DiagnosticsReporterTest, SwitchOffStoresNothingAndDeletesTheOutbox)
{
    EXPECT_TRUE(DiagnosticsReporter::isEnabled());
    const std::unique_ptr<DiagnosticsReporter> program =
        DiagnosticsReporter::inSupportFolder(locations().supportDirectory());
    DiagnosticsReporter &shared = *program;
    DiagnosticPayload payload;
    payload.crashes = {diagnostic("{}")};
    shared.handlePayloads({payload});
    shared.waitForPasses();
    EXPECT_EQ(DiagnosticsReporter::outboxFiles(shared.outboxFolder()).size(), 1);

    shared.setEnabled(false);
    EXPECT_FALSE(DiagnosticsReporter::isEnabled());
    EXPECT_FALSE(QDir(shared.outboxFolder()).exists());
    reporter->handlePayloads({payload});
    reporter->waitForPasses();
    EXPECT_TRUE(names().isEmpty());

    shared.setEnabled(true);
    reporter->handlePayloads({payload});
    reporter->waitForPasses();
    EXPECT_EQ(names().size(), 1);
}

// Outside tests a delivery starts a pass that sends the outbox, unless the switch is off.
TEST_F(DiagnosticsReporterTest, OutsideTestsPassesFollowTheSwitch)
{
    test::ScopedTestGuardOff live;
    writeReports(1);
    platform::Settings::setValue("diagnostics.sendReports", false);
    reporter->sendPending();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(names().size(), 1);

    platform::Settings::setValue("diagnostics.sendReports", true);
    server.enqueue(diagnosticsPath, ScriptedReply::json(200, "{}"));
    server.enqueue(diagnosticsPath, ScriptedReply::json(200, "{}"));
    DiagnosticPayload payload;
    payload.hangs = {diagnostic(R"({"id":"hang"})")};
    reporter->handlePayloads({payload});
    reporter->waitForPasses();

    const auto requests = server.requests(diagnosticsPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].body, R"({"n":0})");
    EXPECT_EQ(QJsonDocument::fromJson(requests[1].body).object().value("kind").toString(),
              QStringLiteral("hang"));
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(DiagnosticsReporterTest, GuardedPassSendsNothingUnderTests)
{
    writeReports(1);
    reporter->sendPending();
    reporter->sendPendingInBackground();
    reporter->waitForPasses();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(names().size(), 1);
}

} // namespace
} // namespace quorlin::services
