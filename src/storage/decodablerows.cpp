#include "storage/decodablerows.h"

#include "storage/source.h"
#include "storage/sourcestatetable.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <new>

namespace quorlin::storage {

namespace {

// The columns of the rule that a list row holds, in the function's argument order.
const QList<Source::DecodedColumn> &listedColumns()
{
    static const QList<Source::DecodedColumn> columns = [] {
        QList<Source::DecodedColumn> listed;
        for (const Source::DecodedColumn &column : Source::decodedColumns()) {
            if (!column.body)
                listed.append(column);
        }
        return listed;
    }();
    return columns;
}

constexpr const char *functionName = "quorlin_row_decodes";

// Whether the decoding reads value as kind, handed to the rule as SqlStatement would hand it
// over. A text is read only where the kind looks into it, and then a byte to a unit: every name
// and time is ASCII, and a byte past ASCII stays a unit past ASCII, which the readers refuse as
// they refuse the character it belongs to. A text in an integer column is decoded whole, as its
// number reading depends on it.
bool readsAs(StoredKind kind, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Source::decodes(kind, QVariant());
    case SQLITE_INTEGER:
        return Source::decodes(kind, QVariant(qint64(sqlite3_value_int64(value))));
    case SQLITE_FLOAT:
        return Source::decodes(kind, QVariant(sqlite3_value_double(value)));
    case SQLITE_BLOB:
        return Source::decodes(kind, QVariant(QByteArray()));
    default:
        break;
    }
    if (!Source::readsText(kind))
        return true;
    const auto *bytes = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    if (kind == StoredKind::integer || kind == StoredKind::optionalInteger)
        return Source::decodes(kind, QVariant(QString::fromUtf8(reinterpret_cast<const char *>(bytes), size)));
    QVarLengthArray<char16_t, 32> units(size);
    std::copy(bytes, bytes + size, units.begin());
    return Source::decodes(
        kind, QVariant(QString::fromRawData(reinterpret_cast<const QChar *>(units.constData()), size)));
}

void rowDecodes(sqlite3_context *context, int count, sqlite3_value **values)
{
    try {
        const QList<Source::DecodedColumn> &columns = listedColumns();
        bool decodes = count == columns.size();
        for (int i = 0; decodes && i < count; ++i)
            decodes = readsAs(columns.at(i).kind, values[i]);
        sqlite3_result_int(context, decodes ? 1 : 0);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

bool DecodableRows::install(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, functionName, int(listedColumns().size()),
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &rowDecodes, nullptr, nullptr, nullptr)
           == SQLITE_OK;
}

const QString &DecodableRows::condition()
{
    static const QString call = [] {
        QStringList arguments;
        for (const Source::DecodedColumn &decoded : listedColumns())
            arguments.append(SourceStateTable::columns().contains(decoded.name)
                                 ? SourceStateTable::selected(decoded.name)
                                 : QStringLiteral("source.") + decoded.name);
        return QStringLiteral("%1(%2)").arg(QLatin1String(functionName), arguments.join(QStringLiteral(", ")));
    }();
    return call;
}

} // namespace quorlin::storage
