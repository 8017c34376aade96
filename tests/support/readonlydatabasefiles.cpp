#include "support/readonlydatabasefiles.h"

#include <QByteArray>
#include <QDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

sqlite3_vfs *systemLayer = nullptr;
sqlite3_vfs readOnlyLayer;
QByteArray readOnlyPath;

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    // SQLite hands the main file over by its full path.
    if (name && (flags & SQLITE_OPEN_MAIN_DB) && readOnlyPath == name) {
        flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        flags |= SQLITE_OPEN_READONLY;
    }
    return systemLayer->xOpen(systemLayer, name, file, flags, outFlags);
}

} // namespace

ReadOnlyDatabaseFiles::ReadOnlyDatabaseFiles(const QString &path)
{
    systemLayer = sqlite3_vfs_find(nullptr);
    readOnlyPath = QDir::cleanPath(path).toUtf8();
    readOnlyLayer = *systemLayer;
    readOnlyLayer.zName = "quorlin-test-read-only";
    readOnlyLayer.pNext = nullptr;
    readOnlyLayer.xOpen = openFile;
    EXPECT_EQ(sqlite3_vfs_register(&readOnlyLayer, 1), SQLITE_OK);
}

ReadOnlyDatabaseFiles::~ReadOnlyDatabaseFiles()
{
    sqlite3_vfs_unregister(&readOnlyLayer);
    sqlite3_vfs_register(systemLayer, 1);
}

} // namespace quorlin::test
