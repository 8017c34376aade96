#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

struct sqlite3_blob;

namespace quorlin::storage {

class SqlConnection;

// The heads of stored texts: their first characters, read without loading the rest. SQLite
// loads a whole TEXT value even for substr() or length(), so the head of a memo body of millions
// of characters read that way pulls tens of megabytes each time; this reads the value's first
// bytes through SQLite's incremental I/O instead, which touches only their pages. (typeof() is
// the one test of such a column that loads nothing: "IS NULL" loads the value.)
//
// Threads: inside a DatabaseQueue call, on the connection it was given.
class TextHeads {
public:
    // Reads the heads of table's columns through db, which stays in use while this lives (the
    // handles it keeps open hold a read of the file open).
    TextHeads(SqlConnection &db, const char *table);
    ~TextHeads();
    TextHeads(const TextHeads &) = delete;
    TextHeads &operator=(const TextHeads &) = delete;

    // At most the first `characters` UTF-16 units of the value in column of the row rowId, cut
    // back so that no grapheme cluster is split; type is the value's typeof() as the caller
    // selected it, which reads nothing of the value: none for "null". Throws DatabaseError (a
    // missing row, a failed read).
    std::optional<QString> read(const char *column, qint64 rowId, const QString &type,
                                qsizetype characters) const;

    // What the stored size of the value in column of the row rowId says of its length in UTF-16
    // units, read without loading it (type as for read(); "null" holds none): B bytes of UTF-8
    // hold between B/3 and B units, B bytes of UTF-16 exactly B/2. Throws as read() does.
    struct LengthBounds {
        qsizetype least = 0;
        qsizetype most = 0;
    };
    LengthBounds lengthBounds(const char *column, qint64 rowId, const QString &type) const;
    // The value's length in UTF-16 units, counted over its bytes a piece at a time (never more
    // than one piece in memory) and stopping once past cap, when a number above cap is returned.
    // Exact for the texts the program stores (valid UTF-8 or UTF-16). Throws as read() does.
    qsizetype length(const char *column, qint64 rowId, const QString &type, qsizetype cap) const;

private:
    // The open handle on column, moved to the row rowId (one per column, moved from row to row,
    // which costs far less than opening one per value). Throws DatabaseError.
    sqlite3_blob *handleAt(const char *column, qint64 rowId) const;

    SqlConnection &m_db;
    mutable std::map<QByteArray, sqlite3_blob *> m_handles;
    QByteArray m_table;
    bool m_utf8 = true; // else the file stores its texts in UTF-16 (native byte order)
};

} // namespace quorlin::storage
