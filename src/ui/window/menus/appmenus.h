#pragma once

#include "ui/window/menus/shellcommands.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QMenuBar;
class QWidget;

namespace quorlin::ui::window {

// The menu bar of every workspace window, built from one table of rows. Linux has no
// application menu, so the update, settings and quit items form a "Quorlin" menu; then come
// "파일", "편집", "서식" and "도움말". Shortcuts and titles come from the shortcut catalogue
// where it has an entry, so menus, tooltips and the shortcut sheet agree.
//
// Each window gets its own QAction per row with the window as shortcut context: a key reaches
// only the window it was typed in, and no two actions of one window share a key. A shortcut of
// the screen that has the focus (a QShortcut on the focus widget or an ancestor) comes first:
// for that key press the row with the same keys stands aside.
//
// GUI thread only.
class AppMenus {
public:
    enum class Menu { quorlin, file, edit, format, help };

    struct Row {
        Menu menu = Menu::file;
        QString title; // empty: a separator
        QList<QKeySequence> keys;
        // Whether the row can be chosen, asked when its menu opens; empty: always.
        std::function<bool(const ShellCommands &)> isEnabled;
        std::function<void(const ShellCommands &)> trigger;

        bool isSeparator() const { return title.isEmpty(); }
    };

    AppMenus() = delete;

    static QString title(Menu menu);
    // Every row, menu by menu in the bar's order, top to bottom within each.
    static const QList<Row> &rows();

    // A menu bar for window, its actions bound to commands (copied into the actions). The bar is
    // window's child; place it with MainWindow::setMenuBar.
    static QMenuBar *build(const ShellCommands &commands, QWidget *window);
};

} // namespace quorlin::ui::window
