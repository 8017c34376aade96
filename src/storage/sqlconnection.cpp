#include "storage/sqlconnection.h"

#include "storage/decodablerows.h"
#include "storage/guithreadstorage.h"

#include "platform/controlcharacters.h"
#include "platform/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <thread>
#include <utility>

namespace quorlin::storage {

namespace {

// What the operating system said behind an I/O failure of db (a full disk, a file that could
// not be made); 0 for other failures, whose stored number may be an older one. A write refused
// by a connection opened as the file stands was refused for want of room to make the log.
int systemErrnoOf(sqlite3 *db, int code)
{
    const int primary = code & 0xff;
    if (db && primary == SQLITE_READONLY && sqlite3_uri_boolean(sqlite3_db_filename(db, "main"), "immutable", 0))
        return ENOSPC;
    return db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) ? sqlite3_system_errno(db) : 0;
}

} // namespace

void throwDatabaseError(sqlite3 *db, int code)
{
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseError(code, QString::fromUtf8(message ? message : sqlite3_errstr(code)),
                        systemErrnoOf(db, code));
}

SqlStatement::SqlStatement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement)
{
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_statement(std::exchange(other.m_statement, nullptr)),
      m_columnNames(std::exchange(other.m_columnNames, {}))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_columnNames = std::exchange(other.m_columnNames, {});
    }
    return *this;
}

SqlStatement &SqlStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // As a file name made from the same text is written (a plain conversion would
            // store "?" for half of a UTF-16 pair alone).
            const QByteArray text = platform::withUnpairedSurrogatesReplaced(value.toString()).toUtf8();
            rc = sqlite3_bind_text64(m_statement, index, text.constData(),
                                     static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwDatabaseError(m_db, rc);
    return *this;
}

SqlStatement &SqlStatement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

bool SqlStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwDatabaseError(m_db, sqlite3_extended_errcode(m_db));
}

void SqlStatement::run()
{
    while (next()) {
    }
}

void SqlStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqlStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QVariant SqlStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        const QString decoded = QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
        // The decoder reserves one UTF-16 unit per byte, three times what Korean text needs, and
        // lists keep their rows' texts for as long as they show them: keep an exact copy.
        if (decoded.capacity() > decoded.size())
            return QVariant(QString(decoded.constData(), decoded.size()));
        return QVariant(decoded);
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant();
    }
}

int SqlStatement::columnIndex(const QString &name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (columnName(i) == name)
            return i;
    }
    throw DatabaseError(SQLITE_ERROR, QStringLiteral("no column named %1").arg(name));
}

QVariant SqlStatement::value(const QString &name) const
{
    return value(columnIndex(name));
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariantMap SqlStatement::row() const
{
    const int count = columnCount();
    if (m_columnNames.size() != count) {
        m_columnNames.clear();
        for (int i = 0; i < count; ++i)
            m_columnNames.append(columnName(i));
    }
    QVariantMap map;
    for (int i = 0; i < count; ++i)
        map.insert(m_columnNames.at(i), value(i));
    return map;
}

namespace {

std::atomic<long long> lockWaitMilliseconds{SqlConnection::defaultLockWait.count()};

// The end of every lock wait set by SqlConnection::endLockWaitsBy (steady-clock ticks), or
// noWaitsEnd.
constexpr std::chrono::steady_clock::rep noWaitsEnd = std::numeric_limits<std::chrono::steady_clock::rep>::max();
std::atomic<std::chrono::steady_clock::rep> lockWaitsEnd{noWaitsEnd};

// The handle of the file at path opened with flags, waiting wait for other connections' locks;
// on failure SQLite's error, nothing left open.
Result<sqlite3 *, DatabaseError> openSqliteHandle(const QString &path, int flags, std::chrono::milliseconds wait)
{
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        DatabaseError error(rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                            systemErrnoOf(db, rc));
        sqlite3_close_v2(db);
        return fail(error);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program reading or writing the file holds a lock for a moment; waiting for it
    // costs the user nothing, failing at once costs a save.
    sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
    return db;
}

} // namespace

Result<std::unique_ptr<SqlConnection>, DatabaseError> SqlConnection::open(const QString &path)
{
    GuiThreadStorage::check("SqlConnection::open");
    const std::chrono::milliseconds wait = lockWait();
    const auto opened = openSqliteHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, wait);
    if (!opened)
        return fail(opened.error());
    sqlite3 *db = opened.value();
    // SQLite quietly falls back to reading when the file cannot be opened for writing (mode
    // 0444, a read-only medium); every later write would fail, so that is no usable opening.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        return fail(DatabaseError(SQLITE_READONLY,
                                  QStringLiteral("the database file can only be read: %1").arg(path)));
    }
    return std::unique_ptr<SqlConnection>(new SqlConnection(db, path, wait));
}

