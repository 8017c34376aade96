#include "app/appdelegate.h"
#include "app/undoabledeletion.h"

#include "app/linkrelay.h"
#include "appstatefixture.h"
#include "app/searchmodeltask.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "scriptedembeddingservice.h"
#include "scriptedinstaller.h"
#include "services/authcontroller.h"
#include "services/crashmarkersource.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "support/closedport.h"
#include "support/datarootfixture.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"
#include "support/scopedbackendenvironment.h"
#include "support/scopedtestguardoff.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

namespace quorlin::app {
namespace {

using testing::ScriptedEmbeddingService;
using testing::ScriptedInstaller;

// The state the delegate reads and writes, over a real database and sign-in controller.
class RecordingState : public LaunchState {
public:
    RecordingState(storage::DatabaseQueue &queue, const storage::DataLocations &locations)
        : m_sources(queue, locations), m_wikis(queue, locations),
          m_embedding(locations.modelsDirectory())
    {
        restartSignIn();
    }

    // A new sign-in controller over the same keychain, as the next start of the program makes.
    void restartSignIn()
    {
        m_auth.reset();
        // A sign-in can start (no browser is opened); nothing is ever sent to the address.
        services::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        m_auth = std::make_unique<services::AuthController>(config, services::AuthController::BrowserOpener{},
                                                            m_keychain.keychain());
    }
    // A session stored in the keychain (signed in from the next restartSignIn()), or none.
    void storeSession(bool stored)
    {
        if (stored)
            m_keychain.storeSession();
        else
            m_keychain.keychain().remove(m_keychain.keychain().sessionAccount);
    }

    services::AuthController &auth() const override { return *m_auth; }
    bool isOnboardingPresented() const override { return onboarding; }
    void requestAccountSettings() override { ++accountRequests; }
    ModelStatus modelStatus() const override { return status; }
    void setModelStatus(const ModelStatus &next) override
    {
        status = next;
        statuses.append(next);
    }
    void setModelFailureReason(const QString &reason) override { failureReason = reason; }
    const storage::SourceRepository &sourceRepository() const override { return m_sources; }
    const storage::WikiRepository &wikiRepository() const override { return m_wikis; }
    search::EmbeddingService &embeddingService() const override { return m_embedding; }
    bool isDatabaseNew() const override { return false; }

    bool onboarding = false;
    int accountRequests = 0;
    ModelStatus status;
    QList<ModelStatus> statuses;
    std::optional<QString> failureReason;

private:
    storage::SourceRepository m_sources;
    storage::WikiRepository m_wikis;
    mutable ScriptedEmbeddingService m_embedding;
    test::MemoryKeychain m_keychain;
    std::unique_ptr<services::AuthController> m_auth;
};

// Engines that only record the bootstrap's calls, with the installer's state at queue creation.
class RecordingEngines : public BootstrapEngines {
public:
    RecordingEngines(QStringList &steps, const ScriptedInstaller &installer)
        : m_steps(steps), m_installer(installer)
    {
    }
    void createProcessingQueue() override
    {
        m_steps.append(QStringLiteral("createProcessingQueue"));
        installerIdleAtQueue = m_installer.calls().isEmpty();
    }
    QFuture<void> recoverProcessing() override { return step("recoverProcessing"); }
    void publishProcessingQueue() override { step("publishProcessingQueue"); }
    void createSearchAndWiki() override { step("createSearchAndWiki"); }
    QFuture<void> recoverWiki() override { return step("recoverWiki"); }
    void publishSearchAndWiki() override { step("publishSearchAndWiki"); }
    void startProcessingRound() override { step("startProcessingRound"); }
    void backfillWikiEmbeddings() override { step("backfillWikiEmbeddings"); }
    void backfillAfterModelLoad() override { step("backfillAfterModelLoad"); }
    void stop() override { step("stop"); }

    bool installerIdleAtQueue = false;

private:
    QFuture<void> step(const char *name)
    {
        m_steps.append(QLatin1String(name));
        return QtFuture::makeReadyFuture();
    }

