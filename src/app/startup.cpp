#include "app/startup.h"

#include "platform/log.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"

#include <memory>

namespace quorlin::app {

namespace {
// The one database of the process, kept until it ends; the application state takes it over
// once it exists.
std::unique_ptr<storage::AppDatabase> database;
QString movedAsideTo;
} // namespace

Result<storage::DataLocations, QString> dataLocationsFromEnvironment()
{
    return storage::DataLocations::fromEnvironment();
}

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
    database = std::move(opening.database);
    movedAsideTo = opening.movedAsideTo;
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

} // namespace quorlin::app
