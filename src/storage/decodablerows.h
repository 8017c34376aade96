#pragma once

#include <QString>

struct sqlite3;

namespace quorlin::storage {

// Which memo rows the lists can show, told in SQL. A row that the decoding refuses (a value a
// newer version wrote, or damage: an unknown name, a word in an integer column, a blob, a NULL
// where a value is needed) is passed over by every list; a count of what the lists show leaves
// it out by condition(), which applies the decoding's own rule (Source::decodedColumns and
// Source::decodes) to every column a list row holds, so the count is the rows the lists give.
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

    // True of the rows the decoding reads, over table "source"'s own columns but the bodies and
    // the state that SourceStateTable::join() adds; each of those columns is in the index
    // "idx_source_head", which a query that reads no other column of the memo scans alone.
    static const QString &condition();
};

} // namespace quorlin::storage
