/*
 * Connects process-wide navigation requests to one window's actions. Each request ends in run,
 * which asks isKeyWindow at delivery, so a window that is not the key one ignores it; an unset
 * action or an unset isKeyWindow also does nothing.
 */
#include "ui/window/tabcommands.h"

#include "workspace/navigationrequests.h"

namespace quorlin::ui::window {

using workspace::NavigationRequests;

TabCommands::TabCommands(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions))
{
    NavigationRequests &requests = NavigationRequests::instance();
    connect(&requests, &NavigationRequests::newTabRequested, this, [this] { run(m_actions.newTab); });
    connect(&requests, &NavigationRequests::backRequested, this, [this] { run(m_actions.goBack); });
    connect(&requests, &NavigationRequests::forwardRequested, this, [this] { run(m_actions.goForward); });
    connect(&requests, &NavigationRequests::cycleTabRequested, this, [this](int delta) {
        // Tested here because the lambda handed to run is never empty and would pass its check.
        if (m_actions.cycle)
            run([this, delta] { m_actions.cycle(delta); });
    });
}

void TabCommands::run(const std::function<void()> &action) const
{
    if (action && m_actions.isKeyWindow && m_actions.isKeyWindow())
        action();
}

} // namespace quorlin::ui::window
