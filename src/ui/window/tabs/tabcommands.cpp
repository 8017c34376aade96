/*
 * Subscribes to the application-wide command signals and forwards each to the matching callback,
 * with run as the common gate. The callbacks are looked up on delivery, and the connections end
 * with this object.
 */
#include "ui/window/tabs/tabcommands.h"

#include "platform/appcommands.h"

namespace quorlin::ui::window {

using platform::AppCommands;

TabCommands::TabCommands(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions))
{
    AppCommands &requests = AppCommands::instance();
    connect(&requests, &AppCommands::newTabRequested, this, [this] { run(m_actions.newTab); });
    connect(&requests, &AppCommands::backRequested, this, [this] { run(m_actions.goBack); });
    connect(&requests, &AppCommands::forwardRequested, this, [this] { run(m_actions.goForward); });
    connect(&requests, &AppCommands::cycleTabRequested, this, [this](int delta) {
        // Checked here because the lambda given to run is never empty itself, so run could not
        // notice a missing cycle callback.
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
