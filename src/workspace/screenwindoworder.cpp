#include "workspace/screenwindoworder.h"

namespace quorlin::workspace {

void ScreenWindowOrder::activated(const std::shared_ptr<ScreenWindow> &window)
{
    if (!window)
        return;
    remove(window.get());
    m_windows.prepend(window);
}

void ScreenWindowOrder::closed(const ScreenWindow *window)
{
    remove(window);
}

QList<const ScreenWindow *> ScreenWindowOrder::frontToBack() const
{
    QList<const ScreenWindow *> order;
    for (const std::weak_ptr<ScreenWindow> &entry : m_windows) {
        if (const std::shared_ptr<ScreenWindow> window = entry.lock())
            order.append(window.get());
    }
    return order;
}

void ScreenWindowOrder::remove(const ScreenWindow *window)
{
    // Gone windows go too, so the list does not grow with every window ever shown.
    m_windows.removeIf([window](const std::weak_ptr<ScreenWindow> &entry) {
        const std::shared_ptr<ScreenWindow> listed = entry.lock();
        return !listed || listed.get() == window;
    });
}

} // namespace quorlin::workspace
