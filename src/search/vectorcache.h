#pragma once

#include "platform/result.h"
#include "search/vectorset.h"
#include "storage/databaseerror.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace quorlin::search {

// The decoded vectors of one table (note chunks or page chunks), read from the database once and
// kept current by the writers that replace an owner's rows.
//
// Writers report each replacement: ownerReplacing() before the first row changes (optional when
// the replacement is one transaction) and ownerReplaced() after the last. Each report raises the
// generation. A search takes current(): when owners were replaced since the set was made, their
// rows are read again and a new set is made; owners still being replaced, or reported again
// while their rows were being read, keep the rows they had, so a search never sees a
// replacement half done. Sets are immutable: a search keeps scanning
// the set it took while a newer one is made.
//
// Threads: any thread (locks internally). current() may block on the database; the reports
// never do.
class VectorCache {
public:
    using LoadAll = std::function<Result<QList<VectorRow>, storage::DatabaseError>()>;
    using LoadOwners =
        std::function<Result<QList<VectorRow>, storage::DatabaseError>(const QStringList &ownerIds)>;

    VectorCache(LoadAll loadAll, LoadOwners loadOwners);

    // The current set: the first call reads every row; later calls read the rows of the owners
    // replaced since. A failed read changes nothing and returns its error.
    Result<std::shared_ptr<const VectorSet>, storage::DatabaseError> current();

    void ownerReplacing(const QString &ownerId);
    void ownerReplaced(const QString &ownerId);

    // Raised by every report; a set made at generation g holds every replacement reported
    // before g.
    quint64 generation() const;
    // Whether a set has been read (current() succeeded once).
    bool isFilled() const;

private:
    const LoadAll m_loadAll;
    const LoadOwners m_loadOwners;
    std::mutex m_refreshMutex; // held for a whole refresh, so refreshes never overlap
    mutable std::mutex m_stateMutex;
    std::shared_ptr<const VectorSet> m_set; // guarded by m_stateMutex
    QHash<QString, quint64> m_stale;        // owner -> generation of its last report; guarded
    QHash<QString, int> m_replacing;        // owner -> replacements under way; guarded
    quint64 m_generation = 0;               // guarded by m_stateMutex
};

} // namespace quorlin::search