    QStringList &m_steps;
    const ScriptedInstaller &m_installer;
};

class AppDelegateTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        queue = quorlin::test::openMigratedTestDatabase(locations().supportDirectory());
        ASSERT_TRUE(queue);
        state = std::make_unique<RecordingState>(*queue, locations());
        installer = std::make_shared<ScriptedInstaller>();
    }

    void TearDown() override
    {
        delegate.reset();
        services::CrashMarkerSource::removeHandler();
        DataRootFixture::TearDown();
    }

    // A delegate whose window hook counts in raised how often it brought a window forward.
    void makeDelegateCountingRaises(int &raised)
    {
        AppDelegate::Hooks hooks = recordingHooks();
        hooks.bringWindowForward = [&raised] {
            ++raised;
            return true;
        };
        makeDelegate({}, std::move(hooks));
        QTest::qWait(0); // what earlier tests posted is delivered before the count begins
    }

    // Every hook records its name in steps.
    AppDelegate::Hooks recordingHooks()
    {
        const auto record = [this](const char *name) {
            return [this, name] { steps.append(QLatin1String(name)); };
        };
        AppDelegate::Hooks hooks;
        hooks.startUpdater = record("updater");
        hooks.restoreSession = record("restoreSession");
        hooks.saveSessionOnChange = record("saveSessionOnChange");
        hooks.applyAppearance = record("appearance");
        hooks.startCapture = record("capture");
        hooks.saveSession = record("saveSession");
        hooks.purgeDropStaging = [this] { purges.fetchAndAddRelaxed(1); };
        hooks.startNoteFolders = record("startNoteFolders");
        hooks.handQueueToCapture = record("handQueueToCapture");
        return hooks;
    }

    void makeDelegate(AppDelegate::Services services = {}, std::optional<AppDelegate::Hooks> hooks = {})
    {
        services.reconfigureAI = [this] { steps.append(QStringLiteral("reconfigureAI")); };
        services.installer = installer;
        services.clock = &clock;
        auto owned = std::make_unique<RecordingEngines>(steps, *installer);
        engines = owned.get();
        delegate = std::make_unique<AppDelegate>(*state, std::move(owned), std::move(services),
                                                 hooks ? std::move(*hooks) : recordingHooks());
    }

    // Runs the event loop until the bootstrap and the model task are over; the long bound only
    // keeps a broken test from hanging the run.
    bool runBootstrap()
    {
        QSignalSpy bootstrapped(delegate.get(), &AppDelegate::bootstrapFinished);
        if (!QTest::qWaitFor([&] { return bootstrapped.count() > 0 && delegate->modelTask(); }, 30000))
            return false;
        return QTest::qWaitFor([&] { return state->status == ModelStatus::ready()
                                            || state->status == ModelStatus::failed(); },
                               30000);
    }

