#pragma once

#include <QObject>

#include <functional>

namespace quorlin::ui::window {

// Carries out the process-wide tab commands (new tab, back, forward, cycle) of
// platform::AppCommands in one window: every window has one, and only the one whose isKeyWindow
// holds at delivery acts. Close tab is the pane's.
//
// GUI thread only.
class TabCommands : public QObject {
    Q_OBJECT

public:
    struct Actions {
        // The window is the key window and neither settings nor the onboarding cover it.
        std::function<bool()> isKeyWindow;
        std::function<void()> newTab;
        std::function<void(qint64)> cycle;
        std::function<void()> goBack;
        std::function<void()> goForward;
    };

    // Listens to the tab commands for as long as it lives.
    explicit TabCommands(Actions actions, QObject *parent = nullptr);

private:
    // Runs action when this window is the key window.
    void run(const std::function<void()> &action) const;

    Actions m_actions;
};

} // namespace quorlin::ui::window
