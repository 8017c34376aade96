#pragma once

#include <QString>

namespace quorlin::test {

// While it lives, SQLite opens the database file at path for reading only, however it is asked,
// just as SQLite does by itself when a file cannot be opened for writing (mode 0444, a read-only
// medium). File modes do not bind the super-user that tests may run as, so this stands in for
// them: a thin file system layer over SQLite's default one, registered as the default. One at a
// time, on the test's thread, with no connection opened meanwhile by another thread.
class ReadOnlyDatabaseFiles {
public:
    explicit ReadOnlyDatabaseFiles(const QString &path);
    ~ReadOnlyDatabaseFiles();
    ReadOnlyDatabaseFiles(const ReadOnlyDatabaseFiles &) = delete;
    ReadOnlyDatabaseFiles &operator=(const ReadOnlyDatabaseFiles &) = delete;
};

} // namespace quorlin::test