    std::unique_ptr<storage::DatabaseQueue> queue;
    std::unique_ptr<RecordingState> state;
    std::shared_ptr<ScriptedInstaller> installer;
    quorlin::test::ManualDelayedCalls clock;
    QStringList steps;
    QAtomicInt purges;
    RecordingEngines *engines = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchRunsItsNineStepsInOrderAndQueuesTheBootstrap)
{
    quorlin::test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    quorlin::test::ScopedBackendEnvironment backend(closed.baseUrl());
    quorlin::test::ScopedTestGuardOff guardOff;
    const QString support = locations().supportDirectory();
    {
        QFile marker(services::CrashMarkerSource::markerPathIn(support));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("signal=11\ntime=1700000000\n");
    }
    services::DiagnosticsReporter diagnostics(QDir(support).filePath(QStringLiteral("outbox")));
    services::UsageStats usage(QDir(support).filePath(QStringLiteral("usage")));
    AppDelegate::Services services;
    services.diagnostics = &diagnostics;
    services.usage = &usage;
    services.crashMarkerPath = services::CrashMarkerSource::markerPathIn(support);
    services.reconfigureAI = [this] { steps.append(QStringLiteral("reconfigureAI")); };
    services.installer = installer;
    services.clock = &clock;

    // Steps 2 and 3 leave their marks before the session is restored (step 4), not before the
    // updater (step 1).
    QStringList seenAtUpdater;
    QStringList seenAtRestore;
    const auto marks = [&] {
        QStringList seen;
        if (!services::DiagnosticsReporter::outboxFiles(diagnostics.outboxFolder()).isEmpty())
            seen.append(QStringLiteral("crash filed"));
        for (const QJsonObject &day : usage.loadAllDays())
            if (day.value(QStringLiteral("app_open")).toInt() == 1)
                seen.append(QStringLiteral("app_open"));
        return seen;
    };
    AppDelegate::Hooks hooks = recordingHooks();
    hooks.startUpdater = [&] {
        steps.append(QStringLiteral("updater"));
        seenAtUpdater = marks();
    };
    hooks.restoreSession = [&] {
        steps.append(QStringLiteral("restoreSession"));
        seenAtRestore = marks();
    };
    auto owned = std::make_unique<RecordingEngines>(steps, *installer);
    delegate = std::make_unique<AppDelegate>(*state, std::move(owned), services, hooks);

    quorlin::test::LogCapture log;
    delegate->finishLaunching();
    EXPECT_EQ(steps, (QStringList{"updater", "restoreSession", "saveSessionOnChange", "appearance",
                                  "capture"}));
    EXPECT_TRUE(seenAtUpdater.isEmpty());
    EXPECT_EQ(seenAtRestore, (QStringList{"crash filed", "app_open"}));
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Coordinator initialized, shortcuts registered")), 1);
    // The bootstrap waits for the event loop: nothing of it ran inside finishLaunching.
    EXPECT_EQ(state->status, ModelStatus::idle());

    // Step 8: both events rebuild the AI engines. The bootstrap (which makes them once) runs
    // first, so its own steps cannot be taken for the events'.
    ASSERT_TRUE(runBootstrap());
    steps.clear();
    platform::EventBus::instance().post(events::aiSettingsChanged);
    platform::EventBus::instance().post(events::authStateChanged);
    platform::EventBus::instance().post(events::sourceSaved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.count(QStringLiteral("reconfigureAI")) >= 2; }, 30000));
    EXPECT_EQ(steps.mid(0, 2), (QStringList{"reconfigureAI", "reconfigureAI"}));
    delegate.reset(); // stops the usage upload loop's user before the counters go
}

TEST_F(AppDelegateTest, BootstrapTidiesThenMakesTheEnginesInOrder)
{
    makeDelegate();
    delegate->finishLaunching();
    steps.clear();
    ASSERT_TRUE(runBootstrap());
    EXPECT_EQ(purges.loadRelaxed(), 1);
    // The model task started after the queue existed; its backfill came once the model loaded.
    EXPECT_TRUE(engines->installerIdleAtQueue);
    QStringList bootstrapSteps = steps;
    bootstrapSteps.removeAll(QStringLiteral("backfillAfterModelLoad"));
    EXPECT_EQ(bootstrapSteps,
              (QStringList{"createProcessingQueue", "recoverProcessing", "startNoteFolders",
                           "publishProcessingQueue", "handQueueToCapture", "createSearchAndWiki",
                           "recoverWiki", "publishSearchAndWiki", "reconfigureAI",
                           "startProcessingRound", "backfillWikiEmbeddings"}));
    EXPECT_EQ(steps.count(QStringLiteral("backfillAfterModelLoad")), 1);
    EXPECT_EQ(state->statuses.first(), ModelStatus::loading());
    EXPECT_EQ(state->status, ModelStatus::ready());
    EXPECT_EQ(installer->calls(), (QStringList{"fetch", "install"}));
}

TEST_F(AppDelegateTest, QuitSavesTheSessionAndStopsTheEnginesOnce)
{
    makeDelegate();
    delegate->finishLaunching();
    ASSERT_TRUE(runBootstrap());
    steps.clear();
    delegate->handleApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(steps.isEmpty());
    delegate->handleApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(steps, QStringList{"saveSession"});
    steps.clear();
    delegate->prepareToQuit();
    delegate->prepareToQuit();
    EXPECT_EQ(steps, (QStringList{"saveSession", "stop"}));
}

