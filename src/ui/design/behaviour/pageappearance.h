#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace quorlin::ui::design {

// Follows a page's coming on screen and going: appear() when the program shows it (its tab or
// route is chosen), leave() when the program hides it. The window system's own show and hide
// (minimising, another desktop) are no such change and call nothing. A page's model loads on
// appear() and saves or keeps its edits on leave().
//
// Threads: GUI thread only.
class PageAppearance : public QObject {
    Q_OBJECT

public:
    // Watches page, which owns the watcher; appear and leave are called on the GUI thread.
    PageAppearance(QWidget *page, std::function<void()> appear, std::function<void()> leave);
    // Calls nothing any more: the page's destructor stops it before what the callbacks use goes
    // (a window hides as it is destroyed).
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_appear;
    std::function<void()> m_leave;
};

} // namespace quorlin::ui::design
