#pragma once

#include <QObject>

class QKeySequence;
class QMenuBar;

namespace quorlin::ui::window {

// A screen's own shortcut wins over the menu bar's row with the same keys, as a view's key
// handling comes before the menus' elsewhere (the settings page's Ctrl+F focuses its search
// field). Qt would call the two ambiguous and run neither, so for that key press the row steps
// aside: it is disabled until the event has been dealt with. Owned by the bar; it watches the
// whole application's key presses for the bar's window.
//
// Threads: GUI thread only.
class ScreenKeysFirst : public QObject {
public:
    explicit ScreenKeysFirst(QMenuBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A live shortcut of keys on the focus widget or one of its ancestors below the window.
    static bool isClaimedByScreen(QWidget *focus, const QKeySequence &keys);

    QMenuBar *m_bar;
};

} // namespace quorlin::ui::window