// Erasing all local data, then turning inactive and quitting: the session file is not written
// back, and a deletion still waiting for its commit is dropped instead of committed.
TEST_F(AppDelegateTest, AnErasureIsNotUndoneByTheQuit)
{
    const QString session = QDir(locations().supportDirectory()).filePath(QStringLiteral("session.json"));
    const QString committed = QDir(locations().dataRoot()).filePath(QStringLiteral("committed"));
    UndoableDeletion deletion(clock);
    AppDelegate::Hooks hooks = recordingHooks();
    hooks.saveSession = [&] {
        QFile file(session);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    };
    hooks.abandonPendingWrites = [&] {
        steps.append(QStringLiteral("abandon"));
        deletion.clear();
    };
    makeDelegate({}, hooks);
    delegate->finishLaunching();
    ASSERT_TRUE(runBootstrap());
    deletion.schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m1")}, {}, {}, [&] {
        QFile file(committed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    });
    delegate->saveSession();
    ASSERT_TRUE(QFileInfo::exists(session));
    steps.clear();

    const QStringList left = delegate->eraseAllLocalData([&] {
        steps.append(QStringLiteral("erase"));
        return storage::AppDatabase::eraseAllLocalData(locations(), nullptr);
    });
    delegate->handleApplicationState(Qt::ApplicationInactive);
    deletion.commitNow(); // what aboutToQuit runs
    delegate->prepareToQuit();

    EXPECT_TRUE(left.isEmpty());
    EXPECT_TRUE(delegate->isErasing());
    EXPECT_EQ(steps, (QStringList{"abandon", "erase", "stop"}));
    EXPECT_FALSE(QFileInfo::exists(session));
    EXPECT_FALSE(QFileInfo::exists(committed));
}

// Quitting before the bootstrap ran: nothing is made afterwards.
TEST_F(AppDelegateTest, QuitBeforeTheBootstrapMakesNoEngine)
{
    makeDelegate();
    delegate->finishLaunching();
    delegate->prepareToQuit();
    QTest::qWait(0);
    EXPECT_FALSE(delegate->modelTask());
    EXPECT_EQ(steps.mid(5), (QStringList{"saveSession", "stop"}));
}

// The program hands the bootstrap's start to its main window: the event loop turning is not
// enough, the bootstrap begins when the start is called.
TEST_F(AppDelegateTest, ADeferredBootstrapBeginsOnlyWhenStarted)
{
    std::function<void()> start;
    AppDelegate::Hooks hooks = recordingHooks();
    hooks.deferBootstrap = [&start](std::function<void()> startBootstrap) {
        start = std::move(startBootstrap);
    };
    makeDelegate({}, std::move(hooks));
    delegate->finishLaunching();
    ASSERT_TRUE(start);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->status, ModelStatus::idle());
    EXPECT_FALSE(delegate->modelTask());
    EXPECT_EQ(purges.loadRelaxed(), 0);

    steps.clear();
    start();
    ASSERT_TRUE(runBootstrap());
    EXPECT_EQ(purges.loadRelaxed(), 1);
    EXPECT_EQ(steps.first(), QStringLiteral("createProcessingQueue"));
}

// A quit, or the delegate's end, before the window showed: a late start tidies and makes nothing.
TEST_F(AppDelegateTest, ADeferredBootstrapStartedAfterTheQuitDoesNothing)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "delegate gone" : "quitting");
        std::function<void()> start;
        AppDelegate::Hooks hooks = recordingHooks();
        hooks.deferBootstrap = [&start](std::function<void()> startBootstrap) {
            start = std::move(startBootstrap);
        };
        makeDelegate({}, std::move(hooks));
        delegate->finishLaunching();
        delegate->prepareToQuit();
        if (destroyed)
            delegate.reset();
        steps.clear();
        start();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(purges.loadRelaxed(), 0);
        EXPECT_TRUE(steps.isEmpty());
        EXPECT_EQ(state->status, ModelStatus::idle());
    }
}

