// The parts of MainWindow that turn requests into tab edits: the route opener (the window's
// navigator, made before the sidebar and the panes, which are given it), the relays and the undo
// notice.
#include "app/appstate.h"
#include "capture/composerdrafts.h"
#include "storage/appdatabase.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/shell/undonotice.h"
#include "ui/window/shell/windowrelays.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QPointer>

namespace quorlin::ui::window {

void MainWindow::buildRouteOpener()
{
    app::AppState &appState = *m_state.appState;
    RouteOpener::Setup setup;
    setup.state = &m_state;
    setup.drafts = &capture::ComposerDrafts::shared();
    setup.lookups = workspace::databaseTitleLookups(appState.database().dbQueue());
    setup.openSettings = [this](const std::optional<SettingsPage> &page) { openSettings(page); };
    setup.closeSettings = [this] { closeSettings(); };
    setup.showPalette = [this](const QString &query) { setShowPalette(true, query); };
    setup.showStatusToast = [this](const QString &message, design::QuorlinToast::Kind kind) {
        showStatusToast(message, kind);
    };
    setup.deliverHandOver = [this] {
        if (PaneView *pane = m_paneTree ? m_paneTree->paneView(m_state.windowTabs->activePane()) : nullptr)
            pane->routedContent()->deliverHandOver();
    };
    // Read at each request: the relays are made later (buildRequests).
    setup.isReceiving = [this] { return m_relays && m_relays->isReceiving(); };
    setup.window = this;
    m_routes = std::make_unique<RouteOpener>(std::move(setup));
    connect(this, &MainWindow::activated, m_routes.get(), &RouteOpener::windowActivated);
    if (m_state.windowTabs)
        m_state.windowTabs->setOnRetitle([routes = QPointer<RouteOpener>(m_routes.get())] {
            if (routes)
                routes->refreshTitles();
        });
}

void MainWindow::buildRequests()
{
    app::AppState &appState = *m_state.appState;
    m_relays = new WindowRelays(this, m_routes.get());
    // Restored tabs carry the titles they were saved with, which may be the fixed words of
    // tabs the history moved: they are read afresh once, as after a library change.
    m_routes->refreshTitles();
    // Guarded: while the window is torn down, the relays may go before the notice's last refresh.
    m_undoNotice = new UndoNotice(
        appState.undoableDeletion(),
        [relays = QPointer<WindowRelays>(m_relays)] { return relays && relays->isReceiving(); },
        this, m_undoSlot);
}

} // namespace quorlin::ui::window
