#include "app/startup.h"

#include "platform/log.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"
#include "storage/databaseintegrity.h"
#include "storage/revisionfiles.h"
#include "storage/sourcerevision.h"
#include "storage/wikirevision.h"

#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace quorlin::app {

namespace {
// The one database of the process, kept until it ends; the application state takes it over
// once it exists.
std::unique_ptr<storage::AppDatabase> database;
QString movedAsideTo;
QFuture<std::optional<storage::DatabaseError>> integrityCheck;

// A process stopped between removing a snapshot file and its row leaves a revision that
// cannot be opened; nothing else writes yet, so such rows can go before the history shows them.
void forgetRevisionsWithoutSnapshots(const QString &dataRoot)
{
    for (QLatin1String table : {storage::SourceRevision::tableName, storage::WikiRevision::tableName}) {
        const auto removed =
            storage::removeRevisionsWithoutSnapshots(database->dbQueue(), table, dataRoot);
        if (!removed)
            logWarning(QStringLiteral("Revisions without snapshot not checked in %1: %2")
                           .arg(table, removed.error().description()));
        else if (removed.value() > 0)
            logInfo(QStringLiteral("Removed %1 %2 rows whose snapshot file is gone")
                        .arg(removed.value())
                        .arg(table));
    }
}

// A page damaged on disk goes unseen by the opening, which reads only the schema; SQLite's quick
// check reads every page, off the GUI thread. Damage is only reported: the file is in use now,
// so nothing is moved while the program runs.
void startIntegrityCheck()
{
    storage::DatabaseQueue *queue = &database->dbQueue();
    integrityCheck = QtConcurrent::run([queue]() -> std::optional<storage::DatabaseError> {
        const auto checked = storage::checkDatabaseIntegrity(*queue);
        if (checked)
            return std::nullopt;
        if (!checked.error().isCorruption()) {
            logInfo(QStringLiteral("Database check did not run to its end: ")
                    + checked.error().description());
            return std::nullopt;
        }
        logWarning(QStringLiteral("Database check found damage (the file stays in place): ")
                   + checked.error().description());
        return checked.error();
    });
    // Closing the database waits for the check, so the connection never closes under it.
    database->addStopHook([check = integrityCheck]() mutable { check.waitForFinished(); });
}

} // namespace

int prepareStartup(const storage::DataLocations &locations)
{
    // Migrates, or sets a damaged file aside and starts a fresh one; only a database that
    // cannot be opened at all stops the program.
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    if (!opening.database) {
        logWarning(QStringLiteral("Cannot open the database, quitting: ")
                   + (opening.error ? opening.error->description() : QString()));
        return 1;
    }
    // Only tests start up twice in one process: the earlier database's check ends first.
    if (database)
        database->close();
    database = std::move(opening.database);
    movedAsideTo = opening.movedAsideTo;
    forgetRevisionsWithoutSnapshots(locations.dataRoot());
    startIntegrityCheck();
    // The counters and the report outbox live in the support folder of these locations.
    services::UsageStats::startShared(locations.supportDirectory());
    services::DiagnosticsReporter::startShared(locations.supportDirectory());
    logInfo(QStringLiteral("Start-up finished"));
    return 0;
}

QString damagedDatabaseLocation()
{
    return movedAsideTo;
}

QFuture<std::optional<storage::DatabaseError>> databaseDamageFound()
{
    return integrityCheck;
}

} // namespace quorlin::app
