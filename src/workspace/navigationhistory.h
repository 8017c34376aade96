#pragma once

#include "workspace/routeref.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorlin::workspace {

// One window's back-and-forward list: which tab was active and where it was, with a cursor.
// The history only stores and walks entries; whether an entry can still be visited is a
// predicate the window supplies. Entries that are stepped over stay in the list.
//
// Invariant after every operation: entries is empty and index is -1, or 0 <= index < count;
// at most capacity entries.
//
// Any thread (a value); the window model keeps it on the GUI thread. Kept in memory only.
class NavigationHistory {
public:
    struct Entry {
        QUuid tab;      // the id of the tab that was active
        RouteRef route; // where that tab was

        friend bool operator==(const Entry &a, const Entry &b)
        {
            return a.tab == b.tab && a.route == b.route;
        }
    };
    using Predicate = std::function<bool(const Entry &)>;

    static constexpr qsizetype capacity = 100;

    const QList<Entry> &entries() const { return m_entries; }
    qsizetype index() const { return m_index; }

    // Makes entry current. Nothing changes when it equals the current entry; otherwise the
    // entries after the current one are dropped (as in a browser), entry is appended and the
    // oldest entries go beyond capacity.
    void push(const Entry &entry);
    // Moves to the nearest older entry that differs from the current one and satisfies canVisit
    // and returns it; none, with the cursor unchanged, when there is none.
    std::optional<Entry> back(const Predicate &canVisit);
    // The same towards newer entries.
    std::optional<Entry> forward(const Predicate &canVisit);
    // Whether back() (forward()) with the same predicate would find an entry; changes nothing.
    bool canGoBack(const Predicate &canVisit) const;
    bool canGoForward(const Predicate &canVisit) const;

private:
    // The position of the first entry, walking from index by step (-1 or +1), that differs from
    // the current entry and satisfies canVisit; -1 when none does.
    qsizetype find(qsizetype step, const Predicate &canVisit) const;

    QList<Entry> m_entries;
    qsizetype m_index = -1;
};

} // namespace quorlin::workspace
