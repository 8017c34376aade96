/*
 * Turns a route into the widget that shows it. Builders and receivers sit in two tables under the
 * route's kind: build looks in the first to make a screen, deliverHandOver in the second to tell a
 * screen already on display. The recording stub fills in wherever no builder yields a widget, so
 * the caller gets a screen for any route.
 */
#include "ui/window/routing/screenfactory.h"

#include "platform/settings.h"
#include "ui/window/screens/recordingstubscreen.h"

#include <QWidget>

namespace quorlin::ui::window {

ScreenPreferences ScreenPreferences::stored()
{
    using platform::Settings;
    // The fresh object's defaults serve as the fallbacks: with no chatHintSends stored, its read
    // gives back 0.
    ScreenPreferences read;
    read.chatHintSends = Settings::value(chatHintSendsKey, read.chatHintSends).toInt();
    read.memoSortOrder = Settings::value(memoSortOrderKey, read.memoSortOrder).toString();
    read.memoCompactRows = Settings::value(memoCompactRowsKey, read.memoCompactRows).toBool();
    read.wikiLayout = Settings::value(wikiLayoutKey, read.wikiLayout).toString();
    read.wikiSort = Settings::value(wikiSortKey, read.wikiSort).toString();
    return read;
}

void ScreenFactory::registerScreen(workspace::AppRoute::Kind kind, Builder builder, Receiver receiver)
{
    m_builders.insert(kind, std::move(builder));
    m_receivers.insert(kind, std::move(receiver));
}

void ScreenFactory::deliverHandOver(workspace::AppRoute::Kind kind, QWidget *screen) const
{
    const Receiver receiver = m_receivers.value(kind);
    if (receiver && screen)
        receiver(screen);
}

QWidget *ScreenFactory::build(const ScreenContext &context, QWidget *parent) const
{
    // Without services (a pane tested alone) every route gets its stub here, so no builder has
    // to make one.
    const auto found = m_builders.constFind(context.route.kind());
    // The end test comes first because an end iterator must not be dereferenced.
    QWidget *screen = found != m_builders.constEnd() && *found && context.services ? (*found)(context) : nullptr;
    // With services, a registered kind has to yield a widget, so an empty or null-returning
    // builder stops a debug build here.
    Q_ASSERT(!context.services || found == m_builders.constEnd() || screen);
    if (!screen)
        screen = new RecordingStubScreen(context);
    screen->setParent(parent);
    return screen;
}


} // namespace quorlin::ui::window
