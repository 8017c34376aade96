#include "ui/window/import/windowimport.h"

#include "app/appstate.h"
#include "capture/droppedfile.h"
#include "capture/notedrag.h"
#include "platform/appcommands.h"
#include "platform/log.h"
#include "platform/quitsteps.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "ui/window/import/importmessages.h"
#include "ui/window/import/importpanel.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/shell/windowrelays.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QtConcurrent>

#include <mutex>
#include <stop_token>
#include <utility>

namespace quorlin::ui::window {

const QString WindowImport::panelTitle = QStringLiteral("가져오기");
const QString WindowImport::panelMessage =
    QStringLiteral("메모로 저장할 파일이나 폴더를 고르세요. 폴더는 안의 글·PDF·이미지를 모두 가져와요.");

namespace {

using importmessages::Toast;

struct ImportOutcome {
    int imported = 0;
    int tooLarge = 0;  // refused for their size
    int notStored = 0; // their copy or their row could not be written (a full disk)
    bool locked = false; // a row could not be written because another program held the database
    bool stopped = false; // the program quit before every file was taken
    QStringList lockedFiles; // those whose rows another program's lock refused: tried again
};

} // namespace

// Shared by the drop's worker and the quit: whichever comes second removes the copies of a drop
// the quit stopped, so they go exactly once whether the copy was still running or had ended.
struct WindowImport::DropStaging {
    QStringList dropped; // the files and folders as the user dropped them
    QString folder;      // the drop's own staging folder
    std::stop_source stop;
    std::mutex mutex;
    bool staged = false; // guarded by mutex: the worker has ended

    // The worker's end; false when the quit stopped the drop (its copies are settled then).
    bool finish()
    {
        const std::lock_guard lock(mutex);
        staged = true;
        if (!stop.stop_requested())
            return true;
        settleAtQuit();
        return false;
    }
    // The quit's stop; the copies are settled here when the worker has ended already.
    void stopAtQuit()
    {
        const std::lock_guard lock(mutex);
        stop.request_stop();
        if (staged)
            settleAtQuit();
    }

private:
    // Dropped files are named as the user dropped them, so their copies can go. Dropped picture
    // data has nothing behind it: its copy is the only one, and it is named instead.
    void settleAtQuit()
    {
        if (!dropped.isEmpty()) {
            QDir(folder).removeRecursively();
            return;
        }
        QStringList copies;
        for (const QFileInfo &copy : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            copies.append(copy.absoluteFilePath());
        if (copies.isEmpty())
            QDir(folder).removeRecursively();
        else
            capture::FileImporter::rememberNotImportedAtQuit(copies);
    }
};

WindowImport::WindowImport(MainWindow *window, platform::DelayedCalls &calls)
    : QObject(window), m_window(window), m_calls(calls)
{
    Q_ASSERT(isGuiThread());
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    platform::StoredChanges &changes = platform::StoredChanges::instance();
    connect(&changes, &platform::StoredChanges::sourcesProcessedTitled, this, &WindowImport::noteProcessed);
    connect(&changes, &platform::StoredChanges::wikisUpdatedTitled, this, &WindowImport::noteWikisUpdated);
    platform::QuitSteps::add(platform::QuitSteps::Step::stopImports, this, [this] { stopImports(); });
    platform::AppCommands &commands = platform::AppCommands::instance();
    connect(&commands, &platform::AppCommands::importRequested, this, [this] {
        if (isReceiving())
            showImportPanel();
    });
    connect(&commands, &platform::AppCommands::dropRejected, this, [this](const QStringList &names) {
        if (!isReceiving())
            return;
        if (const auto toast = importmessages::dropRejection(names))
            m_window->showStatusToast(toast->message, toast->kind);
    });
}

bool WindowImport::isCovered() const
{
    return m_window->state().settingsPage.has_value();
}

bool WindowImport::acceptsDrag(const QMimeData &mime) const
{
    return !isCovered() && !capture::NoteDrag::isOwnDragInFlight() && capture::DroppedFile::canStage(mime);
}

bool WindowImport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const bool taken = drag->mimeData() && acceptsDrag(*drag->mimeData());
        if (taken)
            drag->acceptProposedAction();
        else
            drag->ignore();
        if (m_window->state().isDragOver != taken)
            m_window->setDragOver(taken);
        return true;
    }
    case QEvent::DragLeave:
        if (m_window->state().isDragOver)
            m_window->setDragOver(false);
        return true;
    case QEvent::Drop: {
        auto *dropped = static_cast<QDropEvent *>(event);
        m_window->setDragOver(false);
        if (dropped->mimeData() && drop(*dropped->mimeData()))
            dropped->acceptProposedAction();
        else
            dropped->ignore();
        return true;
    }
    default:
        return false;
    }
}

