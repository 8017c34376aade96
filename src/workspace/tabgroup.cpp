#include "workspace/tabgroup.h"

namespace quorlin::workspace {

TabGroup::TabGroup(QList<AppTab> tabs, std::optional<QUuid> activeId) : tabs(std::move(tabs))
{
    if (this->tabs.isEmpty())
        return;
    if (activeId && indexOf(*activeId) >= 0)
        this->activeId = activeId;
    else
        this->activeId = this->tabs.first().id;
}

qsizetype TabGroup::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == id)
            return i;
    }
    return -1;
}

std::optional<AppTab> TabGroup::activeTab() const
{
    if (!activeId)
        return std::nullopt;
    const qsizetype index = indexOf(*activeId);
    return index >= 0 ? std::optional<AppTab>(tabs[index]) : std::nullopt;
}

void TabGroup::open(const AppTab &tab)
{
    const qsizetype active = activeId ? indexOf(*activeId) : -1;
    if (active >= 0)
        tabs.insert(active + 1, tab);
    else
        tabs.append(tab);
    activeId = tab.id;
}

std::optional<AppTab> TabGroup::close(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    const bool wasActive = !activeId || *activeId == id;
    AppTab removed = tabs.takeAt(index);
    if (tabs.isEmpty())
        activeId.reset();
    else if (wasActive)
        activeId = tabs[std::min(index, tabs.size() - 1)].id;
    return removed;
}

void TabGroup::cycle(qint64 delta)
{
    const qint64 count = tabs.size();
    if (count < 2 || !activeId)
        return;
    const qint64 active = indexOf(*activeId);
    if (active < 0)
        return;
    // The remainder keeps delta's sign, so adding count once more lands in range either way.
    const qint64 target = ((active + delta % count) + count) % count;
    activeId = tabs[target].id;
}

void TabGroup::move(qsizetype from, qsizetype to)
{
    const qsizetype count = tabs.size();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    tabs.move(from, to);
}

void TabGroup::setTitle(const QUuid &id, const QString &title)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        tabs[index].title = title;
}

} // namespace quorlin::workspace
