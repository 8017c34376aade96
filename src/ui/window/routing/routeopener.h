#pragma once

#include "platform/apprequest.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/palette/paletteitems.h"
#include "ui/window/shell/mainwindowstate.h"
#include "workspace/approute.h"
#include "workspace/tabtitle.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorlin::capture {
class ComposerDrafts;
}

namespace quorlin::ui::window {

using palette::PaletteCommand;

// The navigator of one window: everything that opens a route in it comes here. It hears the
// requests for the receiving window (platform::AppCommands' new memo and its waiting AppRequest)
// and acts on them only while its window receives; the window's sidebar, palette and screens call
// it directly, so what they ask acts in their own window. A route's hand-over is kept for the
// screen that shows it and given to it.
//
// Every tab edit copies the active pane's group, changes the copy and writes it back with one
// WindowTabs::setActiveGroup, so the pane sees one change per operation; with no active pane
// nothing is written. A route opened here is titled at once by what it carries (the memo, the
// page), then by the lookup rule (current titles read by id) once those are read off the GUI
// thread; the new-memo tab by the plain rule.
//
// Holds no widgets: the window hands in what it shows (settings page, palette, status toast) as
// functions, and is watched only for its first appearance. GUI thread only.
class RouteOpener : public QObject {
    Q_OBJECT

public:
    struct Setup {
        MainWindowState *state = nullptr; // the window's; its windowTabs and appState are used
        capture::ComposerDrafts *drafts = nullptr;
        workspace::TitleLookups lookups;
        std::function<void(const std::optional<SettingsPage> &)> openSettings;
        std::function<void()> closeSettings; // called only while a settings page is shown
        std::function<void(const QString &query)> showPalette;
        std::function<void(const QString &, design::QuorlinToast::Kind)> showStatusToast;
        // Gives the active pane's screen what a route handed over (RoutedContent::deliverHandOver).
        std::function<void()> deliverHandOver;
        // Whether the window receives the requests now; empty: always.
        std::function<bool()> isReceiving;
        // The window, whose first appearance takes a waiting request; null: none watched.
        QWidget *window = nullptr;
    };

    static const QString wikiSelectionHint; // "위키로 엮을 메모를 고르세요"

    // Listens to the requests for as long as it lives.
    explicit RouteOpener(Setup setup);

    // Reads the current titles of the window's tabs that show a conversation, a memo or a wiki
    // page off the GUI thread (the lookups run on the application's storage worker), then writes
    // each to its tab while it still shows that record. Nothing when this opener is gone first.
    void refreshTitles();

    // The active pane's active tab's route; home without one.
    workspace::AppRoute currentRoute() const;
    // Shows route in the active tab (back stack emptied), unless the active tab is a composer
    // whose draft has content: then route opens in a new tab and the draft stays. Each opening
    // keeps the route's hand-over in the window's state for its screen, and the tab the route
    // without it.
    void openRoute(const workspace::AppRoute &route);
    // A new tab after the active one.
    void openInNewTab(const workspace::AppRoute &route);
    // A new tab with an empty composer (a fresh draft key whose draft files the memo into
    // folder, when given), titled "새 메모"; a shown settings page stays.
    void openNewMemoTab(const std::optional<QString> &folder = std::nullopt);
    // Home, as openRoute shows it, its question box starting with prefill when that is not empty.
    void openNewChat(const QString &prefill = {});
    // Pushes the wiki page with this id onto the active tab (the previous route kept for back)
    // once it is read off the GUI thread; when the page is gone or unreadable, opens the wiki
    // list.
    void openWiki(const QString &id);

    enum class Edit { reset, push };
    void updateActiveTab(Edit edit, const workspace::AppRoute &route);

    // Takes the waiting platform::AppCommands request and carries it out; false (the request waits)
    // while the gate covers the window or when none waits. It waits no more before it runs, so
    // it runs once even when several windows hear of it.
    bool takeRequest();
    // The window became active: as the receiving window it takes a request left while no
    // window received.
    void windowActivated();

    // Sidebar callbacks.
    platform::SidebarDestination activeDestination() const;
    void selectDestination(platform::SidebarDestination destination);
    void createItem(platform::SidebarDestination destination);
    // Palette commands.
    void runPaletteCommand(PaletteCommand command);

    // Runs action on a later turn of the event loop, unless this opener is gone by then: for the
    // rows and screens of the window, whose own menu may be deleted by the result.
    void later(std::function<void(RouteOpener &)> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectRequests();
    bool isReceiving() const;
    void closeSettingsIfShown();
    // Keeps route's hand-over for the window's screens, before the tab edit that shows it.
    void keepHandOver(const workspace::AppRoute &route);
    // After that edit: the screen shown now takes it.
    void deliverHandOver(const workspace::AppRoute &route);

    Setup m_setup;
    bool m_appeared = false;
};

} // namespace quorlin::ui::window
