#pragma once

#include "workspace/approute.h"

#include <QObject>
#include <QString>

namespace quorlin::workspace {

// The navigation asked of the receiving window by code that does not hold the window: a row's
// "open in a new tab", a wiki page by id, and the tab commands of the menu bar and the pointing
// device (back, forward, new tab, close tab, cycle, find in the pane). Each is a typed signal
// that the window's navigator connects to; only the receiving (key) window acts.
//
// Threads: the request functions may be called from any thread. Delivery is always queued, on
// the GUI thread, after the caller's handler has returned (a row may be deleted by the result).
class NavigationRequests : public QObject {
    Q_OBJECT

public:
    // What the pane's find bar is asked to do.
    enum class FindAction { show, next, previous, useSelection };
    Q_ENUM(FindAction)

    static NavigationRequests &instance();

    void openInNewTab(const AppRoute &route);
    // The wiki page with this id pushed onto the active tab; the wiki list when it is gone.
    void openWiki(const QString &id);
    void goBack();
    void goForward();
    void newTab();
    void closeTab();
    // To the next tab (delta 1) or the previous one (-1).
    void cycleTab(int delta);
    void find(FindAction action);

Q_SIGNALS:
    void openInNewTabRequested(const quorlin::workspace::AppRoute &route);
    void openWikiRequested(const QString &id);
    void backRequested();
    void forwardRequested();
    void newTabRequested();
    void closeTabRequested();
    void cycleTabRequested(int delta);
    void findRequested(quorlin::workspace::NavigationRequests::FindAction action);

private:
    NavigationRequests() = default;
    template <typename Emit>
    void later(Emit emit);
};

} // namespace quorlin::workspace
