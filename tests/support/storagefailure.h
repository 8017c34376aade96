#pragma once

#include "support/heldlock.h"

#include <QString>

#include <memory>

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::test {

// A storage failure made for real on a test's database while it lives: a disk with no room
// (SQLite may not grow the file by one page, and the room left in its pages is filled, so a
// save that adds anything fails SQLITE_FULL), or another program writing the file (a write
// transaction on a second connection, while the queue's connection waits only briefly).
class StorageFailure {
public:
    enum class Kind { full, locked };

    StorageFailure(storage::DatabaseQueue &queue, Kind kind);
    ~StorageFailure();
    StorageFailure(const StorageFailure &) = delete;
    StorageFailure &operator=(const StorageFailure &) = delete;

    static const char *name(Kind kind);
    // What every screen that saves tells the user for it.
    static QString shownText(Kind kind);
    // A text too large to fit in the pages the file already has.
    static QString bigText();

private:
    // Takes every page the file may have (Kind::full).
    void fill();

    storage::DatabaseQueue &m_queue;
    Kind m_kind;
    std::unique_ptr<HeldLock> m_lock;
};

} // namespace quorlin::test
