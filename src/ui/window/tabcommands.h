#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quorlin::ui::window {

// Carries out the process-wide tab commands ("newTab", "goBack", "goForward", "cycleTab" with
// its "delta") in one window: every window has one, and only the one whose isKeyWindow holds at
// delivery acts. A "delta" that is missing or no integer counts as 1. "closeTab" is the pane's.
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

    // Listens on the process-wide event bus for as long as it lives.
    explicit TabCommands(Actions actions, QObject *parent = nullptr);

    // Acts on one delivered event; other names are ignored.
    void handle(const QString &name, const QVariantMap &userInfo);

private:
    Actions m_actions;
};

} // namespace quorlin::ui::window