TEST_F(AppDelegateTest, LinksAreLoggedByHostOnlyAndRequestTheAccountPage)
{
    struct Case {
        const char *link;
        bool onboarding;
        QStringList lines;
        bool requests;
        std::optional<QString> authError; // what the sign-in controller made of it
    };
    const QString unparsed = QStringLiteral("[Quorlin][auth] URL 이벤트를 해석하지 못함");
    const QString refused = QStringLiteral("로그인을 마치지 못했어요.");
    const Case cases[] = {
        {"quorlin://auth/callback?error=denied&code=secret", false,
         {"[Quorlin][auth] URL 수신: quorlin://auth"}, true, refused},
        {"quorlin://auth/callback?error=later", true, {"[Quorlin][auth] URL 수신: quorlin://auth"},
         false, refused},
        {"mailto:someone", false, {"[Quorlin][auth] URL 수신: mailto://"}, false, std::nullopt},
        {"no-scheme/path", false, {"[Quorlin][auth] URL 수신: ?://"}, false, std::nullopt},
        {"", false, {unparsed}, false, std::nullopt},
        {"quorlin://a b/%zz", false, {unparsed}, false, std::nullopt},
    };
    makeDelegate();
    QSignalSpy posts(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        state->onboarding = c.onboarding;
        state->accountRequests = 0;
        posts.clear();
        // The sign-in the callbacks answer.
        state->auth().startSignIn();
        quorlin::test::LogCapture log;
        delegate->handleUrl(QString::fromUtf8(c.link));
        QTest::qWait(0);
        QStringList authLines = log.lines().filter(QStringLiteral("[auth] URL"));
        EXPECT_EQ(authLines, c.lines);
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        EXPECT_EQ(state->accountRequests, c.requests ? 1 : 0);
        EXPECT_EQ(posts.size(), c.requests ? 1 : 0);
        if (c.authError) {
            EXPECT_EQ(state->auth().lastError(), c.authError);
        }
    }
}

// A sign-in link comes back while the browser has the desktop: 0.25 s later a window of the
// program is brought forward, also while the onboarding card is shown (which asks for no
// settings page); with no window on screen, one line says so.
TEST_F(AppDelegateTest, ALinkBringsAWindowForwardAlsoUnderTheOnboardingCard)
{
    int raised = 0;
    bool anyWindow = true;
    AppDelegate::Hooks hooks = recordingHooks();
    hooks.bringWindowForward = [&] {
        ++raised;
        return anyWindow;
    };
    makeDelegate({}, std::move(hooks));
    const QString noWindow = QStringLiteral("[Quorlin][auth] 옮길 창을 찾지 못해 Space 이동을 건너뜀");
    for (const bool onboarding : {true, false}) {
        SCOPED_TRACE(onboarding);
        state->onboarding = onboarding;
        raised = 0;
        state->auth().startSignIn();
        quorlin::test::LogCapture log;
        delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=denied"));
        clock.advance(AppDelegate::bringForwardDelay - std::chrono::milliseconds(1));
        EXPECT_EQ(raised, 0);
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(raised, 1);
        EXPECT_FALSE(log.lines().contains(noWindow));
    }
    EXPECT_EQ(state->accountRequests, 1);

    // A text that is no link brings nothing forward.
    raised = 0;
    delegate->handleUrl(QString());
    clock.advance(AppDelegate::bringForwardDelay);
    EXPECT_EQ(raised, 0);

    anyWindow = false;
    state->auth().startSignIn();
    quorlin::test::LogCapture log;
    delegate->handleUrl(QStringLiteral("quorlin://auth/callback?error=again"));
    clock.advance(AppDelegate::bringForwardDelay);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(log.lines().contains(noWindow));
}

