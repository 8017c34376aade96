#include "storage/textheads.h"

#include "platform/graphemes.h"
#include "storage/sqlconnection.h"

#include <sqlite3.h>

#include <algorithm>

namespace quorlin::storage {

namespace {

// bytes up to the end of their last whole UTF-8 sequence: a read that stopped inside a
// character leaves that character out.
QByteArrayView wholeUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // Back over at most three continuation bytes to the lead byte of the last sequence.
    qsizetype lead = size;
    while (lead > 0 && size - lead < 3 && (quint8(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return bytes;
    const auto first = quint8(bytes[lead - 1]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return size - (lead - 1) >= length ? bytes : bytes.first(lead - 1);
}

// Units read beyond the head, so that the cut sees whether the last cluster goes on.
constexpr qsizetype clusterContext = 64;

// Bytes read at a time when a value's length must be counted.
constexpr int countPiece = 1 << 20;

// The UTF-16 units that whole UTF-8 sequences in bytes make: one per lead byte, two for a lead
// byte of four bytes (a surrogate pair).
qsizetype utf16Units(QByteArrayView bytes)
{
    qsizetype units = 0;
    for (const char byte : bytes) {
        const auto value = quint8(byte);
        units += ((value & 0xC0) != 0x80) + (value >= 0xF0);
    }
    return units;
}

} // namespace

TextHeads::TextHeads(SqlConnection &db, const char *table) : m_db(db), m_table(table)
{
    m_utf8 = db.queryValue(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8");
}

TextHeads::~TextHeads()
{
    for (const auto &[column, handle] : m_handles)
        sqlite3_blob_close(handle);
}

sqlite3_blob *TextHeads::handleAt(const char *column, qint64 rowId) const
{
    sqlite3 *db = m_db.handle();
    const QByteArray name(column);
    if (const auto open = m_handles.find(name); open != m_handles.end()) {
        if (const int moved = sqlite3_blob_reopen(open->second, rowId); moved == SQLITE_OK)
            return open->second;
        // A handle that failed to move cannot be used again: opened anew below, which also
        // reports why.
        sqlite3_blob_close(open->second);
        m_handles.erase(open);
    }
    sqlite3_blob *blob = nullptr;
    if (const int opened = sqlite3_blob_open(db, "main", m_table.constData(), column, rowId, 0, &blob);
        opened != SQLITE_OK) {
        sqlite3_blob_close(blob); // null after a failed open; closing null does nothing
        throwDatabaseError(db, opened);
    }
    m_handles.emplace(name, blob);
    return blob;
}

std::optional<QString> TextHeads::read(const char *column, qint64 rowId, const QString &type,
                                       qsizetype characters) const
{
    if (type == QLatin1String("null"))
        return std::nullopt;
    QString text;
    if (type == QLatin1String("text") || type == QLatin1String("blob")) {
        sqlite3_blob *blob = handleAt(column, rowId);
        // A UTF-16 unit takes at most three bytes of UTF-8 (a pair takes four for two units).
        const qsizetype limit = (std::max<qsizetype>(0, characters) + clusterContext) * (m_utf8 ? 3 : 2);
        const int size = int(std::min<qsizetype>(sqlite3_blob_bytes(blob), limit));
        QByteArray bytes(size, Qt::Uninitialized);
        if (const int status = size > 0 ? sqlite3_blob_read(blob, bytes.data(), size, 0) : SQLITE_OK;
            status != SQLITE_OK)
            throwDatabaseError(m_db.handle(), status);
        text = m_utf8 ? QString::fromUtf8(wholeUtf8(bytes))
                      : QString(reinterpret_cast<const QChar *>(bytes.constData()), size / 2);
    } else {
        // A number: short, read as SQL reads it.
        text = m_db.queryValue(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM %2 WHERE rowid = ?")
                                   .arg(SqlConnection::quoteIdentifier(QString::fromLatin1(column)),
                                        SqlConnection::quoteIdentifier(QString::fromLatin1(m_table))),
                               {rowId})
                   .toString();
    }
    text.truncate(platform::graphemeHeadLength(text, characters));
    return text;
}

TextHeads::LengthBounds TextHeads::lengthBounds(const char *column, qint64 rowId, const QString &type) const
{
    if (type == QLatin1String("null"))
        return {};
    if (type != QLatin1String("text") && type != QLatin1String("blob")) {
        const qsizetype units = length(column, rowId, type, 0);
        return {units, units};
    }
    const qsizetype bytes = sqlite3_blob_bytes(handleAt(column, rowId));
    if (!m_utf8)
        return {bytes / 2, bytes / 2};
    return {(bytes + 2) / 3, bytes};
}

qsizetype TextHeads::length(const char *column, qint64 rowId, const QString &type, qsizetype cap) const
{
    if (type == QLatin1String("null"))
        return 0;
    if (type != QLatin1String("text") && type != QLatin1String("blob")) {
        // A number: a few characters, read as SQL reads it.
        return m_db.queryValue(QStringLiteral("SELECT length(CAST(%1 AS TEXT)) FROM %2 WHERE rowid = ?")
                                   .arg(SqlConnection::quoteIdentifier(QString::fromLatin1(column)),
                                        SqlConnection::quoteIdentifier(QString::fromLatin1(m_table))),
                               {rowId})
            .toLongLong();
    }
    sqlite3_blob *blob = handleAt(column, rowId);
    const qsizetype bytes = sqlite3_blob_bytes(blob);
    if (!m_utf8)
        return bytes / 2;
    QByteArray piece(int(std::min<qsizetype>(countPiece, bytes)), Qt::Uninitialized);
    qsizetype units = 0;
    for (qsizetype offset = 0; offset < bytes && units <= cap; offset += countPiece) {
        const int size = int(std::min<qsizetype>(countPiece, bytes - offset));
        if (const int status = sqlite3_blob_read(blob, piece.data(), size, int(offset)); status != SQLITE_OK)
            throwDatabaseError(m_db.handle(), status);
        units += utf16Units(QByteArrayView(piece).first(size));
    }
    return units;
}

} // namespace quorlin::storage
