#include "app/searchmodeltask.h"

#include "platform/workpool.h"
#include "scriptedembeddingservice.h"
#include "scriptedinstaller.h"
#include "support/datarootfixture.h"
#include "support/fakemodelserver.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace quorlin::app {
namespace {

using namespace std::chrono_literals;
using Failure = processing::ModelInstallError;
using testing::Outcome;
using testing::ScriptedEmbeddingService;
using testing::ScriptedInstaller;

// The embedding service's text for a model not there yet, which says it is still being fetched.
QString stillFetching()
{
    return search::EmbeddingError::notLoaded().description();
}

class SearchModelTaskTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        installer = std::make_shared<ScriptedInstaller>();
    }

    // with replaces the scripted installer.
    void makeTask(bool loads = true, std::shared_ptr<ModelInstaller> with = {})
    {
        embedding = std::make_unique<ScriptedEmbeddingService>(modelsPath(), loads);
        ModelStatusAccess access{
            [this] { return status; },
            [this](const ModelStatus &next) {
                status = next;
                history.append(next);
            },
            [this](const QString &reason) { failureReason = reason; }};
        task = std::make_unique<SearchModelTask>(access, with ? with : installer, *embedding,
                                                 clock, [this] { ++afterLoadRuns; });
        finished = std::make_unique<QSignalSpy>(task.get(), &SearchModelTask::finished);
    }

    // Runs the event loop until the task is over or waits on the clock; the long bound only
    // keeps a broken test from hanging the run.
    bool settle()
    {
        return QTest::qWaitFor([this] { return finished->count() > 0 || clock.waitingCount() > 0; },
                               30000);
    }

    std::shared_ptr<ScriptedInstaller> installer;
    std::unique_ptr<ScriptedEmbeddingService> embedding;
    quorlin::test::ManualDelayedCalls clock;
    std::unique_ptr<SearchModelTask> task;
    std::unique_ptr<QSignalSpy> finished;
    ModelStatus status = ModelStatus::loading();
    QList<ModelStatus> history;
    std::optional<QString> failureReason;
    int afterLoadRuns = 0;
};

TEST_F(SearchModelTaskTest, FreshInstallLogsStartAndReadyThenSettlesReady)
{
    struct Case {
        const char *name;
        std::optional<QString> installed;
        bool withReranker;
        qint64 bytes;
        QStringList expected; // the model lines, in order
    };
    const Case cases[] = {
        {"nothing installed, size just under 1 MB", std::nullopt, false, 999999,
         {"[Quorlin] Model download starting: m2, 0 MB → /models", "[Quorlin] Models ready: m2"}},
        {"older version, reranker", QStringLiteral("m1"), true, 2'345'678'901,
         {"[Quorlin] Model download starting: m2, 2345 MB → /models",
          "[Quorlin] Models ready: m2 + r1"}},
        {"current version: no starting line, installer still run", QStringLiteral("m2"), true, 10,
         {"[Quorlin] Models ready: m2 + r1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        installer = std::make_shared<ScriptedInstaller>();
        installer->installed = c.installed;
        installer->withReranker = c.withReranker;
        installer->bytes = c.bytes;
        quorlin::test::LogCapture log;
        makeTask();
        task->start();
        ASSERT_TRUE(settle());
        EXPECT_EQ(finished->count(), 1);
        QStringList modelLines;
        for (const QString &line : log.lines())
            if (line.contains(QStringLiteral("Model")))
                modelLines.append(line);
        EXPECT_EQ(modelLines, c.expected);
        EXPECT_EQ(installer->calls(), (QStringList{"fetch", "install"}));
        EXPECT_EQ(embedding->loadCount(), 1);
        EXPECT_EQ(status, ModelStatus::ready());
        EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Embedding model (bge-m3) loaded")), 1);
        EXPECT_EQ(afterLoadRuns, 1);
        task.reset();
        afterLoadRuns = 0;
        status = ModelStatus::loading();
    }
}

TEST_F(SearchModelTaskTest, ThreeFailuresRetryAfterFiveThenTenSecondsThenGiveUpAndStillLoad)
{
    installer->outcomes = {Outcome::manifestFails, Outcome::installFails, Outcome::manifestFails};
    quorlin::test::LogCapture log;
    makeTask();
    task->start();

    ASSERT_TRUE(settle());
    EXPECT_EQ(installer->calls(), QStringList{"fetch"});
    clock.advance(4999ms);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download retry 2/3")), 0);
    clock.advance(1ms);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download retry 2/3")), 1);

    ASSERT_TRUE(settle());
    EXPECT_EQ(installer->calls(), (QStringList{"fetch", "fetch", "install"}));
    clock.advance(9999ms);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download retry 3/3")), 0);
    clock.advance(1ms);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download retry 3/3")), 1);

    ASSERT_TRUE(settle());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(clock.waitingCount(), 0);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download gave up — 다음 실행에 이어받습니다")), 1);
    const QString failedLine = QStringLiteral("[Quorlin] Model download failed: 모델을 받지 못했어요. 잠시 뒤 다시 시도해 주세요.");
    EXPECT_EQ(log.count(failedLine), 3);
    // A complete model from an earlier run still serves.
    EXPECT_EQ(embedding->loadCount(), 1);
    EXPECT_EQ(status, ModelStatus::ready());
    EXPECT_FALSE(failureReason);
}

TEST_F(SearchModelTaskTest, NotEnoughSpaceStopsAtOnceAndKeepsTheReason)
{
    installer->outcomes = {Outcome::noSpace};
    quorlin::test::LogCapture log;
    makeTask(/*loads=*/false);
    task->start();

    ASSERT_TRUE(settle());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(clock.waitingCount(), 0);
    EXPECT_EQ(installer->calls(), (QStringList{"fetch", "install"}));
    ASSERT_TRUE(failureReason);
    EXPECT_EQ(*failureReason, Failure::notEnoughSpace(5'000'000'000, 1'000'000'000).description());
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("retry"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("gave up"))) << line.toStdString();
    }
    // No model from an earlier run: the load fails and so does the status, for the download's
    // reason rather than as a model still being fetched.
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Embedding model unavailable (")
                        + Failure::notEnoughSpace(5'000'000'000, 1'000'000'000).description()
                        + QStringLiteral(")")),
              1);
    EXPECT_EQ(log.lines().filter(stillFetching()).size(), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(status, ModelStatus::failed());
    EXPECT_EQ(afterLoadRuns, 0);
}

