#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace quorlin::ui::window {

class MainWindow;
class RouteOpener;

// The requests and relayed notifications one window acts on, only while it is the receiving
// window (the active one, else the main window):
//   the pending AppRequest: taken when the window first appears (in any window), and on a change
//     of the request or the window's activation only in the receiving window;
//   the navigation requests open in a new tab and open a wiki page; the application commands
//   failure and success toasts, the intro tour (not while the gate covers the window), the
//   shortcuts, a new memo and a new chat.
// Every window, receiving or not,
// re-titles the tabs of all its panes on each library-change notification.
//
// GUI thread only. Owned by its window; acts through the window and its route opener.
class WindowRelays : public QObject {
    Q_OBJECT

public:
    WindowRelays(MainWindow *window, RouteOpener *routes);

    // Whether the window acts on requests and relayed notifications now.
    bool isReceiving() const;
    // Re-titles every tab of every pane of the window by the live lookups.
    void refreshTitles();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectCommands();

    QPointer<MainWindow> m_window;
    RouteOpener *m_routes;
    bool m_appeared = false;
};

} // namespace quorlin::ui::window
