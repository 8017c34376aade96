#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace quorlin::ui::window {

class MainWindow;
class RouteOpener;

// What one window does for the program besides opening routes (the window's RouteOpener does
// that): while it is the receiving window (the active one, else the main window) it shows the
// failure and success toasts, the intro tour (not while the gate covers the window) and the
// shortcuts that platform::AppCommands ask for. Every window, receiving or not, re-titles the
// tabs of all its panes on each library-change notification. The first window to appear starts
// the one edit watcher.
//
// GUI thread only. Owned by its window; has its route opener read the titles afresh.
class WindowRelays : public QObject {
    Q_OBJECT

public:
    WindowRelays(MainWindow *window, RouteOpener *routes);

    // Whether the window acts on requests and relayed notifications now.
    bool isReceiving() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectCommands();

    QPointer<MainWindow> m_window;
    RouteOpener *m_routes;
    bool m_appeared = false;
};

} // namespace quorlin::ui::window