Result<std::unique_ptr<SqlConnection>, DatabaseError> SqlConnection::openForReading(const QString &path)
{
    GuiThreadStorage::check("SqlConnection::openForReading");
    const std::chrono::milliseconds wait = lockWait();
    const int uri = path.startsWith(QLatin1String("file:")) ? SQLITE_OPEN_URI : 0;
    const auto opened = openSqliteHandle(path, SQLITE_OPEN_READONLY | uri, wait);
    if (!opened)
        return fail(opened.error());
    return std::unique_ptr<SqlConnection>(new SqlConnection(opened.value(), path, wait));
}

void SqlConnection::setLockWait(std::chrono::milliseconds wait)
{
    lockWaitMilliseconds.store(wait.count());
}

std::chrono::milliseconds SqlConnection::lockWait()
{
    return std::chrono::milliseconds(lockWaitMilliseconds.load());
}

SqlConnection::SqlConnection(sqlite3 *db, QString path, std::chrono::milliseconds lockWait)
    : m_db(db), m_path(std::move(path)), m_lockWait(lockWait), m_usedWait(lockWait)
{
    // In place of SQLite's own timed wait, which no other thread can end early.
    sqlite3_busy_handler(m_db, &SqlConnection::waitForLock, this);
    // The lists' counts call it; without it they fail to prepare, which they report.
    if (!DecodableRows::install(m_db))
        logWarning(QStringLiteral("The memo lists' row condition could not be defined on a connection"));
}

int SqlConnection::waitForLock(void *connection, int tries)
{
    using namespace std::chrono_literals;
    auto *self = static_cast<SqlConnection *>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        self->m_waitBegan = now;
    const auto end = std::min(self->m_waitBegan + self->m_usedWait,
                              std::chrono::steady_clock::time_point(
                                  std::chrono::steady_clock::duration(lockWaitsEnd.load())));
    if (now >= end)
        return 0;
    // Short steps, as SQLite's own wait takes them: the lock is taken soon after it goes.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, tries < 5 ? 2ms : 20ms));
    return 1;
}

void SqlConnection::limitLockWait(std::optional<std::chrono::milliseconds> wait)
{
    m_usedWait = wait ? std::clamp(*wait, std::chrono::milliseconds(0), m_lockWait) : m_lockWait;
}

void SqlConnection::endLockWaitsBy(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    lockWaitsEnd.store(deadline ? deadline->time_since_epoch().count() : noWaitsEnd);
}

SqlConnection::~SqlConnection()
{
    sqlite3_close_v2(m_db);
}

SqlStatement SqlConnection::prepare(const QString &sql)
{
    GuiThreadStorage::check("SqlConnection::prepare");
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                                      &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throwDatabaseError(m_db, rc);
    }
    return SqlStatement(m_db, statement);
}

void SqlConnection::execute(const QString &sql, const QVariantList &args)
{
    prepare(sql).bindAll(args).run();
}

void SqlConnection::executeScript(const QString &sql)
{
    GuiThreadStorage::check("SqlConnection::executeScript");
    const QByteArray utf8 = sql.toUtf8();
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        DatabaseError error(code, QString::fromUtf8(message ? message : sqlite3_errstr(rc)),
                            systemErrnoOf(m_db, code));
        sqlite3_free(message);
        throw error;
    }
}

QList<QVariantMap> SqlConnection::queryAll(const QString &sql, const QVariantList &args)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(args);
    QList<QVariantMap> rows;
    while (statement.next())
        rows.append(statement.row());
    return rows;
}

std::optional<QVariantMap> SqlConnection::queryOne(const QString &sql, const QVariantList &args)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(args);
    if (!statement.next())
        return std::nullopt;
    return statement.row();
}

QVariant SqlConnection::queryValue(const QString &sql, const QVariantList &args)
{
    SqlStatement statement = prepare(sql);
    statement.bindAll(args);
    if (!statement.next())
        return QVariant();
    return statement.value(0);
}

qint64 SqlConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqlConnection::changes() const
{
    return sqlite3_changes(m_db);
}

bool SqlConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

QString SqlConnection::quoteIdentifier(const QString &identifier)
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace quorlin::storage
