#include "app/appdelegate.h"

#include "app/datahousekeeping.h"
#include "app/futurewatch.h"
#include "app/linkrelay.h"
#include "app/searchmodeltask.h"
#include "platform/appcommands.h"
#include "platform/storedchanges.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "search/embeddingservice.h"
#include "services/authcontroller.h"
#include "services/crashmarkersource.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::app {

AppDelegate::AppDelegate(LaunchState &state, std::unique_ptr<BootstrapEngines> engines,
                         Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_engines(std::move(engines)),
      m_services(std::move(services)), m_hooks(std::move(hooks))
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_services.installer);
    // The process lives on without windows: the tray and the global shortcuts keep working.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &AppDelegate::handleApplicationState);
}

AppDelegate::~AppDelegate()
{
    // The housekeeping worker and the model task use the state's database and embedding
    // service; both finish before this returns.
    platform::dropOrWaitFor(m_housekeeping);
    delete m_modelTask;
}

void AppDelegate::finishLaunching()
{
    Q_ASSERT(isGuiThread());
    if (m_hooks.startUpdater)
        m_hooks.startUpdater();

    if (m_services.diagnostics) {
        // Files the crash of the last run, if any, and arms the handler for this one.
        m_crashMarkers = std::make_unique<services::CrashMarkerSource>(m_services.crashMarkerPath);
        m_services.diagnostics->subscribe(*m_crashMarkers);
        m_services.diagnostics->sendPendingInBackground();
    }

    if (m_services.usage)
        m_services.usage->appDidLaunch();

    if (m_hooks.restoreSession)
        m_hooks.restoreSession();
    // After the restore, so that restoring schedules no save.
    if (m_hooks.saveSessionOnChange)
        m_hooks.saveSessionOnChange();
    if (m_hooks.applyAppearance)
        m_hooks.applyAppearance();
    if (m_hooks.startCapture) {
        m_hooks.startCapture();
        logInfo(QStringLiteral("Coordinator initialized, shortcuts registered"));
    }

    for (const auto signal : {&platform::StoredChanges::aiSettingsChanged, &platform::StoredChanges::authStateChanged})
        connect(&platform::StoredChanges::instance(), signal, this, [this] {
            if (m_services.reconfigureAI)
                m_services.reconfigureAI();
        });

    if (m_hooks.deferBootstrap) {
        // The start may come after the delegate is gone (a quit before the window showed).
        m_hooks.deferBootstrap([delegate = QPointer<AppDelegate>(this)] {
            if (delegate)
                QMetaObject::invokeMethod(delegate, &AppDelegate::bootstrapServices, Qt::QueuedConnection);
        });
        return;
    }
    QMetaObject::invokeMethod(this, &AppDelegate::bootstrapServices, Qt::QueuedConnection);
}

void AppDelegate::handleUrl(const QString &link)
{
    Q_ASSERT(isGuiThread());
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid()) {
        logAuth(QStringLiteral("URL 이벤트를 해석하지 못함"));
        return;
    }
    // Scheme and host only: the path and the query carry the sign-in code.
    logAuth(QStringLiteral("URL 수신: ") + (url.scheme().isEmpty() ? QStringLiteral("?") : loggable(url.scheme()))
            + QStringLiteral("://") + loggable(url.host()));
    // Links come from any page or process: only one the sign-in acted on may move the windows.
    if (!m_state.auth().handleAuthCallback(url))
        return;
    // While the onboarding is shown it shows the sign-in itself, so no settings page is asked for.
    if (!m_state.isOnboardingPresented()) {
        m_state.requestAccountSettings();
        platform::AppCommands::instance().openMemoryWindow();
    }
    // The browser the sign-in ran in has the desktop now: the window the result shows in comes
    // to the front, after the window the request above opens has come up.
    if (!m_hooks.bringWindowForward)
        return;
    platform::DelayedCalls &clock = m_services.clock ? *m_services.clock : platform::DelayedCalls::system();
    clock.callLater(bringForwardDelay, this, [this] {
        if (!m_hooks.bringWindowForward())
            logAuth(QStringLiteral("옮길 창을 찾지 못해 Space 이동을 건너뜀"));
    });
}

void AppDelegate::handleReopen()
{
    Q_ASSERT(isGuiThread());
    // Always the main window: a visible capture popup, toast or torn-off window is not what the
    // user asked for by starting the program again.
    logInfo(QStringLiteral("Another start asked to show Quorlin: showing the main window"));
    platform::AppCommands::instance().openMemoryWindow();
}

