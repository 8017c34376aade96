/*
 * Brings a database up to date by running the registered steps that its bookkeeping table does not
 * list yet. Plain and resumable migrations share one form, a step that reports whether it is
 * finished, so migrate() needs a single loop. It creates the table first, then reads the recorded
 * identifiers once, then works through the list in registration order.
 */
#include "storage/databasemigrator.h"

#include <QSet>

namespace quorlin::storage {

const QString DatabaseMigrator::bookkeepingTable = QStringLiteral("schema_migrations");

void DatabaseMigrator::registerMigration(const QString &identifier, Step step)
{
    // Always returning true makes a plain step finish on its first call, so its change and its
    // record share one transaction.
    registerResumableMigration(identifier, [step = std::move(step)](SqlConnection &db) {
        step(db);
        return true;
    });
}

void DatabaseMigrator::registerResumableMigration(const QString &identifier, ResumableStep step)
{
    Q_ASSERT(!identifiers().contains(identifier));
    m_migrations.append({identifier, std::move(step)});
}

QStringList DatabaseMigrator::identifiers() const
{
    QStringList result;
    for (const Migration &migration : m_migrations)
        result.append(migration.identifier);
    return result;
}

Result<QStringList, DatabaseError> DatabaseMigrator::appliedIdentifiers(DatabaseQueue &queue)
{
    return queue.read([](SqlConnection &db) {
        QStringList applied;
        // A database that was never migrated has no such table, and selecting from it would fail;
        // the lookup in sqlite_master gives a null value instead, answered with an empty list.
        const QVariant exists = db.queryValue(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
            {bookkeepingTable});
        if (exists.isNull())
            return applied;
        SqlStatement statement = db.prepare(
            QStringLiteral("SELECT identifier FROM %1 ORDER BY rowid")
                .arg(SqlConnection::quoteIdentifier(bookkeepingTable)));
        while (statement.next())
            applied.append(statement.value(0).toString());
        return applied;
    });
}

Result<void, DatabaseError> DatabaseMigrator::migrate(DatabaseQueue &queue) const
{
    const QString table = SqlConnection::quoteIdentifier(bookkeepingTable);
    const auto prepared = queue.write([&](SqlConnection &db) {
        db.executeScript(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (identifier TEXT NOT NULL PRIMARY KEY)")
                .arg(table));
    });
    if (!prepared.ok())
        return fail(prepared.error());

    const auto applied = appliedIdentifiers(queue);
    if (!applied.ok())
        return fail(applied.error());
    const QSet<QString> done(applied.value().begin(), applied.value().end());

    for (const Migration &migration : m_migrations) {
        if (done.contains(migration.identifier))
            continue;
        // A step that returns false, false and then true takes three transactions, and only the
        // third inserts the identifier. If the program stops after the second, the migration is
        // still unrecorded, and the next migrate() calls the step again.
        for (bool finished = false; !finished;) {
            const auto result = queue.write([&](SqlConnection &db) {
                finished = migration.step(db);
                if (finished) {
                    db.execute(QStringLiteral("INSERT INTO %1 (identifier) VALUES (?)").arg(table),
                               {migration.identifier});
                }
            });
            // Checked before the loop looks at finished, which may already be true when the insert
            // or the commit fails.
            if (!result.ok())
                return fail(result.error());
        }
    }
    return {};
}

} // namespace quorlin::storage
