/*
 * Runs AppDelegate's launch, link handling and quit against real state and engines in one process,
 * with test doubles where the installer, the embedding model, delayed calls and the AI server
 * would be. Tests put rows, folders or server replies in place first, then call makeDelegate and
 * finishLaunching and wait for bootstrapFinished or a later effect. The pause test skips the
 * delegate and drives ProgramEngines itself, so it can choose when writes fail. Results are read
 * back from the database or from the shared AppState, which the delegate, the launch state and the
 * engines all work on.
 */
#include "app/aiwiring.h"
#include "app/appdelegate.h"
#include "app/appstate.h"
#include "app/appstatelaunch.h"
#include "app/nyraaiconsumers.h"
#include "app/programengines.h"
#include "app/searchmodeltask.h"
#include "appstatefixture.h"
#include "chat/chatengineprotocol.h"
#include "platform/appcommands.h"
#include "platform/credentialstore.h"
#include "processing/markdowngenerator.h"
#include "processing/processingqueue.h"
#include "scriptedembeddingservice.h"
#include "scriptedinstaller.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"
#include "support/fakeopenaiserver.h"
#include "support/manualdelayedcalls.h"
#include "support/storagefailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>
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
        // The order matters: the fixture comes first, the folders must exist before the state is
        // made over them, and the launch state takes a reference to that finished state.
        AppStateFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        m_state = makeState(std::make_unique<testing::ScriptedEmbeddingService>(modelsPath()));
        launchState = std::make_unique<AppStateLaunch>(state());
    }

    void TearDown() override
    {
        // The delegate goes before the fixture is torn down, because it was given a pointer to
        // clock and callbacks that reach into this object and its state.
        delegate.reset();
        AppStateFixture::TearDown();
    }

    // Kept out of SetUp so that a test can save rows or create folders before there is a delegate
    // to launch.
    void makeDelegate()
    {
        AppDelegate::Services services;
        services.installer = std::make_shared<testing::ScriptedInstaller>();
        services.clock = &clock;
        // Reads reconfigure when called, not when the delegate is made, so a test may set it after
        // makeDelegate as long as that is before finishLaunching. The check is needed because
        // calling an empty std::function throws.
        services.reconfigureAI = [this] {
            ++reconfigurations;
            if (reconfigure)
                reconfigure();
        };
        AppDelegate::Hooks hooks;
        hooks.saveSession = [this] { ++sessionSaves; };
        // As the program fills it.
        hooks.startNoteFolders = [this] { state().noteFolders().start(); };
        delegate = std::make_unique<AppDelegate>(*launchState, std::make_unique<ProgramEngines>(state()),
                                                 std::move(services), std::move(hooks));
    }

    // A failed ASSERT here leaves only this helper, not the test that called it; the test then
    // goes on without the row.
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

    // Whether the database refuses every update of a memo row, with SQLite's full-disk message.
    void refuseSourceUpdates(bool refused)
    {
        // The trigger stays in the schema until it is dropped, so calls must alternate true and
        // false: creating it twice or dropping it when absent is an SQL error. It fires on updates
        // alone, so reads and inserts still work, and ABORT undoes the refused statement. SQLite
        // reports a constraint error here; just the message reads like a full disk.
        const QString sql = refused ? QStringLiteral("CREATE TRIGGER disk_full BEFORE UPDATE ON source BEGIN "
                                                     "SELECT RAISE(ABORT, 'database or disk is full'); END")
                                    : QStringLiteral("DROP TRIGGER disk_full");
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { db.execute(sql); }).ok());
    }

    // Saves the row alone, in the processing state, and writes no markdown file for it, which is
    // the condition the recovery has to notice.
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

    // An id that is not found gives pending. The caller expects failed, so a lost page cannot pass
    // for a recovered one.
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

    // The id must belong to a saved memo, since the lookup's result is dereferenced without a
    // check.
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

    // Declared before the delegate, as clock is, so that both outlive it: members are destroyed in
    // reverse order.
    std::unique_ptr<AppStateLaunch> launchState;
    quorlin::test::ManualDelayedCalls clock;
    std::unique_ptr<AppDelegate> delegate;
    int reconfigurations = 0;
    std::function<void()> reconfigure; // the wiring a test adds behind the count
    int sessionSaves = 0;
};

