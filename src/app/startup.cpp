#include "app/startup.h"

#include "platform/log.h"
#include "storage/appdatabase.h"

#include <memory>

namespace quorlin::app {

namespace {
// The one database of the process, kept until it ends; the application state takes it over
// once it exists.
std::unique_ptr<storage::AppDatabase> database;
QString movedAsideTo;
} // namespace

int prepareStartup()
{
    // Migrates, or sets a damaged file aside and starts a fresh one; only a database that
    // cannot be opened at all stops the program.
    auto opening = storage::AppDatabase::openDatabaseRecovering(storage::AppDatabase::databaseURL());
    if (!opening.database) {
        logWarning(QStringLiteral("Cannot open the database, quitting: ")
                   + (opening.error ? opening.error->description() : QString()));
        return 1;
    }
    database = std::move(opening.database);
    movedAsideTo = opening.movedAsideTo;
    logInfo(QStringLiteral("Start-up finished"));
    return 0;
}

QString damagedDatabaseLocation()
{
    return movedAsideTo;
}

} // namespace quorlin::app
