#include "workspace/navigationhistory.h"

namespace quorlin::workspace {

void NavigationHistory::push(const Entry &entry)
{
    const qsizetype count = m_entries.size();
    if (m_index >= 0 && m_index < count && m_entries[m_index] == entry)
        return;
    if (m_index < count - 1)
        m_entries.remove(m_index + 1, count - 1 - m_index);
    const qsizetype before = m_entries.size();
    m_entries.append(entry);
    if (before >= capacity)
        m_entries.remove(0, before - (capacity - 1));
    m_index = m_entries.size() - 1;
}

qsizetype NavigationHistory::find(qsizetype step, const Predicate &canVisit) const
{
    const qsizetype count = m_entries.size();
    if (m_index < 0 || m_index >= count)
        return -1;
    const Entry &current = m_entries[m_index];
    for (qsizetype i = m_index + step; i >= 0 && i < count; i += step) {
        if (m_entries[i] != current && canVisit(m_entries[i]))
            return i;
    }
    return -1;
}

std::optional<NavigationHistory::Entry> NavigationHistory::back(const Predicate &canVisit)
{
    const qsizetype found = find(-1, canVisit);
    if (found < 0)
        return std::nullopt;
    m_index = found;
    return m_entries[found];
}

std::optional<NavigationHistory::Entry> NavigationHistory::forward(const Predicate &canVisit)
{
    const qsizetype found = find(+1, canVisit);
    if (found < 0)
        return std::nullopt;
    m_index = found;
    return m_entries[found];
}

bool NavigationHistory::canGoBack(const Predicate &canVisit) const
{
    return find(-1, canVisit) >= 0;
}

bool NavigationHistory::canGoForward(const Predicate &canVisit) const
{
    return find(+1, canVisit) >= 0;
}

} // namespace quorlin::workspace
