/*
 * Turns fetched rows into typed values and records back into SQL statements. Reads pass through
 * columnValue, which tells a missing column from a NULL one, and then through a conversion that
 * throws a decoding error naming the column. Writes build their SQL from the row map, quoting
 * identifiers and binding values as parameters. saveRow and updateExistingRow both rest on
 * updateRow and differ in what they do when it finds no row.
 */
#include "storage/recordrow.h"

#include "storage/sqlconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace quorlin::storage::recordrow {
namespace {

// The value of a column, or a decoding error when the row has no such column.
QVariant columnValue(const QVariantMap &row, QLatin1String column)
{
    // Looked up with constFind because QVariantMap::value would give an empty QVariant for a
    // missing column, which would then pass for NULL.
    const auto it = row.constFind(QString(column));
    if (it == row.constEnd())
        throw decodingError(column, QStringLiteral("column missing"));
    return it.value();
}

QVariant requiredValue(const QVariantMap &row, QLatin1String column)
{
    QVariant value = columnValue(row, column);
    if (value.isNull())
        throw decodingError(column, QStringLiteral("NULL in a non-optional column"));
    return value;
}

qint64 toInteger(const QVariant &value, QLatin1String column)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // QVariant also converts a byte array holding digits, so ok alone would accept a blob; the
    // type check refuses it.
    if (!ok || value.typeId() == QMetaType::QByteArray)
        throw decodingError(column, QStringLiteral("not an integer"));
    return number;
}

QString toText(const QVariant &value, QLatin1String column)
{
    if (value.typeId() == QMetaType::QByteArray)
        throw decodingError(column, QStringLiteral("a blob where text was expected"));
    return value.toString();
}

QDateTime toDateTime(const QVariant &value, QLatin1String column)
{
    const std::optional<QDateTime> time = dateTimeFromText(value.toString());
    if (!time || value.typeId() == QMetaType::QByteArray)
        throw decodingError(column, QStringLiteral("not a date-time: ") + value.toString());
    return *time;
}

QString whereKey(const QStringList &keyColumns)
{
    // The keys id and version give "id = ? AND version = ?" with the names quoted. Callers must
    // bind the key values in the order of keyColumns, which must not be empty, since WHERE needs a
    // term.
    QStringList terms;
    for (const QString &key : keyColumns)
        terms.append(SqlConnection::quoteIdentifier(key) + QStringLiteral(" = ?"));
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

DatabaseError decodingError(QLatin1String column, const QString &problem)
{
    // Both values go into one arg call, so a "%1" inside problem, which can quote stored text, is
    // not taken for a placeholder.
    return DatabaseError::invalidValue(QStringLiteral("cannot decode column \"%1\": %2").arg(column, problem));
}

QString text(const QVariantMap &row, QLatin1String column)
{
    return toText(requiredValue(row, column), column);
}

std::optional<QString> optionalText(const QVariantMap &row, QLatin1String column)
{
    const QVariant value = columnValue(row, column);
    if (value.isNull())
        return std::nullopt;
    return toText(value, column);
}

qint64 integer(const QVariantMap &row, QLatin1String column)
{
    return toInteger(requiredValue(row, column), column);
}

bool boolean(const QVariantMap &row, QLatin1String column)
{
    return integer(row, column) != 0;
}

std::optional<double> optionalDouble(const QVariantMap &row, QLatin1String column)
{
    const QVariant value = columnValue(row, column);
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QByteArray)
        throw decodingError(column, QStringLiteral("not a number"));
    return number;
}

QByteArray blob(const QVariantMap &row, QLatin1String column)
{
    const QVariant value = requiredValue(row, column);
    // SQLite columns can hold text whatever their declared type, so text is accepted as its UTF-8
    // bytes; numbers are refused.
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    if (value.typeId() != QMetaType::QByteArray)
        throw decodingError(column, QStringLiteral("not a blob"));
    return value.toByteArray();
}

QDateTime dateTime(const QVariantMap &row, QLatin1String column)
{
    return toDateTime(requiredValue(row, column), column);
}

std::optional<QDateTime> optionalDateTime(const QVariantMap &row, QLatin1String column)
{
    const QVariant value = columnValue(row, column);
    if (value.isNull())
        return std::nullopt;
    return toDateTime(value, column);
}

