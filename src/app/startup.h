#pragma once

#include "storage/databaseerror.h"
#include "storage/datalocations.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {

class AppState;

// How the one fatal failure of start-up (no usable database) reaches the user and ends the
// process. The program's shows a critical QMessageBox where a screen can show it (not on the
// offscreen or minimal platform of a headless run, where the failure is only logged) and
// exits; tests record both.
struct FatalStorageFailure {
    // Shows a critical alert with message, informative text and one button; returns once it is
    // closed, however that happened.
    std::function<void(const QString &message, const QString &informative, const QString &button)>
        showAlert;
    // Ends the process with status. The program's never returns.
    std::function<void(int status)> exit;

    static FatalStorageFailure system();
};

// The informative text of the fatal alert: what to check, whether the old file was touched
// (movedAside: a damaged file was set aside), two line feeds, then the error's description
// (nothing when there is none).
QString fatalStorageInformativeText(bool movedAside, const std::optional<QString> &errorDescription);

// Builds the one application state of the process, before any window exists, over the locations
// the caller built once: opens the database (see AppDatabase::openDatabaseRecovering) and
// records where a damaged file was set aside (damagedDatabaseLocation()), removes revision rows
// whose snapshot file is gone, starts the check of the database's pages (databaseDamageFound())
// and the shared usage counters and report outbox, then makes the embedding service (nothing
// loaded), the sign-in controller (signed in when a session is stored) and the state with its
// repositories.
//
// Without a usable database it shows the alert "Quorlin 를 열 수 없어요" with one button "종료"
// through failure and ends the process with status 1; returns null only when failure.exit
// returned. GUI thread.
std::unique_ptr<AppState> makeAppState(const storage::DataLocations &locations,
                                       const FatalStorageFailure &failure = FatalStorageFailure::system());

// Where start-up set a damaged database file aside, for the main window's notice; empty when
// the database opened as it was. Set by every makeAppState(), whether or not it succeeded.
QString damagedDatabaseLocation();

// The check of every page of the open database that start-up runs on a worker thread (SQLite's
// quick check, which only reads: nothing is moved while the program runs). Finishes with the
// damage found, for the main window's notice as damagedDatabaseLocation() is, or with none when
// the file is sound or the check could not run to its end; both are logged. The main window
// attaches to it with QFuture::then(context, ...) and never waits on it. Meaningful once
// makeAppState() has returned a state; GUI thread.
QFuture<std::optional<storage::DatabaseError>> databaseDamageFound();

} // namespace quorlin::app
