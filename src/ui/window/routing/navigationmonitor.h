#pragma once

#include <QObject>

#include <functional>

namespace quorlin::ui::window {

// The one application-wide filter of navigation input: mouse side buttons (back, forward),
// wheel scrolling and native gestures (swipes). Installed once, by the first window; later
// windows reuse it. Its handler (the workspace's navigation input) returns true when it consumed
// the event; without a handler every event passes on.
//
// One per process, owned by the window manager. GUI thread only.
class NavigationMonitor : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(QObject *watched, QEvent *event)>;

    explicit NavigationMonitor(QObject *parent = nullptr);
    ~NavigationMonitor() override;

    // Installs the filter on the application; further calls do nothing.
    void install();
    bool isInstalled() const { return m_installed; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Whether event is one of the kinds the monitor hands to its handler.
    static bool isNavigationInput(const QEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    bool m_installed = false;
};

} // namespace quorlin::ui::window