QString dateTimeText(const QDateTime &time)
{
    // Converted to UTC before formatting: 14:00 at an offset of +02:00 is stored as 12:00:00.000.
    // The fixed width with leading zeros is what makes comparing the texts compare the times.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> dateTimeFromText(const QString &text)
{
    // Read by hand: every listed row has a few of these, and Qt's format parser cost more than
    // the rest of the row. Exactly "yyyy-MM-dd HH:mm:ss" or the same with ".zzz", ASCII digits,
    // in range; the date and the clock are joined in UTC (a local reading would lose the hour a
    // daylight-saving change skips).
    const qsizetype length = text.size();
    // This check must come first: the fixed positions read below, up to 18 or 22, are within the
    // text only for these two lengths.
    if (length != 19 && length != 23)
        return std::nullopt;
    const QChar *at = text.constData();
    bool wellFormed = true;
    // The number written in the count digits from position from; marks the text ill-formed at
    // anything else.
    const auto number = [&](qsizetype from, int count) {
        // Builds the number digit by digit: "2024" goes 2, 20, 202, 2024. A wrong character does
        // not stop the loop; the value is then meaningless, but wellFormed is false and the result
        // is discarded before use. With at most four characters the int cannot overflow.
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = at[i].unicode();
            if (c < u'0' || c > u'9')
                wellFormed = false;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto separator = [&](qsizetype position, char16_t expected) {
        if (at[position].unicode() != expected)
            wellFormed = false;
    };
    const int year = number(0, 4);
    separator(4, u'-');
    const int month = number(5, 2);
    separator(7, u'-');
    const int day = number(8, 2);
    separator(10, u' ');
    const int hour = number(11, 2);
    separator(13, u':');
    const int minute = number(14, 2);
    separator(16, u':');
    const int second = number(17, 2);
    int millisecond = 0;
    if (length == 23) {
        separator(19, u'.');
        millisecond = number(20, 3);
    }
    // The clock is checked here and the calendar by QDate below, which refuses days such as
    // 2023-02-29. A leap second, written as 60, is refused too.
    if (!wellFormed || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute, second, millisecond), Qt::UTC);
}

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

QString jsonArrayText(const QStringList &values)
{
    // An empty list gives "[]", for which json_each yields no rows, so the query stays valid and
    // matches nothing.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QVariant stored(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant stored(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant stored(const std::optional<QDateTime> &value)
{
    return value ? QVariant(dateTimeText(*value)) : QVariant();
}

bool updateRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
               const QVariantMap &row)
{
    // Only the columns the table has: a record may carry a field that an older schema lacks.
    QSet<QString> tableColumns;
    // A table that does not exist yields no columns here rather than an error; the SELECT for the
    // key-only case below then fails instead.
    for (const QVariantMap &info : db.queryAll(QStringLiteral("PRAGMA table_info(%1)")
                                                   .arg(SqlConnection::quoteIdentifier(table))))
        tableColumns.insert(info.value(QStringLiteral("name")).toString());

    QStringList assignments;
    QVariantList args;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        // Key columns only select the row and are not assigned. Columns the table has but row
        // lacks are not mentioned, so they keep their stored values.
        if (keyColumns.contains(it.key()) || !tableColumns.contains(it.key()))
            continue;
        assignments.append(SqlConnection::quoteIdentifier(it.key()) + QStringLiteral(" = ?"));
        args.append(it.value());
    }
    // Key values go last because WHERE follows SET. With key id and a row of folder, id and title,
    // the map's sorted order gives "SET folder = ?, title = ? WHERE id = ?" and the arguments
    // folder, title, id. The row must hold each key column.
    for (const QString &key : keyColumns)
        args.append(row.value(key));
    // An UPDATE with an empty SET list is not valid SQL, so this case only looks for the row. At
    // this point args holds nothing but the key values.
    if (assignments.isEmpty()) {
        // Nothing but the key: the row exists exactly when the key matches.
        return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                 .arg(SqlConnection::quoteIdentifier(table), whereKey(keyColumns)),
                             args).toLongLong() > 0;
    }
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(SqlConnection::quoteIdentifier(table), assignments.join(QStringLiteral(", ")),
                        whereKey(keyColumns)),
               args);
    // SQLite counts a matched row even when the new values equal the old ones, so saving an
    // unchanged record is not taken for a missing row.
    return db.changes() > 0;
}

void updateExistingRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
                       const QVariantMap &row)
{
    if (updateRow(db, table, keyColumns, row))
        return;
    // Lists the key as column=value pairs for the message, for example "id=42".
    QStringList key;
    for (const QString &column : keyColumns)
        key.append(column + QLatin1Char('=') + row.value(column).toString());
    throw DatabaseError::notFound(QStringLiteral("record not found in table \"%1\": %2")
                                      .arg(table, key.join(QStringLiteral(", "))));
}

void insertRow(SqlConnection &db, QLatin1String table, const QVariantMap &row)
{
    QStringList columns;
    QStringList marks;
    QVariantList args;
    // Unlike updateRow, this does not leave out columns the table lacks: such a field makes the
    // INSERT fail. Names, marks and arguments grow together, so the nth mark always belongs to the
    // nth column.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        columns.append(SqlConnection::quoteIdentifier(it.key()));
        marks.append(QStringLiteral("?"));
        args.append(it.value());
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(SqlConnection::quoteIdentifier(table), columns.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               args);
}

void saveRow(SqlConnection &db, QLatin1String table, const QStringList &keyColumns,
             const QVariantMap &row)
{
    // These are separate statements, so run them inside one queue write, or another writer could
    // add the same key between them.
    if (!updateRow(db, table, keyColumns, row))
        insertRow(db, table, row);
}

} // namespace quorlin::storage::recordrow
