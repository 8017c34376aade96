#pragma once

#include "platform/result.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace quorlin::app {

class AppState;

// What a start tells the user while it waits for the earlier Quorlin to end: a small window that
// stays until the wait is over and opens nothing else; its button only puts it away. Nothing
// shows where no screen can show it. GUI thread.
class EndingInstanceNotice {
public:
    static const QString message;     // "Quorlin이 아직 종료하는 중이에요…"
    static const QString informative; // that the window opens once it has ended

    EndingInstanceNotice();
    ~EndingInstanceNotice();
    void show();
    void hide();

private:
    std::unique_ptr<QMessageBox> m_box;
};

// Why start-up could not make the application state: the critical alert to show and the
// status to end the process with. Only a database that cannot be opened gives one.
struct StartupFailure {
    QString message;     // "Quorlin 를 열 수 없어요"
    QString informative; // see fatalStorageInformativeText
    QString button;      // "종료"
    int exitStatus = 1;
    // "다시 시도" when trying again may help: another program held the database past the wait,
    // or the disk had no room, and nothing was moved or changed. None otherwise.
    std::optional<QString> retryButton;
};

// What start-up tells before any window when the library opened but cannot save yet: the disk
// has no room left (storage::AppDatabase::isShortOfSpace).
struct StartupNotice {
    QString message;     // "저장 공간이 가득 찼어요"
    QString informative; // that the memos can be read and saving waits for space
    QString button;      // "열기": goes on with the library as it is
    QString retryButton; // "다시 시도": opens the library again, once room has been made
};

// Shows notice as a warning alert and returns once it is closed: true when the user asked to
// try again. Where no screen can show it (a headless run) it returns false at once, the notice
// having been logged by start-up. GUI thread.
bool showStartupNotice(const StartupNotice &notice);

// Shows failure as a critical alert with its buttons and returns once it is closed: true when
// the user asked to try again. Where no screen can show it (the offscreen or minimal platform
// of a headless run) it returns false at once, the failure having been logged by start-up.
// GUI thread.
bool showStartupFailure(const StartupFailure &failure);

// The informative text of the fatal alert: what to check, whether the old file was touched
// (movedAside: a damaged file was set aside), two line feeds, then the error's description
// (nothing when there is none).
QString fatalStorageInformativeText(bool movedAside, const std::optional<QString> &errorDescription);
// The informative text when another program held the database past the wait: what happened,
// and that nothing was touched.
QString lockedStorageInformativeText();

// What start-up made, for the launch and the main window.
struct StartedApp {
    std::unique_ptr<AppState> state;
    // Where a damaged database file was set aside, for the main window's notice; empty when the
    // database opened as it was.
    QString damagedDatabaseLocation;
    // The check of every page of the open database (SQLite's quick check, which only reads:
    // nothing is moved while the program runs), on a worker thread and a connection of its own,
    // begun by checkDatabase(): the launch calls it once the main window is on screen, so a
    // large file never holds up the window. The queue's reads and writes go on meanwhile (see
    // DatabaseQueue::readAside). Finishes with the damage found, or with none
    // when the file is sound or the check did not run to its end (closing the database stops it,
    // or keeps it from beginning); both are logged. The main window attaches to it with
    // QFuture::then(context, ...) and never waits on it; closing the database waits for it.
    QFuture<std::optional<storage::DatabaseError>> databaseDamageFound;
    // Begins that check; calls after the first, and calls after the database closed, do nothing.
    // GUI thread.
    std::function<void()> checkDatabase;
    // The usage counters and the report outbox of these locations, for the delegate; the state
    // already counts with the counters' recorder. Both must outlive the state.
    std::unique_ptr<services::UsageStats> usage;
    std::unique_ptr<services::DiagnosticsReporter> diagnostics;
    // What to tell before the window: set when the disk had no room (the page check then does
    // not run: no second connection can read a file held alone).
    std::optional<StartupNotice> notice;
};

// Builds the one application state of the process, before any window exists, over the locations
// the caller built once: opens the database (see AppDatabase::openDatabaseRecovering), removes
// revision rows whose snapshot file is gone, prepares the check of the database's pages (begun
// by StartedApp::checkDatabase), starts the usage counters and report outbox, then makes the
// embedding service (nothing loaded), the sign-in controller (signed in when a session is
// stored) and the state with its repositories.
//
// Without a usable database it logs why and returns the failure "Quorlin 를 열 수 없어요" with
// one button "종료" and exit status 1, for the caller to show and end with; nothing else is
// started then. A lock another program held past the wait, or a disk without room, adds
// "다시 시도": the caller may call again. A library opened on a disk without room comes with
// the notice; to try again, the caller lets the first one go before it calls again. GUI thread.
Result<StartedApp, StartupFailure> makeAppState(const storage::DataLocations &locations);

} // namespace quorlin::app
