#pragma once

// Stored values a memo's row cannot be decoded with (a value a newer version wrote, or damage):
// one for each column the lists read by name or as a time. Every list passes such a row over
// and every count of what a list shows leaves it out; the tests of each list take this table.

#include "storage/sourcestatetable.h"
#include "storage/sqlconnection.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace quorlin::test {

struct UndecodableValue {
    const char *name;
    const char *column;
    const char *value;
    friend void PrintTo(const UndecodableValue &c, std::ostream *out) { *out << c.name; }
};

inline constexpr UndecodableValue undecodableValues[] = {
    {"Type", "type", "hologram"},
    {"CapturedAt", "captured_at", "bogus"},
    {"CreatedAt", "created_at", "2026-02-30 12:00:00"},
    {"NoteChangedAt", "markdown_updated_at", "yesterday"},
    {"NoteReason", "markdown_reason", "dictation"},
    {"ProcessingStatus", "processing_status", "queued"},
    {"NoteStatus", "markdown_status", "drafting"},
};

// A table of cases {name, value, flag}: each value twice, named by its name and the flag's
// suffix.
template <typename Case>
std::vector<Case> undecodableCases(const char *whenTrue, const char *whenFalse)
{
    std::vector<Case> cases;
    for (const UndecodableValue &bad : undecodableValues) {
        cases.push_back({std::string(bad.name) + whenTrue, bad, true});
        cases.push_back({std::string(bad.name) + whenFalse, bad, false});
    }
    return cases;
}

// Stores bad.value in bad.column of each memo named (a state column in the state's table).
// Inside a write; throws DatabaseError as the connection does.
inline void storeUndecodable(storage::SqlConnection &db, const UndecodableValue &bad, const QStringList &ids)
{
    const QString column = QString::fromUtf8(bad.column);
    const bool state = storage::SourceStateTable::columns().contains(column);
    const QString sql = state ? QStringLiteral("UPDATE source_state SET %1 = ? WHERE source_id = ?")
                              : QStringLiteral("UPDATE source SET %1 = ? WHERE id = ?");
    for (const QString &id : ids)
        db.execute(sql.arg(column), {QString::fromUtf8(bad.value), id});
}

} // namespace quorlin::test