void AppDelegate::takeLinks(LinkRelay &relay, const QStringList &arguments)
{
    connect(&relay, &LinkRelay::linkReceived, this,
            [this](const QUrl &link) { handleUrl(link.toString(QUrl::FullyEncoded)); });
    connect(&relay, &LinkRelay::activateRequested, this, &AppDelegate::handleReopen);
    if (const std::optional<QString> link = LinkRelay::linkArgument(arguments))
        handleUrl(*link);
}

void AppDelegate::saveSession()
{
    Q_ASSERT(isGuiThread());
    // The erased session must not come back with the last window layout.
    if (m_erasing)
        return;
    if (m_hooks.saveSession)
        m_hooks.saveSession();
}

void AppDelegate::handleApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationInactive)
        saveSession();
}

void AppDelegate::prepareToQuit()
{
    Q_ASSERT(isGuiThread());
    if (m_quitting)
        return;
    m_quitting = true;
    saveSession();
    m_stopHousekeeping.cancel();
    if (m_modelTask)
        m_modelTask->stop();
    // Preparing the model cannot be stopped part-way: nothing waits for it any more (the model
    // task, the queue, the search and the wiki would each hold up the quit for it).
    m_state.embeddingService().abandonLoads();
    m_engines->stop();
}

QStringList AppDelegate::eraseAllLocalData(const std::function<QStringList()> &erase)
{
    Q_ASSERT(isGuiThread());
    m_erasing = true;
    if (m_hooks.abandonPendingWrites)
        m_hooks.abandonPendingWrites();
    return erase();
}

void AppDelegate::bootstrapServices()
{
    if (m_quitting)
        return;
    if (m_state.modelStatus() != ModelStatus::loading())
        m_state.setModelStatus(ModelStatus::loading());

    ModelStatusAccess access{
        [this] { return m_state.modelStatus(); },
        [this](const ModelStatus &status) { m_state.setModelStatus(status); },
        [this](const QString &reason) { m_state.setModelFailureReason(reason); }};
    m_modelTask = new SearchModelTask(
        access, m_services.installer, m_state.embeddingService(),
        m_services.clock ? *m_services.clock : platform::DelayedCalls::system(),
        [this] { m_engines->backfillAfterModelLoad(); }, this);

    // Files and rows of a large library take a while: off the GUI thread and behind what the
    // user asks for meanwhile, in the order the steps need, in pages that a quit can stop between.
    m_housekeeping = platform::runInBackground([sources = m_state.sourceRepository(),
                                                wikis = m_state.wikiRepository(),
                                                purge = m_hooks.purgeDropStaging,
                                                launchedAt = m_launchedAt, newDatabase = m_state.isDatabaseNew(),
                                                stop = m_stopHousekeeping] {
        tidyDataFolders(sources, wikis, purge, launchedAt, newDatabase, [&stop] { return stop.isCancelled(); });
    });
    onFinished(m_housekeeping, this, [this] { continueAfterHousekeeping(); });
}

void AppDelegate::continueAfterHousekeeping()
{
    if (m_quitting)
        return;
    m_engines->createProcessingQueue();
    // The model task starts only now, after the housekeeping and the queue.
    m_modelTask->start();
    onFinished(m_engines->recoverProcessing(), this, [this] { continueAfterQueueRecovery(); });
}

void AppDelegate::continueAfterQueueRecovery()
{
    if (m_quitting)
        return;
    if (m_hooks.startNoteFolders)
        m_hooks.startNoteFolders();
    m_engines->publishProcessingQueue();
    // New captures wake the queue from now on.
    if (m_hooks.handQueueToCapture)
        m_hooks.handQueueToCapture();
    m_engines->createSearchAndWiki();
    onFinished(m_engines->recoverWiki(), this, [this] { continueAfterWikiRecovery(); });
}

void AppDelegate::continueAfterWikiRecovery()
{
    if (m_quitting)
        return;
    m_engines->publishSearchAndWiki();
    // All three consumers exist now: the note generator, the wiki synthesizer, the chat engine.
    if (m_services.reconfigureAI)
        m_services.reconfigureAI();
    m_engines->startProcessingRound();
    m_engines->backfillWikiEmbeddings();
    Q_EMIT bootstrapFinished();
}

} // namespace quorlin::app
