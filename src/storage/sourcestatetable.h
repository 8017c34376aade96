#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quorlin::storage {

class SqlConnection;

// Where each memo's processing state lives: table "source_state", one row per memo keyed by its
// id (source_id), holding the statuses, attempts, error and progress that Source names by the
// same column names. Kept apart from table "source" because SQLite rebuilds and rewrites a whole
// record on every UPDATE: a state change written into the memo's own row copied its body each
// time (hundreds of megabytes for a huge memo, read, copied and written to the "-wal"), and one
// step of that copy is not cut short by an interrupt, so a quit waited for it.
//
// Every memo has its state row: the migration that made the table filled it, a trigger adds a
// default one with each inserted memo, and the key cascades (a trigger too, for connections
// without foreign keys) so that it goes with the memo.
//
// Threads: any thread, inside a DatabaseQueue call on the connection it was given. Throws
// DatabaseError as the connection does.
class SourceStateTable {
public:
    static constexpr QLatin1String tableName{"source_state"};

    // The state columns, as Source::Columns names them.
    static const QStringList &columns();

    // The state columns as a whole or light source row selects them, each named after its
    // column (with the table's defaults for a memo without a state row), for a SELECT whose
    // FROM ends with join().
    static const QString &selectList();
    // The expression selectList() reads column (a state column) by, without its name.
    static QString selected(const QString &column);

    // "LEFT JOIN source_state ON …": what follows "FROM source" (and its INDEXED BY) when the
    // state is read. The state table has no rowid, so "rowid" still names the memo's.
    static const QString &join();

    // Writes the state columns that row holds (a Source::toRow(), other keys ignored) for the
    // memo with that id, creating its state row if it has none. Touches neither the memo's own
    // row nor its bodies. Returns false, writing nothing, when no memo has that id.
    static bool write(SqlConnection &db, const QString &id, const QVariantMap &row);
};

} // namespace quorlin::storage
