#include "app/appdelegate.h"
#include "app/appstate.h"
#include "app/appstatelaunch.h"
#include "app/programengines.h"
#include "app/searchmodeltask.h"
#include "appstatefixture.h"
#include "processing/processingqueue.h"
#include "scriptedembeddingservice.h"
#include "scriptedinstaller.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"
#include "support/manualdelayedcalls.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

// The delegate over the program's own state and engines: a real database, processing queue,
// vector search engine and re-synthesizer; only the installer and the model are scripted.
class ProgramLaunchTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        auto database = storage::AppDatabase::openDefault(locations());
        ASSERT_TRUE(database.ok());
        m_state = std::make_unique<AppState>(
            std::move(database).value(), locations(),
            std::make_unique<testing::ScriptedEmbeddingService>(modelsPath()),
            std::make_unique<services::AuthController>(services::BackendConfig{},
                                                       [](const QUrl &) {}, m_keychain.keychain()));
        launchState = std::make_unique<AppStateLaunch>(state());
    }

    void TearDown() override
    {
        delegate.reset();
        AppStateFixture::TearDown();
    }

    void makeDelegate()
    {
        AppDelegate::Services services;
        services.installer = std::make_shared<testing::ScriptedInstaller>();
        services.clock = &clock;
        services.reconfigureAI = [this] { ++reconfigurations; };
        AppDelegate::Hooks hooks;
        hooks.saveSession = [this] { ++sessionSaves; };
        delegate = std::make_unique<AppDelegate>(*launchState, std::make_unique<ProgramEngines>(state()),
                                                 std::move(services), std::move(hooks));
    }

    void saveSource(const QString &id, storage::ProcessingStatus status)
    {
        storage::Source source;
        source.id = id;
        source.content = QStringLiteral("본문");
        source.capturedAt = source.createdAt = QDateTime::currentDateTimeUtc();
        source.processingStatus = status;
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            source.save(db);
        }).ok());
    }

    void saveInterruptedPage(const QString &id)
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = QStringLiteral("Page");
        wiki.topicSlug = QStringLiteral("page");
        wiki.markdownStatus = storage::MarkdownStatus::processing;
        wiki.createdAt = wiki.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            wiki.save(db);
        }).ok());
    }

    storage::MarkdownStatus pageStatusOf(const QString &id)
    {
        return state()
            .database()
            .dbQueue()
            .read([&](storage::SqlConnection &db) {
                for (const storage::Wiki &wiki : storage::WikiRepository::fetchAll(db))
                    if (wiki.id == id)
                        return wiki.markdownStatus;
                return storage::MarkdownStatus::pending;
            })
            .value();
    }

    storage::ProcessingStatus statusOf(const QString &id)
    {
        return state()
            .database()
            .dbQueue()
            .read([&](storage::SqlConnection &db) {
                return storage::SourceRepository::source(db, id)->processingStatus;
            })
            .value();
    }

    std::unique_ptr<AppStateLaunch> launchState;
    quorlin::test::ManualDelayedCalls clock;
    std::unique_ptr<AppDelegate> delegate;
    int reconfigurations = 0;
    int sessionSaves = 0;
};

TEST_F(ProgramLaunchTest, BootstrapPublishesTheEnginesAndRecoversInterruptedSources)
{
    saveSource(QStringLiteral("interrupted"), storage::ProcessingStatus::processing);
    saveInterruptedPage(QStringLiteral("page"));
    makeDelegate();
    QSignalSpy bootstrapped(delegate.get(), &AppDelegate::bootstrapFinished);
    QSignalSpy queueSet(&state(), &AppState::processingQueueChanged);
    delegate->finishLaunching();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bootstrapped.count() == 1; }, 30000));

    EXPECT_EQ(queueSet.count(), 1);
    EXPECT_TRUE(state().processingQueue());
    EXPECT_TRUE(state().searchEngine());
    EXPECT_TRUE(state().wikiResynthesizer());
    EXPECT_EQ(reconfigurations, 1);
    // The recovery ran before the queue was handed out; with no AI route the source waits.
    EXPECT_EQ(statusOf(QStringLiteral("interrupted")), storage::ProcessingStatus::pending);
    // So did the wiki's: a page without its file is marked failed.
    EXPECT_EQ(pageStatusOf(QStringLiteral("page")), storage::MarkdownStatus::failed);

    ASSERT_TRUE(QTest::qWaitFor([&] { return state().modelStatus() == ModelStatus::ready(); }, 30000));

    delegate->prepareToQuit();
    EXPECT_EQ(sessionSaves, 1);
    // A stopped queue refuses new work at once.
    EXPECT_TRUE(state().processingQueue()->kick().isFinished());
}

// The account page is asked for once; a second link stores the same request silently.
TEST_F(ProgramLaunchTest, SignInLinksLeaveOneAccountSettingsRequest)
{
    makeDelegate();
    QSignalSpy requests(&state(), &AppState::pendingRequestChanged);
    delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=denied"));
    delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=denied"));
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(state().pendingRequest(), AppRequest::settings(SettingsPage::account));

    state().setPendingRequest(std::nullopt);
    state().setOnboardingPresented(true);
    delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=again"));
    EXPECT_EQ(state().pendingRequest(), std::nullopt);
    EXPECT_EQ(state().auth().lastError(), QStringLiteral("again"));
}

} // namespace
} // namespace quorlin::app
