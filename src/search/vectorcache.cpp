#include "search/vectorcache.h"

#include <utility>

namespace quorlin::search {

VectorCache::VectorCache(LoadAll loadAll, LoadOwners loadOwners)
    : m_loadAll(std::move(loadAll)), m_loadOwners(std::move(loadOwners))
{
}

quint64 VectorCache::generation() const
{
    std::lock_guard lock(m_stateMutex);
    return m_generation;
}

bool VectorCache::isFilled() const
{
    std::lock_guard lock(m_stateMutex);
    return m_set != nullptr;
}

void VectorCache::ownerReplacing(const QString &ownerId)
{
    std::lock_guard lock(m_stateMutex);
    ++m_replacing[ownerId];
    m_stale.insert(ownerId, ++m_generation);
}

void VectorCache::ownerReplaced(const QString &ownerId)
{
    std::lock_guard lock(m_stateMutex);
    auto replacing = m_replacing.find(ownerId);
    if (replacing != m_replacing.end() && --*replacing <= 0)
        m_replacing.erase(replacing);
    m_stale.insert(ownerId, ++m_generation);
}

Result<std::shared_ptr<const VectorSet>, storage::DatabaseError> VectorCache::current()
{
    std::lock_guard refresh(m_refreshMutex);
    std::shared_ptr<const VectorSet> set;
    QHash<QString, quint64> taken; // the stale owners this refresh reads, with their generation
    quint64 startGeneration = 0;
    {
        std::lock_guard lock(m_stateMutex);
        set = m_set;
        startGeneration = m_generation;
        for (auto it = m_stale.cbegin(); it != m_stale.cend(); ++it)
            if (!m_replacing.contains(it.key()))
                taken.insert(it.key(), it.value());
        if (set && taken.isEmpty())
            return set;
    }

    if (!set) {
        auto rows = m_loadAll();
        if (!rows.ok())
            return fail(rows.error());
        set = VectorSet::fromRows(rows.value());
    } else {
        auto rows = m_loadOwners(taken.keys());
        if (!rows.ok())
            return fail(rows.error());
        // An owner reported again since it was picked may have been read in the middle of a
        // replacement that started after the pick: it keeps the rows it had, and stays stale.
        {
            std::lock_guard lock(m_stateMutex);
            for (auto it = taken.begin(); it != taken.end();)
                it = m_stale.value(it.key()) != it.value() ? taken.erase(it) : std::next(it);
        }
        const QStringList ownerIds = taken.keys();
        QList<VectorRow> settled;
        settled.reserve(rows->size());
        for (const VectorRow &row : rows.value())
            if (taken.contains(row.ownerId))
                settled.append(row);
        set = set->withOwnersReplaced(ownerIds, settled);
    }

    std::lock_guard lock(m_stateMutex);
    const bool fullRead = m_set == nullptr;
    m_set = set;
    for (auto it = m_stale.begin(); it != m_stale.end();) {
        // A report made after this read began stays: the read may have missed its rows. A full
        // read covers every earlier report of an owner not being replaced.
        const bool covered = fullRead ? it.value() <= startGeneration && !m_replacing.contains(it.key())
                                      : taken.value(it.key()) == it.value();
        it = covered ? m_stale.erase(it) : std::next(it);
    }
    return set;
}

} // namespace quorlin::search
