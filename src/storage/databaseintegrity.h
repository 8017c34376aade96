#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <stop_token>

namespace quorlin::storage {

class DatabaseQueue;

// Runs SQLite's quick check ("PRAGMA quick_check") over the whole file, as a read aside the
// queue (DatabaseQueue::readAside): the queue's reads and writes go on meanwhile (writes wait
// for it only in rollback-journal mode; the check takes well under a second for a personal
// database of some tens of MiB). It reads only;
// nothing is changed or moved. Any thread, but never the GUI thread.
//
// Succeeds when SQLite finds nothing wrong. Fails with an SQLITE_CORRUPT error whose message
// holds SQLite's first findings (one per line) when the file is damaged, or with the error that
// stopped the check: a damaged page can also stop it as corruption, a closed queue as "closed",
// and a stop requested through stop ends it within moments as SQLITE_INTERRUPT.
Result<void, DatabaseError> checkDatabaseIntegrity(DatabaseQueue &queue, std::stop_token stop = {});

} // namespace quorlin::storage
