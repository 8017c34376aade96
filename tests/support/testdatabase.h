#pragma once

#include "storage/databasequeue.h"
#include "storage/migrations.h"
#include "storage/sqlconnection.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::test {

// A fresh database with the full schema: "quorlin.db" in folder (which must exist), opened with
// foreign keys on and every migration applied, as the application opens it. Null (with a test
// failure recorded) when it cannot be opened. Link the test executable with quorlin_storage.
inline std::unique_ptr<storage::DatabaseQueue> openMigratedTestDatabase(const QString &folder)
{
    auto queue = storage::openMigratedDatabaseQueue(QDir(folder).filePath(QStringLiteral("quorlin.db")));
    if (!queue.ok()) {
        ADD_FAILURE() << "test database failed to open: " << queue.error().message().toStdString();
        return nullptr;
    }
    return std::move(queue).value();
}

// Damages the database file at path as a failing disk would: the root page of table is
// overwritten with bytes that form no page SQLite knows, while the schema stays readable, so the
// file still opens and only reading that table (or a check) finds the damage. No connection may
// have the file open. Returns false (with a test failure recorded) when it could not.
inline bool damageTablePage(const QString &path, const QString &table)
{
    qint64 rootPage = 0;
    qint64 pageSize = 0;
    {
        auto connection = storage::SqlConnection::open(path);
        if (!connection.ok()) {
            ADD_FAILURE() << connection.error().message().toStdString();
            return false;
        }
        try {
            rootPage = connection.value()
                           ->queryValue(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"), {table})
                           .toLongLong();
            pageSize = connection.value()->queryValue(QStringLiteral("PRAGMA page_size")).toLongLong();
        } catch (const storage::DatabaseError &error) {
            ADD_FAILURE() << error.message().toStdString();
            return false;
        }
    }
    QFile file(path);
    if (rootPage < 2 || pageSize <= 0 || !file.open(QIODevice::ReadWrite) || !file.seek((rootPage - 1) * pageSize)
        || file.write(QByteArray(int(pageSize), '\x5a')) != pageSize) {
        ADD_FAILURE() << "cannot damage the page of " << table.toStdString();
        return false;
    }
    return true;
}

} // namespace quorlin::test