// Links come from any page or process: only a sign-in callback that the controller acted on asks
// for the account page and brings a window forward. An error callback counts only while a
// sign-in started here waits, and what it shows is the program's own text, never the link's.
TEST_F(AppDelegateTest, OnlyACallbackTheSignInTookMovesTheWindows)
{
    int raised = 0;
    makeDelegateCountingRaises(raised);
    QSignalSpy posts(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested);
    const QString planted = QString::fromLatin1(
        QUrl::toPercentEncoding(QStringLiteral("세션이 만료됐어요. evil.example 에서 다시 로그인하세요")));
    const QString plantedCallback = QStringLiteral("quorlin://auth/callback?error=access_denied&error_description=") + planted;
    const QString signupOff = QStringLiteral("quorlin://auth/callback#error=x&error_code=signup_disabled");
    const QString bare = QStringLiteral("quorlin://auth/callback");
    const QString elsewhere = QStringLiteral("quorlin://evil.example/settings?error_description=") + planted;
    const struct {
        QString link;
        bool waiting;                // a sign-in started here waits for its callback
        std::optional<QString> error; // none: the link changes nothing but the log
    } cases[] = {
        {plantedCallback, true, QStringLiteral("로그인을 마치지 못했어요.")},
        {plantedCallback, false, std::nullopt},
        {signupOff, true, QStringLiteral("지금은 새 계정을 만들 수 없어요.")},
        {signupOff, false, std::nullopt},
        {bare, true, QStringLiteral("로그인 정보를 읽지 못했어요. 다시 로그인해 주세요.")},
        {bare, false, std::nullopt},
        {elsewhere, true, std::nullopt},
        {elsewhere, false, std::nullopt},
        {QStringLiteral("quorlin://auth/other?error=denied"), true, std::nullopt},
        {QStringLiteral("mailto:someone"), true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString() + (c.waiting ? " waiting" : " not waiting"));
        state->auth().cancelSignIn();
        if (c.waiting)
            state->auth().startSignIn();
        state->accountRequests = 0;
        posts.clear();
        raised = 0;
        QSignalSpy errors(&state->auth(), &services::AuthController::lastErrorChanged);
        delegate->handleUrl(c.link);
        clock.advance(AppDelegate::bringForwardDelay);
        QTest::qWait(0);
        const bool acts = c.error.has_value();
        EXPECT_EQ(state->accountRequests, acts ? 1 : 0);
        EXPECT_EQ(posts.size(), acts ? 1 : 0);
        EXPECT_EQ(raised, acts ? 1 : 0);
        EXPECT_EQ(errors.isEmpty() ? std::optional<QString>() : state->auth().lastError(), c.error);
    }
}

// A sign-in code reaches the sign-in only while a sign-in that this program started waits for it,
// also when the program was started again in between (its verifier is still stored). Any other
// callback leaves the page, the window and the messages as they were, with one log line.
TEST_F(AppDelegateTest, ASignInCodeCountsOnlyWhileASignInOfThisProgramWaits)
{
    int raised = 0;
    makeDelegateCountingRaises(raised);
    QSignalSpy posts(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested);
    const QString code = QStringLiteral("quorlin://auth/callback?code=forged-code");
    const QString error = QStringLiteral("quorlin://auth/callback?error=server_error&error_code=x");
    const QString bare = QStringLiteral("quorlin://auth/callback?state=x");
    const QString network = QStringLiteral("네트워크를 확인해 주세요.");
    const QString refused = QStringLiteral("로그인을 마치지 못했어요.");
    const QString unread = QStringLiteral("로그인 정보를 읽지 못했어요. 다시 로그인해 주세요.");
    const struct {
        const char *name;
        QString link;
        bool signedIn;
        bool started;   // a sign-in was started here
        bool restarted; // and the program started again before the link came
        std::optional<QString> text; // none: nothing changes on screen
    } cases[] = {
        {"signed in, nothing waits: code", code, true, false, false, std::nullopt},
        {"signed in, nothing waits: error", error, true, false, false, std::nullopt},
        {"signed in, nothing waits: bare", bare, true, false, false, std::nullopt},
        {"signed out, nothing waits: code", code, false, false, false, std::nullopt},
        {"signed in, sign-in waits: code", code, true, true, false, network},
        {"signed out, sign-in waits: code", code, false, true, false, network},
        {"signed out, sign-in waits: error", error, false, true, false, refused},
        {"kept across a restart: code", code, false, true, true, network},
        {"kept across a restart, signed in: code", code, true, true, true, network},
        {"kept across a restart: error", error, false, true, true, refused},
        {"kept across a restart: bare", bare, false, true, true, unread},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state->auth().cancelSignIn();
        state->storeSession(c.signedIn);
        state->restartSignIn();
        if (c.started)
            state->auth().startSignIn();
        if (c.restarted)
            state->restartSignIn();
        ASSERT_EQ(state->auth().lastError(), std::nullopt);
        state->accountRequests = 0;
        posts.clear();
        raised = 0;
        QSignalSpy errors(&state->auth(), &services::AuthController::lastErrorChanged);
        quorlin::test::LogCapture log;
        delegate->handleUrl(c.link);
        clock.advance(AppDelegate::bringForwardDelay);
        QTest::qWait(0);
        const bool acts = c.text.has_value();
        EXPECT_EQ(state->accountRequests, acts ? 1 : 0);
        EXPECT_EQ(posts.size(), acts ? 1 : 0);
        EXPECT_EQ(raised, acts ? 1 : 0);
        if (acts) {
            // An accepted code is exchanged; the closed port answers it with the network text.
            ASSERT_TRUE(QTest::qWaitFor([&] { return state->auth().lastError() && !state->auth().isWorking(); }, 60000));
            EXPECT_EQ(state->auth().lastError(), c.text);
            continue;
        }
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(state->auth().lastError(), std::nullopt);
        EXPECT_EQ(state->auth().state().isSignedIn(), c.signedIn);
        QStringList said = log.lines().filter(QStringLiteral("[Quorlin][auth] "));
        said.removeIf([](const QString &line) { return line.contains(QStringLiteral("URL 수신")); });
        EXPECT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(QStringLiteral("forged-code"))) << line.toStdString();
    }
}

