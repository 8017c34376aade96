#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorlin::ui::window {

// The floating picture of a tab pulled out of its strip: a frameless, translucent tool window
// that takes no focus and lets every mouse event through, holding a 38-high tab label with 22
// of transparent room on every side for its shadow, 95 % opaque, centred on the pointer. Each
// hide destroys the window; the next show makes a new one, sized for that show's label.
//
// GUI thread only.
class TabGhost {
public:
    static constexpr int height = 38;
    static constexpr int room = 22;

    TabGhost() = default;
    ~TabGhost();
    TabGhost(const TabGhost &) = delete;
    TabGhost &operator=(const TabGhost &) = delete;

    // Shows the ghost centred on globalPoint (Qt global coordinates), making its window on first
    // use; while shown, a new title or width replaces the label but the window keeps its size.
    void show(const QString &title, int width, const QPoint &globalPoint);
    void hide();

    // The window while shown; null while hidden.
    QWidget *panel() const { return m_panel; }

private:
    QPointer<QWidget> m_panel;
};

} // namespace quorlin::ui::window
