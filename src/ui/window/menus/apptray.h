#pragma once

#include "ui/window/menus/shellcommands.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quorlin::app {
class AppState;
}

namespace quorlin::ui::window {

// The tray icon and its menu, top to bottom: the model status line (disabled, following every
// status change), "빠른 메모" (AppCommands::triggerQuickMemory), "새 대화" (leaves the new-chat
// request and opens the main window), "Quorlin 열기", "설정…" (leaves the settings request and
// opens the main window, visible or not) and "Quorlin 종료".
//
// The menu exists with or without a tray; the icon only where the desktop has a tray (Xvfb and
// many window managers have none: then icon() is null and the menu is never shown).
//
// GUI thread only.
class AppTray : public QObject {
    Q_OBJECT

public:
    static const QString quickMemoText;
    static const QString newChatText;
    static const QString openText;
    static const QString settingsText;
    static const QString quitText;

    // state must outlive the tray. withIcon: whether to show the icon (the desktop has a tray).
    AppTray(app::AppState &state, ShellCommands commands, bool withIcon, QObject *parent = nullptr);
    ~AppTray() override;

    QMenu *menu() const { return m_menu.get(); }
    QAction *statusLine() const { return m_status; }
    // Null without a tray.
    QSystemTrayIcon *icon() const { return m_icon; }

private:
    void refreshStatus();

    app::AppState &m_state;
    ShellCommands m_commands;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_status = nullptr;        // owned by the menu
    QSystemTrayIcon *m_icon = nullptr; // child of this
};

} // namespace quorlin::ui::window
