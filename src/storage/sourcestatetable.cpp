/*
 * Builds the SQL that reads and writes a memo's processing state, kept in table "source_state"
 * apart from the memo's own row. columns() is the list that both selectList() and write() walk, so
 * a column added there is read and written alike. A query using selectList() or selected() also
 * needs join(), which brings in the table they name.
 */
#include "storage/sourcestatetable.h"

#include "storage/source.h"
#include "storage/sqlconnection.h"

#include <QHash>

namespace quorlin::storage {

const QStringList &SourceStateTable::columns()
{
    using C = Source::Columns;
    static const QStringList names = {C::processingStatus, C::processingAttempts,   C::markdownStatus,
                                      C::markdownError,    C::markdownProgressDone, C::markdownProgressTotal};
    return names;
}

const QString &SourceStateTable::selectList()
{
    static const QString list = [] {
        QStringList selectedColumns;
        // The alias gives the result its bare column name, which a coalesce() expression would not
        // reliably carry.
        for (const QString &column : columns())
            selectedColumns.append(selected(column) + QStringLiteral(" AS ") + column);
        return selectedColumns.join(QStringLiteral(", "));
    }();
    return list;
}

QString SourceStateTable::selected(const QString &column)
{
    // The defaults of the table's columns, so that a memo read without its state row still
    // decodes as the pending memo it is.
    static const QHash<QString, QString> defaults = {
        {Source::Columns::processingStatus, QStringLiteral("'pending'")},
        {Source::Columns::processingAttempts, QStringLiteral("0")},
        {Source::Columns::markdownStatus, QStringLiteral("'pending'")},
    };
    const QString qualified = QStringLiteral("source_state.") + column;
    const auto fallback = defaults.constFind(column);
    // A column without a default, such as the markdown error, stays NULL when the state row is
    // absent.
    return fallback == defaults.cend() ? qualified
                                       : QStringLiteral("coalesce(%1, %2)").arg(qualified, *fallback);
}

const QString &SourceStateTable::join()
{
    // A plain JOIN would drop memos that have no state row. The trailing space lets conditions
    // follow directly.
    static const QString clause =
        QStringLiteral("LEFT JOIN source_state ON source_state.source_id = source.id ");
    return clause;
}

// Inserts or updates the state row and tells whether the memo exists. Columns missing from row
// keep their stored values on an update.
bool SourceStateTable::write(SqlConnection &db, const QString &id, const QVariantMap &row)
{
    QStringList names{QStringLiteral("source_id")};
    QStringList values{QStringLiteral("id")};
    QStringList assignments;
    QVariantList args;
    for (const QString &column : columns()) {
        if (!row.contains(column))
            continue;
        names.append(column);
        values.append(QStringLiteral("?"));
        assignments.append(QStringLiteral("%1 = excluded.%1").arg(column));
        args.append(row.value(column));
    }
    // Bound last, as its placeholder follows the values': with two columns present, the SELECT
    // reads "id, ?, ?" and the arguments are both values, then the id.
    args.append(id);
    // With no column to set, the DO UPDATE SET below would be empty and invalid SQL, so only the
    // memo's existence is checked.
    if (assignments.isEmpty())
        return !db.queryValue(QStringLiteral("SELECT 1 FROM source WHERE id = ?"), {id}).isNull();
    // The memo is looked up by its key alone, which its primary-key index covers: its record,
    // body and all, is never read.
    db.execute(QStringLiteral("INSERT INTO source_state (%1) SELECT %2 FROM source WHERE id = ? "
                              "ON CONFLICT (source_id) DO UPDATE SET %3")
                   .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                        assignments.join(QStringLiteral(", "))),
               args);
    // An unknown id selects no row, so nothing is inserted and the count is 0.
    return db.changes() > 0;
}

} // namespace quorlin::storage
