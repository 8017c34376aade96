#pragma once

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

namespace quorlin::storage::test {

// The first column of every row of a query (a test failure when it fails).
inline QVariantList columnValues(DatabaseQueue &queue, const QString &sql, const QVariantList &args = {})
{
    auto rows = queue.read([&](SqlConnection &db) {
        QVariantList values;
        SqlStatement statement = db.prepare(sql);
        statement.bindAll(args);
        while (statement.next())
            values.append(statement.value(0));
        return values;
    });
    EXPECT_TRUE(rows.ok()) << sql.toStdString();
    return rows.valueOr({});
}

// Checks that the keyword tables agree: every row of "source_fts" is mapped from its source id
// and nothing else is, and for each of pairs the pair table lists exactly the rows in whose text
// LIKE finds the pair. (A bare "text LIKE ?" in the WHERE clause would go to the trigram index,
// which finds nothing for fewer than three characters.)
inline void expectKeywordTablesAgree(DatabaseQueue &queue, const QStringList &pairs)
{
    EXPECT_EQ(columnValues(queue, QStringLiteral("SELECT group_concat(rowid || ' ' || source_id) "
                                                 "FROM source_fts")).value(0).toString().toStdString(),
              columnValues(queue, QStringLiteral("SELECT group_concat(fts_rowid || ' ' || source_id) "
                                                 "FROM source_keyword_row")).value(0).toString().toStdString());
    for (const QString &pair : pairs) {
        SCOPED_TRACE(pair.toStdString());
        const QVariantList found = columnValues(
            queue, QStringLiteral("SELECT group_concat(rowid) FROM source_bigram WHERE source_bigram MATCH ?"),
            {QLatin1Char('"') + pair + QLatin1Char('"')});
        const QVariantList scanned = columnValues(
            queue, QStringLiteral("SELECT group_concat(rowid) FROM source_fts WHERE (text LIKE ?) > 0"),
            {QLatin1Char('%') + pair + QLatin1Char('%')});
        EXPECT_EQ(found.value(0).toString().toStdString(), scanned.value(0).toString().toStdString());
    }
}

} // namespace quorlin::storage::test
