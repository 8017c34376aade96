#pragma once

#include "storage/source.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

namespace quorlin::workspace {

// The roles of the list models whose rows are light memo rows (the memo library, the sidebar's
// memo tree): display, the memo's shown title; id; source, the row itself.
//
// Any thread (pure functions of values).
struct MemoRowRoles {
    enum Role { id = Qt::UserRole + 1, source };

    // What role gives for memo; nothing for another role.
    static QVariant data(const storage::Source &memo, int role);
    // names with the roles' names added.
    static QHash<int, QByteArray> names(QHash<int, QByteArray> names);
};

} // namespace quorlin::workspace
