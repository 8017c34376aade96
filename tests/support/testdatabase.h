#pragma once

#include "storage/databasequeue.h"
#include "storage/migrations.h"

#include <QDir>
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

} // namespace quorlin::test
