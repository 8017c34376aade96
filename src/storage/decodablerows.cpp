#include "storage/decodablerows.h"

#include "storage/markdownstatus.h"
#include "storage/recordrow.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/sourcestatetable.h"

#include <QStringList>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace quorlin::storage {

namespace {

// How the decoding reads a value.
enum class Reader { sourceType, time, optionalTime, reason, processingStatus, markdownStatus };

struct DecodedColumn {
    QLatin1String column;
    bool inState; // a column of SourceStateTable, read with its default
    Reader reader;
};

// The function's arguments, in order.
const DecodedColumn decodedColumns[] = {
    {Source::Columns::type, false, Reader::sourceType},
    {Source::Columns::capturedAt, false, Reader::time},
    {Source::Columns::createdAt, false, Reader::time},
    {Source::Columns::markdownUpdatedAt, false, Reader::optionalTime},
    {Source::Columns::markdownReason, false, Reader::reason},
    {Source::Columns::processingStatus, true, Reader::processingStatus},
    {Source::Columns::markdownStatus, true, Reader::markdownStatus},
};

constexpr int decodedColumnCount = int(std::size(decodedColumns));
constexpr const char *functionName = "quorlin_row_decodes";

// Whether the decoding reads value as reader does. The text is handed over a byte to a unit:
// every name and time is ASCII, and a byte past ASCII stays a unit past ASCII, which the readers
// refuse as they refuse the character it belongs to.
bool readsAs(Reader reader, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return reader == Reader::optionalTime;
    case SQLITE_TEXT:
        break;
    default:
        // A blob is refused; a number reads as its digits, which are no name and no time.
        return false;
    }
    const auto *bytes = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    QVarLengthArray<char16_t, 32> units(size);
    std::copy(bytes, bytes + size, units.begin());
    const QString text = QString::fromRawData(reinterpret_cast<const QChar *>(units.constData()), size);
    switch (reader) {
    case Reader::sourceType:
        return sourceTypeFromName(text).has_value();
    case Reader::time:
    case Reader::optionalTime:
        return recordrow::dateTimeFromText(text).has_value();
    case Reader::reason:
        return sourceRevisionReasonFromName(text).has_value();
    case Reader::processingStatus:
        return processingStatusFromName(text).has_value();
    case Reader::markdownStatus:
        return markdownStatusFromName(text).has_value();
    }
    return false;
}

void rowDecodes(sqlite3_context *context, int count, sqlite3_value **values)
{
    try {
        bool decodes = count == decodedColumnCount;
        for (int i = 0; decodes && i < count; ++i)
            decodes = readsAs(decodedColumns[i].reader, values[i]);
        sqlite3_result_int(context, decodes ? 1 : 0);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

bool DecodableRows::install(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, functionName, decodedColumnCount,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &rowDecodes, nullptr, nullptr, nullptr)
           == SQLITE_OK;
}

const QString &DecodableRows::condition()
{
    static const QString call = [] {
        QStringList arguments;
        for (const DecodedColumn &decoded : decodedColumns)
            arguments.append(decoded.inState ? SourceStateTable::selected(decoded.column)
                                             : QStringLiteral("source.") + decoded.column);
        return QStringLiteral("%1(%2)").arg(QLatin1String(functionName), arguments.join(QStringLiteral(", ")));
    }();
    return call;
}

} // namespace quorlin::storage
