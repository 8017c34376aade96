#include "ui/window/tabcommands.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "ui/window/tabstriprules.h"

namespace quorlin::ui::window {

TabCommands::TabCommands(Actions actions, QObject *parent)
    : QObject(parent), m_actions(std::move(actions))
{
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this,
            [this](const QString &name, const QVariantMap &userInfo) { handle(name, userInfo); });
}

void TabCommands::handle(const QString &name, const QVariantMap &userInfo)
{
    const bool known = name == events::newTab || name == events::goBack ||
                       name == events::goForward || name == events::cycleTab;
    if (!known || !m_actions.isKeyWindow || !m_actions.isKeyWindow())
        return;
    const auto call = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    if (name == events::newTab)
        call(m_actions.newTab);
    else if (name == events::goBack)
        call(m_actions.goBack);
    else if (name == events::goForward)
        call(m_actions.goForward);
    else if (m_actions.cycle)
        m_actions.cycle(tabstrip::cycleDelta(userInfo));
}

} // namespace quorlin::ui::window