TEST_F(ProgramLaunchTest, BootstrapPublishesTheEnginesAndRecoversInterruptedSources)
{
    saveSource(QStringLiteral("interrupted"), storage::ProcessingStatus::processing);
    saveInterruptedPage(QStringLiteral("page"));
    makeDelegate();
    // Both spies are attached before the launch starts, so no signal can be missed and a count of
    // 1 means exactly one.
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

    // Waited for separately, as the bootstrap's end does not by itself show that the model is
    // ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().modelStatus() == ModelStatus::ready(); }, 30000));

    delegate->prepareToQuit();
    // Exactly 1 also shows that nothing during the launch saved the session.
    EXPECT_EQ(sessionSaves, 1);
    // A stopped queue refuses new work at once.
    EXPECT_TRUE(state().processingQueue()->kick().isFinished());
}

// The bootstrap starts the folder store: the folders on disk are listed and the notes folder
// is watched from then on.
TEST_F(ProgramLaunchTest, BootstrapStartsTheNoteFolderStore)
{
    const QDir notes(locations().notesDirectory());
    // One mkpath makes both the parent and its child, which is why two folders are expected below,
    // as paths relative to the notes folder.
    ASSERT_TRUE(notes.mkpath(QStringLiteral("회의/2024")));
    makeDelegate();
    QSignalSpy bootstrapped(delegate.get(), &AppDelegate::bootstrapFinished);
    delegate->finishLaunching();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bootstrapped.count() == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().noteFolders().isRefreshing(); }, 30000));
    EXPECT_EQ(state().noteFolders().folders(), (QStringList{"회의", "회의/2024"}));

    // Created after the first listing has settled and with no refresh asked for here, so the new
    // name can only arrive through the watch.
    ASSERT_TRUE(notes.mkpath(QStringLiteral("새 폴더")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state().noteFolders().folders().contains(QStringLiteral("새 폴더")); },
                                30000));
    delegate->prepareToQuit();
}

// The account page is asked for once; a second link stores the same request silently.
TEST_F(ProgramLaunchTest, SignInLinksLeaveOneAccountSettingsRequest)
{
    makeDelegate();
    QSignalSpy requests(&platform::AppCommands::instance(), &platform::AppCommands::requested);
    // Each link answers a sign-in that waits for it.
    for (int i = 0; i < 2; ++i) {
        state().auth().startSignIn();
        delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=denied"));
    }
    // Lets queued events run before counting, so that a second request arriving late would still
    // be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(platform::AppCommands::instance().waiting(), platform::AppRequest::settings(platform::SettingsPage::account));

    // Clears the request left by the first two links; otherwise the nullopt check below would see
    // the old one. With onboarding presented, the third link must leave no request but still
    // record its error.
    platform::AppCommands::instance().take();
    state().setOnboardingPresented(true);
    state().auth().startSignIn();
    delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=again"));
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::AppCommands::instance().waiting(), std::nullopt);
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(state().auth().lastError(), QStringLiteral("로그인을 마치지 못했어요."));
}

// Writes the same note for every source.
class FixedNoteGenerator : public processing::MarkdownGenerator {
public:
    // Ignores its arguments and succeeds at once, so a pause in the test below comes from the
    // database and not from the generation.
    Result<processing::GeneratedNote, processing::NoteGenerationError>
    generate(const storage::Source &, const ProgressHandler &, const services::CancellationToken &) const override
    {
        processing::GeneratedNote note;
        note.title = QStringLiteral("정리");
        note.markdown = QStringLiteral("# 정리\n\n본문");
        return note;
    }
};

