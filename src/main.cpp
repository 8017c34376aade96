#include "app/aiwiring.h"
#include "app/appdelegate.h"
#include "app/appstate.h"
#include "app/appstatelaunch.h"
#include "app/appupdater.h"
#include "app/firstexposure.h"
#include "app/linkrelay.h"
#include "app/memosaves.h"
#include "app/modelinstaller.h"
#include "app/nyraaiconsumers.h"
#include "app/programengines.h"
#include "app/qtcatalogue.h"
#include "app/startup.h"
#include "capture/capturecoordinator.h"
#include "capture/composerdrafts.h"
#include "capture/droppedfile.h"
#include "capture/fileimporter.h"
#include "capture/permissionsmodel.h"
#include "capture/regionpicker.h"
#include "capture/screenshotcapture.h"
#include "chat/appguide.h"
#include "platform/globalshortcuts.h"
#include "platform/heapretention.h"
#include "platform/log.h"
#include "platform/processorshare.h"
#include "platform/quitsteps.h"
#include "platform/startupprobe.h"
#include "platform/terminationsignals.h"
#include "platform/unwaitedwork.h"
#include "services/crashmarkersource.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"
#include "storage/datalocations.h"
#include "storage/guithreadstorage.h"
#include "storage/sqlconnection.h"
#include "ui/capture/capturepopupcontroller.h"
#include "ui/design/theme/appearance.h"
#include "ui/settings/settingsservices.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/shell/windowmanager.h"
#include "workspace/sessionlaunch.h"
#include "workspace/sessionstore.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace quorlin;

// The launch steps that belong to the workspace and the design, which the application layer
// cannot see.
app::AppDelegate::Hooks workspaceHooks(workspace::Workspace &workspace,
                                       workspace::SessionStore &sessionStore,
                                       const app::AppState &state, const QString &notesFolder)
{
    app::AppDelegate::Hooks hooks;
    hooks.restoreSession = [&workspace, &sessionStore, &state, notesFolder] {
        // A missing or unusable session file leaves the workspace as constructed.
        [[maybe_unused]] const auto reopen = workspace::restoreSessionFile(
            workspace, sessionStore.filePath(),
            workspace::recordRouteResolver(state.sourceRepository(), state.wikiRepository(),
                                           state.conversationRepository(), notesFolder));
    };
    hooks.saveSessionOnChange = [&workspace, &sessionStore] {
        workspace::saveSessionOnChange(workspace, sessionStore);
    };
    hooks.saveSession = [&workspace, &sessionStore] {
        workspace::saveSession(workspace, sessionStore);
    };
    hooks.applyAppearance = &ui::design::applyAppearanceMode;
    return hooks;
}

// The capture roads behind the global shortcuts, made by the launch's startCapture step and kept
// for the program's life. Members are declared in the order they depend on each other.
struct CaptureParts {
    CaptureParts(const app::AppState &state, capture::ComposerDrafts &drafts,
                 services::UsageRecorder recordUsage)
        : screenshots(state.locations(), picker),
          popups({&screenshots, &drafts, std::move(recordUsage), nullptr, &state.memoSaves()}),
          coordinator(state.sourceRepository(), popups, shortcuts,
                      capture::PermissionsModel::shared(), screenshots)
    {
        coordinator.start();
    }

    platform::GlobalShortcuts shortcuts;
    capture::OverlayRegionPicker picker;
    capture::ScreenshotCapture screenshots;
    ui::captureui::CapturePopupController popups;
    capture::CaptureCoordinator coordinator;
};

