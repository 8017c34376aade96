#include "storage/databaseintegrity.h"

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <QStringList>

#include <sqlite3.h>

#include <stop_token>

namespace quorlin::storage {

namespace {
// Enough of SQLite's findings for the log; the rest only repeats the same damage.
constexpr int reportedFindings = 10;
// SQLite's virtual machine steps between two looks at the stop request: few enough that a stop
// asked for just before the check began is seen before its walk over the pages.
constexpr int stepsBetweenStopLooks = 100;

int integrityCheckStopRequested(void *stop)
{
    return static_cast<const std::stop_token *>(stop)->stop_requested() ? 1 : 0;
}
} // namespace

Result<void, DatabaseError> checkDatabaseIntegrity(DatabaseQueue &queue, std::stop_token stop)
{
    auto findings = queue.readAside([&stop](SqlConnection &db) {
        // The walk over the pages is one step of SQLite's machine, which only an interrupt
        // ends; the steps around it look at the request themselves (an interrupt made before
        // the statement starts is forgotten). Both go with this read's connection.
        sqlite3_progress_handler(db.handle(), stepsBetweenStopLooks, &integrityCheckStopRequested,
                                 &stop);
        const std::stop_callback interrupt(stop, [handle = db.handle()] { sqlite3_interrupt(handle); });
        QStringList lines;
        SqlStatement check =
            db.prepare(QStringLiteral("PRAGMA quick_check(%1)").arg(reportedFindings));
        while (check.next())
            lines.append(check.value(0).toString());
        return lines;
    });
    if (!findings)
        return fail(findings.error());
    // A sound file gives the single line "ok".
    if (findings.value() == QStringList{QStringLiteral("ok")})
        return {};
    return fail(DatabaseError(SQLITE_CORRUPT, findings.value().join(QLatin1Char('\n'))));
}

} // namespace quorlin::storage
