#pragma once

#include "ui/window/tabs/tabstriprules.h"

#include <QScrollArea>

namespace quorlin::ui::window {

// The scrolling row of tabs: no scrollbars, the wheel scrolls sideways (not while a tab is
// dragged). Its content is a plain widget whose items the bar places by hand.
//
// GUI thread only.
class TabStrip : public QScrollArea {
    Q_OBJECT

public:
    // The drag of one of the strip's tabs; the bar keeps at most one.
    using Drag = tabstrip::Drag;

    explicit TabStrip(QWidget *parent = nullptr);

    void setScrollLocked(bool locked) { m_scrollLocked = locked; }
    bool scrollLocked() const { return m_scrollLocked; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_scrollLocked = false;
};

} // namespace quorlin::ui::window
