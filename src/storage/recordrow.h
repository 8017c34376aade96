#pragma once

#include "storage/databaseerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// The mapping between records and rows shared by the record types: typed reads of a fetched row
// (column name → value, as SqlConnection::queryAll gives it) and the stored forms of values.
//
// Every read throws a DatabaseError naming the column when a non-optional column is missing,
// NULL or not convertible, or an optional one holds a value that is not convertible; NULL reads
// as absent. Use them inside DatabaseQueue::read/write so the error becomes the failed Result.
// Pure functions otherwise; any thread.
namespace recordrow {

QString text(const QVariantMap &row, QLatin1String column);
std::optional<QString> optionalText(const QVariantMap &row, QLatin1String column);
qint64 integer(const QVariantMap &row, QLatin1String column);
// Stored as 0 or 1; any other integer reads as true.
bool boolean(const QVariantMap &row, QLatin1String column);
std::optional<double> optionalDouble(const QVariantMap &row, QLatin1String column);
QByteArray blob(const QVariantMap &row, QLatin1String column);
// UTC text "yyyy-MM-dd HH:mm:ss.SSS", or the same without milliseconds (what the
// CURRENT_TIMESTAMP defaults write).
QDateTime dateTime(const QVariantMap &row, QLatin1String column);
std::optional<QDateTime> optionalDateTime(const QVariantMap &row, QLatin1String column);

// The error of a row that cannot be read, naming the column and what was wrong.
DatabaseError decodingError(QLatin1String column, const QString &problem);

// The stored text of a point in time: UTC "yyyy-MM-dd HH:mm:ss.SSS". Such texts sort in time
// order, which the orderings by time rely on.
QString dateTimeText(const QDateTime &time);
// The parsed form of a stored time text; none when the text has neither accepted form.
std::optional<QDateTime> dateTimeFromText(const QString &text);
// Now, cut to whole milliseconds, so a value read back equals the value written.
QDateTime now();

// The compact JSON array of values, bound as one parameter and read back in SQL with
// "json_each(?)", so a list of ids of any length needs one placeholder.
QString jsonArrayText(const QStringList &values);

// Stored values of optional fields: NULL when absent.
QVariant stored(const std::optional<QString> &value);
QVariant stored(const std::optional<double> &value);
QVariant stored(const std::optional<QDateTime> &value);
inline QVariant stored(const QDateTime &value) { return dateTimeText(value); }

// Whole-row update: reads the column names of table from the database's table description and
// updates, in the row whose key columns equal those of row, every column of row that the table
// has. Returns false (and changes nothing) when no row has that key. Throws DatabaseError.
bool updateRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
               const QVariantMap &row);
// The same, but a missing row is an error: throws a DatabaseError naming the table and key.
void updateExistingRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
                       const QVariantMap &row);
// Inserts every column of row, without a conflict clause. Throws DatabaseError.
void insertRow(SqlConnection &db, QLatin1String table, const QVariantMap &row);
// Save: the whole-row update, or an insert of every column when no row has that key.
void saveRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
             const QVariantMap &row);

// Hash of an optional field: absent and present-with-value hash apart.
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace recordrow
} // namespace quorlin::storage
