/*
 * Turns requests for a place in the window (application commands, palette entries, sidebar
 * choices, a wiki id) into edits of the active pane's tab group. An edit is made on a copy of the
 * group and written back with one setActiveGroup call. What a route hands its screen travels apart
 * from the tab: it is merged into the window's shared hand-over before that write and delivered
 * after it. Titles are set from the route first, then read again off the GUI thread. Tab edits
 * stay on the GUI thread, and results of reads come back through a guarded pointer, since the
 * opener may be gone by then.
 */
#include "ui/window/routing/routeopener.h"

#include "app/appstate.h"
#include "capture/composerdrafts.h"
#include "platform/appcommands.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/wikirepository.h"
#include "workspace/panetabs.h"
#include "workspace/windowtabs.h"

#include <QEvent>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace quorlin::ui::window {

using workspace::AppRoute;
using workspace::LibraryItem;
using workspace::TabGroup;

const QString RouteOpener::wikiSelectionHint = QStringLiteral("위키로 엮을 메모를 고르세요");

namespace {

QString freshUuidText()
{
    // Gives 36 characters, 32 lower-case hex digits and four hyphens, without the braces Qt adds
    // by default.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

RouteOpener::RouteOpener(Setup setup) : m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    // The state, its application state and the drafts are dereferenced later without a check. The
    // window and the callbacks may be missing and are tested where they are used.
    Q_ASSERT(m_setup.state && m_setup.state->appState && m_setup.drafts);
    if (m_setup.window)
        m_setup.window->installEventFilter(this);
    connectRequests();
}

void RouteOpener::connectRequests()
{
    // Each acts only in the receiving window.
    const auto receiving = [this](auto action) {
        // The check runs when the signal arrives, not when it is connected, so the answer follows
        // the window's current state. Without it, one newMemoRequested would open a memo tab
        // through the opener of every window.
        return [this, action](auto &&...args) {
            if (isReceiving())
                action(args...);
        };
    };
    platform::AppCommands &commands = platform::AppCommands::instance();
    // The request carried by the signal is ignored: takeRequest fetches it from AppCommands, so
    // the signal, the first show and an activation share one path and a request already taken is
    // not run twice.
    connect(&commands, &platform::AppCommands::requested, this,
            receiving([this](const platform::AppRequest &) { takeRequest(); }));
    connect(&commands, &platform::AppCommands::newMemoRequested, this, receiving([this] { openNewMemoTab(); }));
}

void RouteOpener::later(std::function<void(RouteOpener &)> action)
{
    // Bound to this opener: dropped when the window goes first.
    QMetaObject::invokeMethod(this, [this, action = std::move(action)] { action(*this); }, Qt::QueuedConnection);
}

bool RouteOpener::isReceiving() const
{
    // Without a predicate the opener counts as receiving.
    return !m_setup.isReceiving || m_setup.isReceiving();
}

bool RouteOpener::eventFilter(QObject *watched, QEvent *event)
{
    // The first appearance takes a waiting request in any window: a window opened by the
    // request's own menu command is not active yet. Queued, so that the window's start task
    // (which decides the gate) has run first: a gated window leaves the request waiting.
    if (watched == m_setup.window && event->type() == QEvent::Show && !m_appeared) {
        // Set before the call is queued, so hiding and showing the window again does not queue a
        // second one.
        m_appeared = true;
        QMetaObject::invokeMethod(this, [this] { takeRequest(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void RouteOpener::windowActivated()
{
    // Picks up a request that had to wait, for instance because onboarding was still shown when it
    // was made.
    if (isReceiving())
        takeRequest();
}

// Falls back to home when there are no tabs, no active pane or no active tab, so callers need no
// empty case.
AppRoute RouteOpener::currentRoute() const
{
    const workspace::WindowTabs *tabs = m_setup.state->windowTabs;
    const workspace::PaneTabs *pane = tabs ? tabs->activePaneTabs() : nullptr;
    const auto tab = pane ? pane->group().activeTab() : std::nullopt;
    return tab ? tab->route : AppRoute::home();
}

void RouteOpener::openRoute(const AppRoute &route)
{
    Q_ASSERT(isGuiThread());
    const AppRoute current = currentRoute();
    // For a composer route, text() is the draft key. A draft with content keeps its tab and the
    // new route opens beside it in another one; an empty composer is replaced in place.
    if (current.kind() == AppRoute::Kind::compose && m_setup.drafts->hasContent(current.text())) {
        openInNewTab(route);
        return;
    }
    updateActiveTab(Edit::reset, route);
}

void RouteOpener::updateActiveTab(Edit edit, const AppRoute &route)
{
    Q_ASSERT(isGuiThread());
    closeSettingsIfShown();
    workspace::WindowTabs *tabs = m_setup.state->windowTabs;
    if (!tabs || !tabs->activePaneTabs())
        return;
    TabGroup group = tabs->activePaneTabs()->group();
    // -1 when no tab is active or the active id is not in the group. The tab edit is then skipped,
    // but the group is still written and the hand-over still kept.
    const qsizetype index = group.activeId ? group.indexOf(*group.activeId) : -1;
    if (index >= 0) {
        workspace::AppTab &tab = group.tabs[index];
        if (edit == Edit::push)
            tab.pushRoute(route.withoutHandOver());
        else
            tab.resetRoute(route.withoutHandOver());
        // A first title from what the route itself carries; refreshTitles replaces it once the
        // stored one has been read.
        tab.title = workspace::tabTitle(route);
    }
    // Must come before setActiveGroup: the write can make the pane build its screen, and that
    // screen starts from what was handed over.
    keepHandOver(route);
    tabs->setActiveGroup(group);
    // Covers a screen that was already there. If home is shown and openNewChat("abc") runs, the
    // route's identity is unchanged and no screen is made, so the prefill reaches the existing one
    // only through this call.
    deliverHandOver(route);
    refreshTitles();
}

void RouteOpener::keepHandOver(const AppRoute &route)
{
    if (!route.handOver().isEmpty())
        m_setup.state->handOver->merge(route.handOver());
}

void RouteOpener::deliverHandOver(const AppRoute &route)
{
    if (!route.handOver().isEmpty() && m_setup.deliverHandOver)
        m_setup.deliverHandOver();
}

// Follows the same order as updateActiveTab (keep, write, deliver, then titles), but adds a tab
// instead of changing the active one.
void RouteOpener::openInNewTab(const AppRoute &route)
{
    Q_ASSERT(isGuiThread());
    closeSettingsIfShown();
    workspace::WindowTabs *tabs = m_setup.state->windowTabs;
    if (!tabs || !tabs->activePaneTabs())
        return;
    workspace::AppTab tab(route.withoutHandOver());
    TabGroup group = tabs->activePaneTabs()->group();
    group.open(tab);
    keepHandOver(route);
    tabs->setActiveGroup(group);
    deliverHandOver(route);
    refreshTitles();
}

void RouteOpener::refreshTitles()
{
    Q_ASSERT(isGuiThread());
    const workspace::WindowTabs *tabs = m_setup.state->windowTabs;
    if (!tabs)
        return;
    // Copies of the tabs, because the read runs off the GUI thread and must not touch the live
    // groups.
    QList<workspace::AppTab> asked;
    for (const workspace::PaneTabs *pane : tabs->panes()) {
        for (const workspace::AppTab &tab : pane ? pane->group().tabs : QList<workspace::AppTab>()) {
            if (workspace::isTitleLookedUp(tab.route))
                asked.append(tab);
        }
    }
    if (asked.isEmpty())
        return;
    m_setup.state->appState->storage().read(
        [asked, lookups = m_setup.lookups] { return workspace::readTabTitles(asked, lookups); },
        [self = QPointer<RouteOpener>(this)](const QList<workspace::TabTitleRead> &read) {
            // The panes are looked up again, since some may have been opened or closed during the
            // read. If the opener or its tabs are gone, the loop runs over an empty hash.
            workspace::WindowTabs *now = self ? self->m_setup.state->windowTabs : nullptr;
            for (workspace::PaneTabs *pane : now ? now->panes() : QHash<workspace::PaneId, workspace::PaneTabs *>()) {
                if (pane)
                    workspace::applyTabTitles(*pane, read);
            }
        });
}

void RouteOpener::openNewMemoTab(const std::optional<QString> &folder)
{
    Q_ASSERT(isGuiThread());
    workspace::WindowTabs *tabs = m_setup.state->windowTabs;
    if (!tabs || !tabs->activePaneTabs())
        return;
    // A new key for each call, so two new memo tabs never share a draft.
    const QString draft = freshUuidText();
    // The folder goes with the fresh draft key, before the composer is made to read it.
    if (folder)
        m_setup.drafts->setFolder(draft, folder);
    TabGroup group = tabs->activePaneTabs()->group();
    group.open(workspace::AppTab(AppRoute::compose(draft)));
    tabs->setActiveGroup(group);
}

void RouteOpener::openNewChat(const QString &prefill)
{
    workspace::RouteHandOver start;
    // An empty prefill leaves the hand-over empty, so nothing is merged or delivered and text
    // already in the home input is not replaced.
    if (!prefill.isEmpty())
        start.chatPrefill = prefill;
    openRoute(AppRoute::home().withHandOver(start));
}

void RouteOpener::openWiki(const QString &id)
{
    Q_ASSERT(isGuiThread());
    app::AppState &appState = *m_setup.state->appState;
    // Read off the GUI thread; the route opens when the page is back, unless the window is gone.
    appState.storage().run(
        [queue = &appState.database().dbQueue(), id] {
            // Runs on the worker with only the queue and the id captured, so it does not depend on
            // the opener still existing.
            auto read = queue->read([&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
            // A failed read is logged and becomes an empty result, so it ends like a page that was
            // not found: the wiki list opens.
            return logIfFailed(read, QStringLiteral("Reading the requested wiki page")) ? read.value() : std::nullopt;
        },
        [self = QPointer<RouteOpener>(this)](const std::optional<storage::Wiki> &page) {
            if (!self)
                return;
            // Acts on the tab that is active when the read ends, which may differ from the one
            // active at the call.
            if (page)
                self->updateActiveTab(Edit::push, AppRoute::wikiDetail(*page));
            else
                self->openRoute(AppRoute::wiki());
        });
}

// Returns whether a request was taken, not whether it had an effect: a settings request is used up
// and gives true even when no openSettings callback is set.
bool RouteOpener::takeRequest()
{
    Q_ASSERT(isGuiThread());
    // Checked before take(), which removes the request; returning here leaves it waiting for a
    // later trigger.
    if (m_setup.state->showOnboarding)
        return false;
    const std::optional<platform::AppRequest> taken = platform::AppCommands::instance().take();
    if (!taken)
        return false;
    const platform::AppRequest &request = *taken;
    switch (request.kind) {
    case platform::AppRequest::Kind::settings:
        if (m_setup.openSettings)
            m_setup.openSettings(request.page);
        break;
    case platform::AppRequest::Kind::destination:
        selectDestination(request.destination);
        break;
    case platform::AppRequest::Kind::newChat:
        openNewChat();
        break;
    case platform::AppRequest::Kind::commandPalette:
        if (m_setup.showPalette)
            m_setup.showPalette(QString());
        break;
    }
    return true;
}

// Composer and single memos count as memories, a wiki page as wiki; home, chats and the
// conversation list share convos, which is also the answer when no tab is active.
platform::SidebarDestination RouteOpener::activeDestination() const
{
    switch (currentRoute().kind()) {
    case AppRoute::Kind::compose:
    case AppRoute::Kind::memories:
    case AppRoute::Kind::source:
        return platform::SidebarDestination::memories;
    case AppRoute::Kind::wiki:
    case AppRoute::Kind::wikiDetail:
        return platform::SidebarDestination::wiki;
    case AppRoute::Kind::chat:
    case AppRoute::Kind::home:
    case AppRoute::Kind::convos:
        break;
    }
    return platform::SidebarDestination::convos;
}

// Goes through openRoute, so choosing a destination while a composer holds content opens a new
// tab.
void RouteOpener::selectDestination(platform::SidebarDestination destination)
{
    switch (destination) {
    case platform::SidebarDestination::convos:
        openRoute(AppRoute::convos());
        return;
    case platform::SidebarDestination::memories:
        openRoute(AppRoute::memories(LibraryItem::all()));
        return;
    case platform::SidebarDestination::wiki:
        openRoute(AppRoute::wiki());
        return;
    }
}

void RouteOpener::createItem(platform::SidebarDestination destination)
{
    switch (destination) {
    case platform::SidebarDestination::convos:
        openNewChat();
        return;
    case platform::SidebarDestination::memories:
        openNewMemoTab();
        return;
    case platform::SidebarDestination::wiki: {
        // A wiki starts from chosen memos, so this opens the full memo library and hands it the
        // wish to start selecting, with a toast saying what to do.
        workspace::RouteHandOver select;
        select.startMemoSelection = true;
        openRoute(AppRoute::memories(LibraryItem::all()).withHandOver(select));
        if (m_setup.showStatusToast)
            m_setup.showStatusToast(wikiSelectionHint, design::QuorlinToast::Kind::success);
        return;
    }
    }
}

void RouteOpener::runPaletteCommand(PaletteCommand command)
{
    switch (command) {
    case PaletteCommand::newChat:
        openNewChat();
        return;
    case PaletteCommand::newNote:
        openNewMemoTab();
        return;
    case PaletteCommand::allMemories:
        openRoute(AppRoute::memories(LibraryItem::all()));
        return;
    case PaletteCommand::todayMemories:
        openRoute(AppRoute::memories(LibraryItem::today()));
        return;
    case PaletteCommand::wikiList:
        openRoute(AppRoute::wiki());
        return;
    case PaletteCommand::conversationList:
        openRoute(AppRoute::convos());
        return;
    case PaletteCommand::settings:
        // No page is named here, unlike a settings request, which passes its own page on.
        if (m_setup.openSettings)
            m_setup.openSettings(std::nullopt);
        return;
    }
}

void RouteOpener::closeSettingsIfShown()
{
    // The callback runs only while a settings page is set, so ordinary tab edits do not trigger
    // it.
    if (m_setup.state->settingsPage && m_setup.closeSettings)
        m_setup.closeSettings();
}

} // namespace quorlin::ui::window
