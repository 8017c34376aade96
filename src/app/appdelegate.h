#pragma once

#include "app/bootstrapengines.h"
#include "app/launchstate.h"
#include "app/modelinstaller.h"
#include "platform/delayedcalls.h"
#include "services/cancellationtoken.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace quorlin::services {
class CrashMarkerSource;
class DiagnosticsReporter;
class UsageStats;
} // namespace quorlin::services

namespace quorlin::app {

class LinkRelay;
class SearchModelTask;

// The owner of the launch: made once the QApplication exists, it runs the nine launch steps,
// takes the "quorlin" links, saves the session when the program turns inactive or quits, and
// starts the bootstrap that brings up the models and the engines.
//
// Launch (finishLaunching), strictly in this order:
//   1 updater (a hook; none yet)       2 crash reports of the last run filed, outbox sent
//   3 usage: application opened        4 session restored (hook)
//   5 session saved on change (hook)   6 appearance (hook)
//   7 capture coordinator (hook) and its log line
//   8 "aiSettingsChanged" and "quorlin.authStateChanged" rebuild the AI engines
//   9 the bootstrap, queued: it runs once finishLaunching has returned; with the deferBootstrap
//     hook, once the program calls the start it was handed (its main window is on screen).
//
// Bootstrap: model status loading; the model task made; the data folders tidied on a worker;
// then the processing queue, and only now the model task starts; the queue's recovery; the
// note folders and the queue handed out; search engine and re-synthesizer with the wiki's
// recovery; the AI engines rebuilt; a processing round and the backfills. No step waits on
// the GUI thread: each hop comes back by a queued call.
//
// The workspace and the capture sit beside or above this layer, so their steps are hooks that
// the program fills.
//
// Threads: GUI thread only (asserted).
class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> startUpdater;
        std::function<void()> restoreSession;
        std::function<void()> saveSessionOnChange;
        std::function<void()> applyAppearance;
        // Makes and starts the capture coordinator; empty while there is none.
        std::function<void()> startCapture;
        // Writes the session file at once.
        std::function<void()> saveSession;
        // The bootstrap's: old dropped-file copies purged (on a worker), the note folders
        // watched, the new queue handed to the capture coordinator.
        std::function<void()> purgeDropStaging;
        std::function<void()> startNoteFolders;
        std::function<void()> handQueueToCapture;
        // Erasing all local data: drops the pending deletion and closes the stores that write
        // into the data folders (session file, usage counters) for good, so nothing is written
        // into the emptied folders before the program has ended.
        std::function<void()> abandonPendingWrites;
        // Raises and activates the window a sign-in link comes back to; false when no window
        // of the program is on screen.
        std::function<bool()> bringWindowForward;
        // Takes the bootstrap's start, for the program to call once its main window has been
        // shown, so the housekeeping's walk over every memo never competes with the window's
        // build and first paint. Empty: the bootstrap is queued at the end of the launch.
        std::function<void(std::function<void()> startBootstrap)> deferBootstrap;
    };

    struct Services {
        // The shared instances (null: the step is skipped).
        services::UsageStats *usage = nullptr;
        services::DiagnosticsReporter *diagnostics = nullptr;
        // Where the crash handler leaves its marker (CrashMarkerSource::markerPathIn).
        QString crashMarkerPath;
        // Rebuilds the three AI consumers over the current route (AIWiring::reconfigureAI).
        std::function<void()> reconfigureAI;
        // The model installer (required) and the clock its retries wait on.
        std::shared_ptr<ModelInstaller> installer;
        platform::DelayedCalls *clock = nullptr; // null: the Qt timers
    };

    // state must outlive the delegate; the engines are the delegate's.
    AppDelegate(LaunchState &state, std::unique_ptr<BootstrapEngines> engines, Services services,
                Hooks hooks, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The nine launch steps; returns with the bootstrap queued. Call once.
    void finishLaunching();

    // A "quorlin" link, relayed by another start or given to this one: logged by scheme and host
    // only (its path and query carry the sign-in code) and handed to the sign-in controller.
    // Only when the controller acted on it (its callback, see handleAuthCallback) does more
    // follow: unless the onboarding is shown (it shows the sign-in itself), the account settings
    // are requested and so is the main window (AppCommands::openMemoryWindow); either way, 0.25 s
    // later a window is brought forward (the hook), or a line says there was none. Any other
    // link, and a text that is no URL, changes nothing but the log.
    static constexpr std::chrono::milliseconds bringForwardDelay{250};
    void handleUrl(const QString &link);
    // Another start of the program asked this one to show itself (the desktop's reopen): asks
    // for AppCommands::openMemoryWindow, which the window manager answers by showing, raising
    // and activating the main window, whatever else is on screen. Logged.
    void handleReopen();
    // Every link and show request relay receives from now on, and the first "quorlin:"
    // argument of this start.
    void takeLinks(LinkRelay &relay, const QStringList &arguments);

    // Writes the session file at once (the program turned inactive, or quits).
    void saveSession();
    void handleApplicationState(Qt::ApplicationState state);
    // At quit (its step of platform::QuitSteps): the session saved (unless erasing), the data-folder housekeeping
    // told to stop, the model download stopped, the queue stopped.
    void prepareToQuit();
    // All local data is about to be erased and the program to quit: from now on neither the
    // inactive state nor the quit writes the session file, and the pending writes are abandoned
    // (the hook). Then erase returns what could not be removed.
    QStringList eraseAllLocalData(const std::function<QStringList()> &erase);
    bool isErasing() const { return m_erasing; }

    // The model task, once the bootstrap made it; null before.
    SearchModelTask *modelTask() const { return m_modelTask; }

Q_SIGNALS:
    // The bootstrap's last step ran (the model task and the backfills may still run).
    void bootstrapFinished();

private:
    void bootstrapServices();
    void continueAfterHousekeeping();
    void continueAfterQueueRecovery();
    void continueAfterWikiRecovery();

    LaunchState &m_state;
    std::unique_ptr<BootstrapEngines> m_engines;
    Services m_services;
    Hooks m_hooks;
    std::unique_ptr<services::CrashMarkerSource> m_crashMarkers;
    SearchModelTask *m_modelTask = nullptr; // child of this
    QFuture<void> m_housekeeping;
    // Set at quit: the housekeeping stops before its next page, so the quit waits for one page
    // at most, however large the library.
    services::CancellationToken m_stopHousekeeping;
    bool m_quitting = false;
    bool m_erasing = false;
    // Before any window can start an import: the start-up sweep leaves copies made since alone.
    const QDateTime m_launchedAt = QDateTime::currentDateTime();
};

} // namespace quorlin::app