TEST_F(SearchModelTaskTest, EmbeddingReadyDuringDownloadRefinesAtItsFractionAndLoadsOnce)
{
    installer->progress = {0.4};
    installer->reportsReady = true;
    makeTask();
    task->start();

    ASSERT_TRUE(settle());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(embedding->loadCount(), 1);
    EXPECT_EQ(history, (QList<ModelStatus>{ModelStatus::downloading(0.4), ModelStatus::refining(0.4),
                                           ModelStatus::ready()}));
    task->activateSearch();
    // A second load would run on the pool: let anything started there end before counting.
    platform::workPool().waitForDone();
    QTest::qWait(0);
    EXPECT_EQ(embedding->loadCount(), 1);
}

TEST_F(SearchModelTaskTest, NoManifestAddressInstallsNothingButLoads)
{
    installer->hasManifestUrl = false;
    makeTask();
    task->start();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(installer->calls().isEmpty());
    EXPECT_EQ(embedding->loadCount(), 1);
    EXPECT_EQ(history, (QList<ModelStatus>{ModelStatus::refining(0.0), ModelStatus::ready()}));
}

TEST_F(SearchModelTaskTest, StopEndsTheAttemptsWithoutRetry)
{
    installer->outcomes = {Outcome::manifestFails};
    makeTask();
    task->start();
    ASSERT_TRUE(settle());
    task->stop();
    clock.advance(5s);
    EXPECT_EQ(installer->calls(), (QStringList{"fetch", "cancel"}));
    EXPECT_EQ(finished->count(), 0);
}

TEST(SearchModelTaskProgressTest, ProgressReportsFollowTheStatusTable)
{
    const struct {
        ModelStatus from;
        std::optional<double> fraction;
        ModelStatus to;
    } cases[] = {
        {ModelStatus::idle(), 0.2, ModelStatus::downloading(0.2)},
        {ModelStatus::loading(), 0.3, ModelStatus::downloading(0.3)},
        {ModelStatus::loading(), std::nullopt, ModelStatus::downloading(1.0)},
        {ModelStatus::downloading(0.3), 0.5, ModelStatus::downloading(0.5)},
        {ModelStatus::refining(0.3), 0.9, ModelStatus::refining(0.9)},
        {ModelStatus::refining(0.3), std::nullopt, ModelStatus::refining(1.0)},
        {ModelStatus::ready(), 0.5, ModelStatus::ready()},
        {ModelStatus::failed(), 0.5, ModelStatus::failed()},
        {ModelStatus::failed(), std::nullopt, ModelStatus::failed()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchModelTask::progressApplied(c.from, c.fraction), c.to)
            << c.from.displayText().toStdString();
}

// The program's installer against a local download server that serves no valid manifest: three
// manifest requests, then the give-up line.
TEST_F(SearchModelTaskTest, DownloadingInstallerTriesTheServerThreeTimes)
{
    quorlin::test::FakeModelServer server;
    ASSERT_TRUE(server.start());
    server.setManifest("not a manifest");
    qputenv("QUORLIN_MODEL_MANIFEST_URL", server.url(QStringLiteral("/manifest.json")).toEncoded());
    installer.reset();
    quorlin::test::LogCapture log;
    makeTask(/*loads=*/false, std::make_shared<DownloadingModelInstaller>(modelsPath()));
    task->start();
    for (auto pause : {5s, 10s}) {
        ASSERT_TRUE(settle());
        clock.advance(pause);
    }
    ASSERT_TRUE(settle());
    qunsetenv("QUORLIN_MODEL_MANIFEST_URL");
    EXPECT_EQ(server.manifestRequests(), 3);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Model download gave up — 다음 실행에 이어받습니다")), 1);
    EXPECT_EQ(status, ModelStatus::failed());
    // The model is missing because the download gave up, and the log says so.
    const QString failedPrefix = QStringLiteral("[Quorlin] Model download failed: ");
    const QStringList failures = log.lines().filter(failedPrefix);
    ASSERT_EQ(failures.size(), 3);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Embedding model unavailable (")
                        + failures.last().mid(failedPrefix.size()) + QStringLiteral(")")),
              1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines().filter(stillFetching()).size(), 0) << log.lines().join('\n').toStdString();
}

} // namespace
} // namespace quorlin::app
