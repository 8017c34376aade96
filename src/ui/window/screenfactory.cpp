/*
 * Makes a route's screen with the builder registered for its kind, or a recording stub when there
 * is none or it returns null.
 */
#include "ui/window/screenfactory.h"

#include "ui/window/recordingstubscreen.h"

#include <QWidget>

namespace quorlin::ui::window {

void ScreenFactory::registerScreen(workspace::AppRoute::Kind kind, Builder builder)
{
    m_builders.insert(kind, std::move(builder));
}

QWidget *ScreenFactory::build(const ScreenContext &context, QWidget *parent) const
{
    const auto found = m_builders.constFind(context.route.kind());
    QWidget *screen = found != m_builders.constEnd() && *found ? (*found)(context) : nullptr;
    if (!screen)
        screen = new RecordingStubScreen(context);
    // Re-parenting leaves the widget hidden, so under a visible parent it still has to be shown.
    screen->setParent(parent);
    return screen;
}

} // namespace quorlin::ui::window