// The program from its start to the end of its event loop; every object of its own is gone when
// this returns.
int runProgram(int argc, char *argv[])
{
    // Before any model is loaded, so the model's working memory stays mapped between runs.
    quorlin::retainModelSizedHeapBlocks();
    // Before any thread starts: the model runtime's thread pool reads it when it is loaded.
    quorlin::preferPassiveThreadWaiting();
    // From the quit on, the last saves run on the GUI thread (see GuiThreadStorage). Declared
    // first, so it outlives every object that saves as it goes.
    std::optional<storage::GuiThreadStorage::Allowance> quitting;
    QApplication app(argc, argv);
    // The quit's first ended step, before every other object's quit work (platform::QuitSteps).
    // From the quit on, no wait for another program's lock outlasts half a second: a save that
    // began waiting before the quit ends then (its text kept for the next start), and the last
    // saves share what is left, so a held file never holds the quit for their waits added up.
    platform::QuitSteps::add(platform::QuitSteps::Step::boundWaits, &app, [&quitting] {
        quitting.emplace(storage::GuiThreadStorage::Exception::quitSaves);
        storage::SqlConnection::endLockWaitsBy(std::chrono::steady_clock::now() + app::MemoSaves::quitLockWait);
    });
    // SIGINT and SIGTERM quit through the event loop, so the quit's steps save and stop everything.
    // A signal cannot be answered with a refusal: should a window turn the quit down, the event
    // loops end all the same. Caught from here on: one that came during the start-up's work ended
    // the process at once, unsaved, with the signal.
    platform::TerminationSignals terminationSignals;
    bool terminationReceived = false;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::received, &app,
                     [&terminationReceived] {
                         terminationReceived = true;
                         QCoreApplication::quit();
                         QCoreApplication::exit(0);
                     });
    platform::markStartupStage("application");
    platform::markFirstPaints();
    platform::markScrollEnds();
    QApplication::setApplicationName(QStringLiteral("Quorlin"));
    QApplication::setOrganizationName(QStringLiteral("Quorlin"));
    app::installQtKoreanCatalogue(app);
    // One instance per user: any later start (the desktop's for a "quorlin:" link, or the user's
    // own) hands its request over and ends here, before it opens the database or recovers
    // anything that the running instance is working on.
    app::LinkRelay relay;
    {
        // An earlier instance still ending holds the lock: this start opens its window once it
        // has ended, and says so when that takes a while.
        app::EndingInstanceNotice endingNotice;
        app::LinkRelay::EndingWait endingWait;
        endingWait.showNotice = [&endingNotice] { endingNotice.show(); };
        endingWait.hideNotice = [&endingNotice] { endingNotice.hide(); };
        endingWait.isEnding = [&terminationReceived] { return terminationReceived; };
        if (const std::optional<int> status =
                app::LinkRelay::becomeInstanceOrHandOver(relay, QApplication::arguments(), endingWait))
            return *status;
    }
    // Built once and handed to everything that touches a file; bad locations end the program
    // before anything is created.
    const auto locations = storage::DataLocations::fromEnvironment();
    if (!locations) {
        logWarning(QStringLiteral("Cannot use the data folders, quitting: ") + locations.error());
        return 1;
    }

    // In this order: the workspace, the session store, the application state. Declared in
    // that order, the store goes before the workspace and the delegate before the state.
    workspace::Workspace workspace(locations->notesDirectory());
    workspace::SessionStore sessionStore(
        QDir(locations->supportDirectory()).filePath(workspace::SessionStore::fileName));
    // A database that cannot be opened ends the program, after its alert; one that another
    // program holds, or that found no room on the disk, may be tried again as often as the user
    // asks. A library opened on a full disk is told before the window, and may be opened again.
    auto started = app::makeAppState(locations.value());
    for (;;) {
        if (!started) {
            if (!app::showStartupFailure(started.error()))
                return started.error().exitStatus;
        } else if (!started->notice || !app::showStartupNotice(*started->notice)) {
            break;
        } else {
            // Held alone while it is open: let go before it is opened again.
            started.value() = app::StartedApp();
        }
        started = app::makeAppState(locations.value());
    }
    const std::unique_ptr<app::AppState> state = std::move(started.value().state);
    workspace.setUsageRecorder(started->usage->recorder());
    app::AppStateLaunch launchState(*state);
    // The guide names the combinations the user has now, not the defaults.
    app::AIWiring aiWiring(*state, std::make_unique<app::NyraAIConsumers>(
                                       state->database().dbQueue(), locations.value(), [] {
                                           return chat::AppGuide::shortcutTexts(&platform::GlobalShortcuts::keys);
                                       }));

    app::AppDelegate::Services services;
    services.usage = started->usage.get();
    services.diagnostics = started->diagnostics.get();
    services.crashMarkerPath = services::CrashMarkerSource::markerPathIn(locations->supportDirectory());
    services.reconfigureAI = [&aiWiring] { aiWiring.reconfigureAI(); };
    services.installer = std::make_shared<app::DownloadingModelInstaller>(locations->modelsDirectory());
    app::AppDelegate::Hooks hooks =
        workspaceHooks(workspace, sessionStore, *state, locations->notesDirectory());
    std::unique_ptr<CaptureParts> captureParts;
    hooks.startCapture = [&captureParts, &state, &workspace, &started] {
        captureParts = std::make_unique<CaptureParts>(*state, workspace.composerDrafts(),
                                                      started->usage->recorder());
    };
    hooks.handQueueToCapture = [&captureParts, &state] {
        if (captureParts)
            captureParts->coordinator.setProcessingQueue(state->processingQueue().get());
    };
    capture::DroppedFile::setStagingFolder(
        capture::DroppedFile::stagingFolderIn(locations->supportDirectory()));
    // The purge runs on the housekeeping worker, which must not read the drafts: the files they
    // attach are listed here, on the GUI thread, once the session has restored them.
    auto attachedFiles = std::make_shared<QSet<QString>>();
    hooks.restoreSession = [restore = std::move(hooks.restoreSession), attachedFiles, &workspace] {
        restore();
        *attachedFiles = workspace.composerDrafts().attachmentPaths();
    };
    hooks.purgeDropStaging = [attachedFiles] {
        // A copy the stopped-files notice names is what the user is asked to import again.
        QSet<QString> kept = *attachedFiles;
        for (const QString &path : capture::FileImporter::notImportedAtQuit())
            kept.insert(path);
        capture::DroppedFile::purgeStaging(QDateTime::currentDateTime(),
                                           capture::DroppedFile::stagingMaximumAge, kept);
    };
    hooks.startNoteFolders = [&state] { state->noteFolders().start(); };
    // The folders are listed at once for the views; their files are checked once the start-up
    // work is done (start()).
    state->noteFolders().listInBackground();
    // The one update check: the launch starts it; the settings and the menus use it.
    app::AppUpdater updater(app::AppUpdater::programSetup());
    hooks.startUpdater = [&updater] { updater.start(); };
    // The erased folders stay empty until the program has ended: the stores that write into
    // them are closed for good, not only emptied of what they had pending.
    hooks.abandonPendingWrites = [&sessionStore, &state, &started] {
        sessionStore.close();
        started->usage->stopWriting();
        state->undoableDeletion().clear();
    };
    // The windows are made after the delegate; a link that comes back before them finds none.
    QPointer<ui::window::WindowManager> windowsForLinks;
    hooks.bringWindowForward = [&windowsForLinks] {
        return windowsForLinks && windowsForLinks->bringWindowForward();
    };
    // The housekeeping and the rest of the bootstrap wait for the main window to be on screen.
    std::function<void()> startBootstrap;
    hooks.deferBootstrap = [&startBootstrap](std::function<void()> start) {
        startBootstrap = std::move(start);
    };
    app::AppDelegate delegate(launchState, std::make_unique<app::ProgramEngines>(*state),
                              std::move(services), std::move(hooks));

    platform::QuitSteps::add(platform::QuitSteps::Step::stopWork, &delegate, [&delegate] { delegate.prepareToQuit(); });
    platform::QuitSteps::add(platform::QuitSteps::Step::closeLinkRelay, &relay, [&relay] { relay.close(); });

    delegate.finishLaunching();
    // After the session is restored, so the main window opens the torn-off windows it saved.
    ui::settings::SettingsServices settingsServices;
    settingsServices.updater = &updater;
    settingsServices.usage = started->usage.get();
    settingsServices.diagnostics = started->diagnostics.get();
    settingsServices.dataRoot = locations->dataRoot();
    settingsServices.eraseAllLocalData = [&delegate, &state, &locations] {
        return delegate.eraseAllLocalData([&state, &locations] {
            return storage::AppDatabase::eraseAllLocalData(locations.value(), &state->database());
        });
    };
    ui::window::WindowManager::Setup windowSetup;
    windowSetup.settingsServices = &settingsServices;
    if (updater.isConfigured())
        windowSetup.checkForUpdates = [&updater] { updater.checkForUpdates(); };
    windowSetup.workspace = &workspace;
    windowSetup.appState = state.get();
    windowSetup.damagedDatabaseLocation = started->damagedDatabaseLocation;
    windowSetup.databaseDamageFound = started->databaseDamageFound;
    if (captureParts)
        windowSetup.globalShortcuts = &captureParts->shortcuts;
    ui::window::WindowManager windows(std::move(windowSetup));
    windowsForLinks = &windows;
    // Closing the main window only hides it, so the program lives on until it is told to quit
    // (not when the last torn-off window closes behind a hidden main window); without a tray to
    // bring it back, the window manager quits once no window is left.
    QApplication::setQuitOnLastWindowClosed(false);
    windows.showMainWindow();
    // The windows are up: from now on the GUI thread leaves storage to the workers.
    storage::GuiThreadStorage::arm();
    // The check of every page reads aside the queue, so it holds up neither the window nor
    // the reads that follow it.
    const auto startAfterShow = [&started, &startBootstrap] {
        // From the window's first frame on: how long the window stays without an answer.
        platform::watchEventLoopStalls(std::chrono::seconds(60));
        // And any later absence, for spans the benchmark times after the first minute.
        platform::watchEventLoopAbsences(std::chrono::milliseconds(20));
        started->checkDatabase();
        startBootstrap();
    };
    if (QWidget *main = windows.mainWindow(); main && main->windowHandle())
        app::whenFirstExposed(main->windowHandle(), &delegate, startAfterShow);
    else
        startAfterShow();
    delegate.takeLinks(relay, QApplication::arguments());
    platform::markStartupStage("launched");
    // A signal read by a start-up alert's own loop ended only that loop: the main one ends too.
    if (terminationReceived)
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = runProgram(argc, argv);
    // A model still being prepared was left at quit; it uses LibTorch, whose static objects an
    // ordinary exit would destroy under it.
    return platform::UnwaitedWork::endProcess(status);
}
