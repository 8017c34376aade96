#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorlin::storage {

// Applies named schema changes, each exactly once per database file. The identifiers of the
// applied changes are kept in the bookkeeping table "schema_migrations" (one text primary-key
// column "identifier"); a database's schema version is that set, and it only grows.
//
// Threads: register on one thread before migrating; migrate() may then run on any thread (all
// database work goes through the queue).
class DatabaseMigrator {
public:
    using Step = std::function<void(SqlConnection &)>;
    // One part of a long migration; returns true once nothing is left to do.
    using ResumableStep = std::function<bool(SqlConnection &)>;

    // The bookkeeping table; not part of the application's schema and read by nothing else.
    static const QString bookkeepingTable;

    // Adds a migration after the ones registered so far. An identifier must stand for the same
    // change forever, since databases record it; registering one twice is a programmer error.
    void registerMigration(const QString &identifier, Step step);
    // Adds a migration too long for one transaction: step runs again and again, each call in a
    // transaction of its own, until it returns true; the identifier is recorded with that last
    // call. What earlier calls committed stays when the program stops in between, so step must
    // tell from the database where to go on, and must make progress on every call that returns
    // false.
    void registerResumableMigration(const QString &identifier, ResumableStep step);
    QStringList identifiers() const;

    // Runs, in registration order, every migration whose identifier is not recorded, each in its
    // own transaction together with the recording of its identifier (a resumable one in several,
    // the last of them recording it). Stops at the first failure and returns it: that
    // transaction is rolled back and leaves no trace, the ones before it stay applied. Never
    // deletes anything the migrations themselves do not.
    Result<void, DatabaseError> migrate(DatabaseQueue &queue) const;

    // The recorded identifiers, in the order they were recorded (empty for a database that was
    // never migrated).
    static Result<QStringList, DatabaseError> appliedIdentifiers(DatabaseQueue &queue);

private:
    struct Migration {
        QString identifier;
        ResumableStep step;
    };
    QList<Migration> m_migrations;
};

} // namespace quorlin::storage