// The sidebar's pause line says why the queue stopped: another program writing the database is
// told as that, never as a full disk; a full disk as the storage it needs. Writes that work
// again take the line away.
TEST_F(ProgramLaunchTest, TheProcessingPauseTellsItsCause)
{
    using Failure = quorlin::test::StorageFailure;
    const struct {
        Failure::Kind kind;
        QString told;
    } cases[] = {
        {Failure::Kind::locked, storage::DatabaseError::lockedText},
        {Failure::Kind::full, QStringLiteral("저장하지 못해 정리를 멈췄어요. 저장 공간을 확인해 주세요.")},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(Failure::name(c.kind));
        // Both cases share one database, so each needs its own memo: waiting-1 for the lock,
        // waiting-2 for the full disk.
        const QString id = QStringLiteral("waiting-%1").arg(++made);
        saveSource(id, storage::ProcessingStatus::pending);
        ProgramEngines engines(state());
        engines.createProcessingQueue();
        engines.publishProcessingQueue();
        const std::shared_ptr<processing::ProcessingQueue> queue = state().processingQueue();
        ASSERT_TRUE(queue);
        {
            // A full disk as the existing queue test makes it: the row's update refused.
            std::optional<Failure> lock;
            // The lock frees itself when the optional leaves this block, while the trigger has to
            // be dropped by hand at its end. Either way writes work again before the kick.
            if (c.kind == Failure::Kind::locked)
                lock.emplace(state().database().dbQueue(), c.kind);
            else
                refuseSourceUpdates(true);
            // Handing over the generator is what sets the queue to work on the waiting memo;
            // nothing has kicked it yet.
            queue->setMarkdownGenerator(std::make_shared<FixedNoteGenerator>()).waitForFinished();
            EXPECT_TRUE(QTest::qWaitFor([&] { return state().processingPause().has_value(); }, 30000));
            EXPECT_EQ(state().processingPause().value_or(QString()), c.told);
            if (!lock)
                refuseSourceUpdates(false);
        }
        // The same memo is taken up again after the failure and must end completed, so the pause
        // did not lose it or leave it failed.
        queue->kick().waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state().processingPause().has_value(); }, 30000));
        EXPECT_EQ(statusOf(id), storage::ProcessingStatus::completed);
        // Stops this round's engines before they go out of scope and the next round publishes
        // another queue.
        engines.stop();
    }
}

// Headless, a source saved before the launch is written into a note through the own-key route
// once the bootstrap has given the queue its generator.
TEST_F(ProgramLaunchTest, PendingSourceIsProcessedOverTheOwnKeyRoute)
{
    // A fresh UUID keeps this run's key apart from a real one and from those of parallel runs.
    const QString keyAccount =
        QStringLiteral("test_launch_openai_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Also serves as the probe for the key store: a false result skips the test before a server,
    // key or environment variable needs undoing.
    if (!platform::deleteCredential(keyAccount))
        GTEST_SKIP() << "no Secret Service in this session";
    quorlin::test::FakeOpenAIServer server;
    ASSERT_TRUE(server.start());
    qputenv("QUORLIN_OPENAI_BASE_URL", server.baseUrl().toUtf8());
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-test"), keyAccount));
    const QJsonObject note{{QStringLiteral("title"), QStringLiteral("회의")},
                           {QStringLiteral("markdown"), QStringLiteral("# 회의\n\n본문")},
                           {QStringLiteral("summary"), QStringLiteral("요약")},
                           {QStringLiteral("tags"), QJsonArray{QStringLiteral("회의")}}};
    // The note is JSON inside JSON: the object is written out as compact text, and that text
    // becomes the content of the completion. It is queued before the launch so the first request
    // finds an answer.
    server.enqueueChat(quorlin::test::ScriptedReply::json(
        200, quorlin::test::FakeOpenAIServer::completion(
                 QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact)))));
    saveSource(QStringLiteral("waiting"), storage::ProcessingStatus::pending);

    {
        AIWiring wiring(state(),
                        std::make_unique<NyraAIConsumers>(state().database().dbQueue(), locations()),
                        keyAccount);
        makeDelegate();
        reconfigure = [&wiring] { wiring.reconfigureAI(); };
        delegate->finishLaunching();
        // EXPECT rather than ASSERT, so that a timeout still reaches the removal of the key and
        // the environment variable below.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return statusOf(QStringLiteral("waiting")) == storage::ProcessingStatus::completed; },
            60000));
        EXPECT_TRUE(state().chatEngine());
        // Must happen inside this block: the delegate's callback reaches wiring by reference, and
        // wiring ends with the block.
        delegate.reset();
    }
    platform::deleteCredential(keyAccount);
    qunsetenv("QUORLIN_OPENAI_BASE_URL");
    const auto requests = server.chatRequests();
    // Stops here when no request came, since the next line reads the first one. Its header shows
    // that the key saved above was the one sent.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].headers.value("authorization"), QByteArray("Bearer sk-test"));
}

} // namespace
} // namespace quorlin::app
