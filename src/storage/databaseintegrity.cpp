#include "storage/databaseintegrity.h"

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <QStringList>

#include <sqlite3.h>

namespace quorlin::storage {

namespace {
// Enough of SQLite's findings for the log; the rest only repeats the same damage.
constexpr int reportedFindings = 10;
} // namespace

Result<void, DatabaseError> checkDatabaseIntegrity(DatabaseQueue &queue)
{
    auto findings = queue.read([](SqlConnection &db) {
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
