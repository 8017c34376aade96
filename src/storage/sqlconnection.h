#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quorlin::storage {

// One prepared statement with positional ("?") parameters. Every method that talks to SQLite
// throws DatabaseError on failure; use it only inside DatabaseQueue::read/write, which turn the
// exception into a failed Result (and roll a write back).
//
// Binding: a null QVariant binds NULL; bool binds 0/1; integers bind as 64-bit integers;
// double as REAL; QByteArray as BLOB; everything else as its string (UTF-8 TEXT).
// Reading: INTEGER gives qint64, REAL double, TEXT QString, BLOB QByteArray, NULL a null QVariant.
class SqlStatement {
public:
    SqlStatement(sqlite3 *db, sqlite3_stmt *statement);
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // index is 1-based, as in SQLite.
    SqlStatement &bind(int index, const QVariant &value);
    SqlStatement &bindAll(const QVariantList &values);

    // Steps once; true when a row is ready to read, false when done.
    bool next();
    // Steps to completion, ignoring any rows.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The value of the column with that name; throws DatabaseError when there is none.
    QVariant value(const QString &name) const;
    bool isNull(int column) const;
    // The current row as column name → value.
    QVariantMap row() const;

private:
    int columnIndex(const QString &name) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    // The column names, decoded once for every row() of the statement.
    mutable QStringList m_columnNames;
};

// The single SQLite connection. Not thread-safe by itself: DatabaseQueue serialises all use.
// Methods throw DatabaseError (see SqlStatement).
class SqlConnection {
public:
    // Opens (creating when missing) the database file at path for reading and writing. Fails
    // with SQLite's error, or with SQLITE_READONLY when the file can only be read (the file is
    // left as it is); a file that is not a database usually opens fine and fails on its first
    // read instead.
    static Result<std::unique_ptr<SqlConnection>, DatabaseError> open(const QString &path);
    // Opens the existing database file at path for reading only (a second connection beside
    // the queue's, see DatabaseQueue::readAside). path may be SQLite's URI form ("file:" and a
    // query), as for a file read as it stands ("immutable=1": no log, no lock, every write
    // refused and reported as a disk without room, DatabaseError::isFull). Fails with SQLite's
    // error.
    static Result<std::unique_ptr<SqlConnection>, DatabaseError> openForReading(const QString &path);

    // How long every statement of a connection opened from now on waits for a lock another
    // connection (a backup tool, a database browser) holds before it fails with SQLITE_BUSY.
    // A few seconds by default; tests shorten it. Any thread.
    static constexpr std::chrono::milliseconds defaultLockWait{5000};
    static void setLockWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds lockWait();
    // This connection's wait for another connection's lock from now on: at most wait, never
    // longer than the wait it was opened with (none gives that back); zero fails at once.
    void limitLockWait(std::optional<std::chrono::milliseconds> wait);
    // From now on every connection's wait for another connection's lock, the waits under way
    // included, ends by deadline at the latest; none lifts that end again (for tests). For a
    // quit: a save that began waiting before it must not hold the quit for its whole wait.
    // Any thread.
    static void endLockWaitsBy(std::optional<std::chrono::steady_clock::time_point> deadline);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    SqlStatement prepare(const QString &sql);
    // Prepares, binds and runs one statement.
    void execute(const QString &sql, const QVariantList &args = {});
    // Runs several ";"-separated statements without parameters (schema scripts).
    void executeScript(const QString &sql);
    // The rows of a query, each as column name → value.
    QList<QVariantMap> queryAll(const QString &sql, const QVariantList &args = {});
    // The first row of a query, or none.
    std::optional<QVariantMap> queryOne(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or a null QVariant when there is no row.
    QVariant queryValue(const QString &sql, const QVariantList &args = {});

    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    bool inTransaction() const;

    // An identifier that comes from code (a table or column name), quoted for SQL.
    static QString quoteIdentifier(const QString &identifier);

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

private:
    SqlConnection(sqlite3 *db, QString path, std::chrono::milliseconds lockWait);

    // SQLite's busy handler: whether to try again after a short sleep (tries: how many times it
    // was called for this wait).
    static int waitForLock(void *connection, int tries);

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::chrono::milliseconds m_lockWait; // the wait it was opened with
    std::chrono::milliseconds m_usedWait; // the wait of its statements now (limitLockWait)
    std::chrono::steady_clock::time_point m_waitBegan; // of the wait under way

};

// Throws the connection's current error as a DatabaseError.
[[noreturn]] void throwDatabaseError(sqlite3 *db, int code);

} // namespace quorlin::storage
