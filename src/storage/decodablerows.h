#pragma once

#include <QString>

struct sqlite3;

namespace quorlin::storage {

// Which memo rows the lists can show, told in SQL. A row whose type, capture or creation time,
// note change time, note reason, processing status or note status cannot be decoded (a value a
// newer version wrote, or damage) is passed over by every list; a count of what the lists show
// leaves it out by condition(), which decides each of those values with the readers the row's
// decoding uses (Source::fromRow), so the count is the rows the lists give.
//
// The condition calls a function that every SqlConnection defines as it opens (install()): in
// plain SQL the time checks alone cost a count of 100 000 memos four times as much.
//
// Threads: any thread; the function keeps no state.
class DecodableRows {
public:
    // Defines the condition's function on the connection db; false when SQLite refused it (out
    // of memory), and every statement that uses it then fails to prepare.
    static bool install(sqlite3 *db);

    // True of the rows the decoding reads those values of, over table "source"'s own columns and
    // the state that SourceStateTable::join() adds; each of those columns is in the index
    // "idx_source_head", which a query that reads no other column of the memo scans alone.
    static const QString &condition();
};

} // namespace quorlin::storage