bool WindowImport::drop(const QMimeData &mime)
{
    // Refused, not swallowed, under the settings page: the source keeps its data.
    if (!acceptsDrag(mime))
        return false;
    const capture::DroppedFile::Items items = capture::DroppedFile::itemsOf(mime);
    auto staging = std::make_shared<DropStaging>();
    staging->dropped = items.files;
    staging->folder = capture::DroppedFile::dropFolderIn(capture::DroppedFile::stagingFolder(), items);
    // Known from here on: a quit while the copy runs, or before its import begins, names the drop.
    const quint64 id = ++m_lastScanId;
    m_staging.insert(id, staging);
    platform::whenFinished(
        QtConcurrent::run(&platform::workPool(),
                          [items, staging] {
                              const QList<capture::DroppedFile> staged =
                                  capture::DroppedFile::stage(items, staging->folder, staging->stop.get_token());
                              return staging->finish() ? staged : QList<capture::DroppedFile>();
                          }),
        this,
        [this, id](const QList<capture::DroppedFile> &staged) {
            // Gone when the quit took it.
            if (!m_staging.remove(id))
                return;
            QStringList paths;
            for (const capture::DroppedFile &file : staged)
                paths.append(file.path());
            if (!paths.isEmpty())
                importPaths(paths);
        });
    return true;
}

void WindowImport::showImportPanel()
{
    if (isCovered() || m_panel)
        return;
    auto *panel = new ImportPanel(m_window);
    m_panel = panel;
    connect(panel, &QDialog::accepted, this, [this, panel] { importPaths(panel->chosen()); });
    panel->open();
}

void WindowImport::importPaths(const QStringList &paths)
{
    if (isCovered() || paths.isEmpty())
        return;
    ++m_running;
    const quint64 scanId = ++m_lastScanId;
    m_scanning.insert(scanId, paths);
    // Walking a chosen folder reads the disk: on a worker too.
    const auto scanned = QtConcurrent::run(&platform::workPool(), [paths] {
        return capture::FileImporter::collectImportable(paths, importmessages::importLimit);
    });
    platform::whenFinished(scanned, this, [this, paths, scanId](const capture::ImportableScan &scan) {
        m_scanning.remove(scanId);
        // The quit kept the chosen paths already.
        if (m_stopImports.isCancelled()) {
            --m_running;
            Q_EMIT importFinished();
            return;
        }
        if (const auto nothing = importmessages::nothingToImport(scan, paths)) {
            --m_running;
            m_window->showStatusToast(nothing->message, nothing->kind);
            Q_EMIT importFinished();
            return;
        }
        runImport(scan);
    });
}

void WindowImport::stopImports()
{
    m_stopImports.cancel();
    // Not imported yet: the files as dropped are what the next start names, not their copies.
    for (const std::shared_ptr<DropStaging> &staging : std::as_const(m_staging)) {
        capture::FileImporter::rememberNotImportedAtQuit(staging->dropped);
        staging->stopAtQuit();
    }
    m_staging.clear();
    // Still being walked: the chosen files and folders themselves are what the next start names.
    for (const QStringList &paths : std::as_const(m_scanning))
        capture::FileImporter::rememberNotImportedAtQuit(paths);
}