// The link this start was given and one relayed by a second start both reach the sign-in.
TEST_F(AppDelegateTest, RelayedAndArgumentLinksReachTheSignIn)
{
    makeDelegate();
    LinkRelay relay(QDir(tempPath()).filePath(QStringLiteral("links")));
    ASSERT_EQ(relay.listen(), LinkRelay::Listening::listening);
    state->auth().startSignIn();
    delegate->takeLinks(relay, {QStringLiteral("quorlin"),
                                QStringLiteral("quorlin://auth/callback?error=first")});
    EXPECT_EQ(state->auth().lastError(), QStringLiteral("로그인을 마치지 못했어요."));
    state->auth().startSignIn();
    std::future<LinkRelay::Delivery> sent = std::async(std::launch::async, [&] {
        return LinkRelay::sendToRunningInstance(
            QStringLiteral("quorlin://auth/callback#error=second&error_code=signup_disabled"),
            QDir(tempPath()).filePath(QStringLiteral("links")));
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state->auth().lastError() == QStringLiteral("지금은 새 계정을 만들 수 없어요."); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(sent.get(), LinkRelay::Delivery::accepted);
    EXPECT_EQ(state->accountRequests, 2);
}

// A later start's "activate" line: relayed to the delegate, which asks for the main window
// whether or not another window (a capture popup, a toast) is on screen.
TEST_F(AppDelegateTest, AnActivateLineOfALaterStartAsksForTheMainWindow)
{
    makeDelegate();
    const QString name = QDir(tempPath()).filePath(QStringLiteral("links"));
    LinkRelay relay(name);
    ASSERT_EQ(relay.listen(), LinkRelay::Listening::listening);
    delegate->takeLinks(relay, {QStringLiteral("quorlin")});
    QSignalSpy posts(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested);
    const auto opens = [&] {
        return int(posts.size());
    };
    quorlin::test::LogCapture log;

    std::future<LinkRelay::Delivery> sent = std::async(std::launch::async, [name] {
        return LinkRelay::sendToRunningInstance(QString(LinkRelay::activateRequest), name);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens() == 1; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(sent.get(), LinkRelay::Delivery::accepted);
    EXPECT_EQ(state->accountRequests, 0);

    QWidget popup(nullptr, Qt::Tool);
    popup.show();
    delegate->handleReopen();
    QTest::qWait(0);
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Another start asked to show Quorlin: showing the main window")), 2);
}

} // namespace
} // namespace quorlin::app
