#include "services/crashmarkersource.h"

#include "services/diagnosticsreporter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::services {
namespace {

class CrashMarkerSourceTest : public ::testing::Test {
protected:
    void TearDown() override { CrashMarkerSource::removeHandler(); }

    void writeMarker(const QByteArray &content) const
    {
        QFile file(markerPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    QString markerPath = dir.filePath("crash-marker");
};

TEST_F(CrashMarkerSourceTest, FatalSignalLeavesAMarkerAndStillEndsTheProcess)
{
    CrashMarkerSource::installHandler(markerPath);
    for (int signalNumber : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signalNumber);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only async-signal-safe calls in the forked child; no core file either.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            raise(signalNumber);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signalNumber);

        const std::optional<Diagnostic> crash = CrashMarkerSource(markerPath).takeMarker();
        ASSERT_TRUE(crash.has_value());
        EXPECT_FALSE(QFile::exists(markerPath));
        const QJsonObject json = QJsonDocument::fromJson(crash->json).object();
        EXPECT_EQ(json.value("signal").toInt(), signalNumber);
        EXPECT_EQ(json.value("signal_name").toString(),
                  signalNumber == SIGSEGV ? QStringLiteral("SIGSEGV") : QStringLiteral("SIGABRT"));
        EXPECT_TRUE(json.value("time").toString().startsWith("20"));
        EXPECT_FALSE(crash->osVersion.isEmpty());
        EXPECT_FALSE(crash->buildVersion.isEmpty());
    }
}

TEST_F(CrashMarkerSourceTest, SubscribeFilesAnEarlierCrashOnce)
{
    writeMarker("app_version=0.9\nbuild=77\nos_version=6.1.0\ndevice=Box\nsignal=11\n"
                "time=1700000000\n");
    CrashMarkerSource source(markerPath);
    QList<QList<DiagnosticPayload>> deliveries;
    const auto collect = [&](const QList<DiagnosticPayload> &payloads) {
        deliveries.append(payloads);
    };
    source.subscribe(collect);
    ASSERT_EQ(deliveries.size(), 1);
    ASSERT_EQ(deliveries[0].size(), 1);
    const DiagnosticPayload &payload = deliveries[0][0];
    EXPECT_TRUE(payload.hangs.isEmpty());
    ASSERT_EQ(payload.crashes.size(), 1);
    const Diagnostic &crash = payload.crashes[0];
    EXPECT_EQ(crash.appVersion, QStringLiteral("0.9"));
    EXPECT_EQ(crash.buildVersion, QStringLiteral("77"));
    EXPECT_EQ(crash.osVersion, QStringLiteral("6.1.0"));
    EXPECT_EQ(crash.deviceType, QStringLiteral("Box"));
    EXPECT_EQ(QJsonDocument::fromJson(crash.json).object(),
              (QJsonObject{{"signal", 11},
                           {"signal_name", "SIGSEGV"},
                           {"time", "2023-11-14T22:13:20Z"}}));

    source.subscribe(collect);
    EXPECT_EQ(deliveries.size(), 1);
}

TEST_F(CrashMarkerSourceTest, MarkerWithoutASignalIsDiscarded)
{
    writeMarker("half written");
    EXPECT_FALSE(CrashMarkerSource(markerPath).takeMarker().has_value());
    EXPECT_FALSE(QFile::exists(markerPath));
}

TEST_F(CrashMarkerSourceTest, ReporterStoresTheCrashAsAReport)
{
    writeMarker("signal=6\n");
    DiagnosticsReporter reporter(dir.filePath("outbox"));
    CrashMarkerSource source(markerPath);
    reporter.subscribe(source);
    reporter.waitForPasses();
    const QStringList files = DiagnosticsReporter::outboxFiles(dir.filePath("outbox"));
    ASSERT_EQ(files.size(), 1);
    QFile file(files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report.value("kind").toString(), QStringLiteral("crash"));
    EXPECT_EQ(report.value("app_version").toString(), QStringLiteral("?"));
    EXPECT_EQ(report.value("payload").toObject().value("signal").toInt(), 6);
}

} // namespace
} // namespace quorlin::services
