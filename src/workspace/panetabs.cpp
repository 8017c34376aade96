#include "workspace/panetabs.h"

#include "platform/threading.h"

namespace quorlin::workspace {

PaneTabs::PaneTabs(TabGroup group, QObject *parent) : QObject(parent), m_group(std::move(group))
{
    Q_ASSERT(isGuiThread());
}

void PaneTabs::setGroup(TabGroup group)
{
    m_group = std::move(group);
    written();
}

void PaneTabs::changeGroup(const std::function<void(TabGroup &)> &change)
{
    change(m_group);
    written();
}

void PaneTabs::written()
{
    Q_EMIT groupChanged();
    // A copy: the callback may replace itself while it runs.
    const Callback callback = m_onChange;
    if (callback)
        callback();
}

} // namespace quorlin::workspace