void WindowImport::runImport(const capture::ImportableScan &scan)
{
    const app::AppState &state = *m_window->state().appState;
    // Copies: the worker keeps what it needs while the window may go.
    const auto outcomes = QtConcurrent::run(&platform::workPool(),
                                            [files = scan.files, repository = state.sourceRepository(),
                                             queue = state.processingQueue(),
                                             recordUsage = state.usageRecorder(), stop = m_stopImports] {
        ImportOutcome outcome;
        // One after another: the importer writes through the one database queue anyway, and
        // the memos keep the order of the drop.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (stop.isCancelled()) {
                outcome.stopped = true;
                logWarning(QStringLiteral("Import stopped at quit: %1 of %2 files not taken")
                               .arg(files.size() - i)
                               .arg(files.size()));
                // Chosen and not taken: the next start names them with the one being stored, if
                // the quit stopped that one too.
                capture::FileImporter::rememberNotImportedAtQuit(files.mid(i));
                break;
            }
            const QString &file = files.at(i);
            const auto imported = capture::FileImporter::importFile(
                file, repository, capture::wakeQueueOf(queue.get()), recordUsage);
            if (imported.ok()) {
                ++outcome.imported;
                // Kept before for a lock (or an earlier quit): it is a memo now.
                capture::FileImporter::forgetNotImported({file});
                continue;
            }
            switch (imported.error().kind()) {
            case capture::FileImportError::Kind::tooLarge: ++outcome.tooLarge; break;
            case capture::FileImportError::Kind::copyFailed:
            case capture::FileImportError::Kind::database: {
                ++outcome.notStored;
                // A failed copy carries no database error.
                const auto &database = imported.error().databaseError();
                if (database && database->isLocked()) {
                    outcome.locked = true;
                    outcome.lockedFiles.append(file);
                    // Kept at once, so a quit (or a kill) before the lock goes still names it.
                    capture::FileImporter::rememberNotImportedAtQuit({file});
                }
                break;
            }
            case capture::FileImportError::Kind::unsupportedType:
            case capture::FileImportError::Kind::readFailed:
            case capture::FileImportError::Kind::legacyOffice: break;
            case capture::FileImportError::Kind::abandoned: outcome.stopped = true; break;
            }
            logWarning(QStringLiteral("Import failed for ") + loggable(QFileInfo(file).fileName())
                       + QStringLiteral(": ") + imported.error().logText());
            // The database closed under it (the quit, which kept it): the rest are not taken.
            if (outcome.stopped) {
                capture::FileImporter::rememberNotImportedAtQuit(files.mid(i + 1));
                break;
            }
        }
        return outcome;
    });
    platform::whenFinished(outcomes, this, [this, scan](const ImportOutcome &outcome) {
        --m_running;
        if (outcome.stopped) {
            Q_EMIT importFinished();
            return;
        }
        const Toast toast = importmessages::summary(
            scan, outcome.imported, outcome.tooLarge, outcome.notStored,
            outcome.locked ? importmessages::lockNote() : importmessages::storageNote);
        m_window->showStatusToast(toast.message, toast.kind);
        retryOnceUnlocked(outcome.lockedFiles);
        Q_EMIT importFinished();
    });
}

void WindowImport::retryOnceUnlocked(const QStringList &files)
{
    for (const QString &file : files) {
        if (!m_lockedFiles.contains(file))
            m_lockedFiles.append(file);
    }
    if (m_lockedFiles.isEmpty() || m_lockRetry || m_stopImports.isCancelled())
        return;
    m_lockRetry = m_calls.callLater(lockRetryDelay, this, [this] {
        const app::AppState &state = *m_window->state().appState;
        // Without waiting for the other program: a wait would hold every other read of the
        // database queue behind it.
        const auto unlocked = QtConcurrent::run(
            &platform::workPool(),
            [repository = state.sourceRepository()] { return capture::FileImporter::canStoreRows(repository); });
        platform::whenFinished(unlocked, this, [this](bool canStore) {
            m_lockRetry.reset();
            // A quit leaves them kept for the next start.
            if (m_stopImports.isCancelled())
                return;
            if (!canStore) {
                retryOnceUnlocked({});
                return;
            }
            capture::ImportableScan scan;
            scan.files = std::exchange(m_lockedFiles, {});
            ++m_running;
            runImport(scan);
        });
    });
}

bool WindowImport::isReceiving() const
{
    return m_window->relays() && m_window->relays()->isReceiving();
}

void WindowImport::noteWikisUpdated(const QList<platform::StoredChanges::TitledNotice> &notices)
{
    if (!isReceiving())
        return;
    // Each titled page replaces the toast before it: the last one shows.
    for (const platform::StoredChanges::TitledNotice &notice : notices) {
        if (!notice.title.isEmpty())
            m_window->showStatusToast(importmessages::wikiUpdated(notice.title), design::QuorlinToast::Kind::success);
    }
}

void WindowImport::noteProcessed(const QList<platform::StoredChanges::TitledNotice> &notices)
{
    if (!isReceiving() || notices.isEmpty())
        return;
    m_processedCount += static_cast<int>(notices.size());
    const QString &title = notices.last().title;
    m_processedTitle = title.isEmpty() ? std::nullopt : std::optional(title);
    // Each further memo within the delay restarts it: a burst gives one toast. Only this timer
    // is restarted; the status toast's own hide timer is left alone.
    if (m_processedToast)
        m_processedToast->cancel();
    m_processedToast = m_calls.callLater(processedDelay, this, [this] {
        const QString message = importmessages::processed(m_processedCount, m_processedTitle);
        m_processedCount = 0;
        m_processedTitle.reset();
        m_window->showStatusToast(message, design::QuorlinToast::Kind::success);
    });
}

} // namespace quorlin::ui::window
