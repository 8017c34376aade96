#pragma once

class QEvent;
class QObject;
class QPoint;
class QWidget;

namespace quorlin::ui::window {

// Turns the pointing device's back and forward input into AppCommands::goBack and goForward, the
// requests the menu makes: the mouse's back and forward buttons (requested and consumed), and a
// two-finger horizontal scroll (wheel events carrying a scroll phase, as touchpads send them).
//
// A scroll gesture starts at its ScrollBegin event (sums and flag reset) and posts at most once,
// at the first ScrollUpdate after which |sum X| > 120 and 3 × |sum Y| < |sum X|, unless the
// pointer is over a view that scrolls sideways (a QAbstractScrollArea with a horizontal range):
// that view takes the gesture. The direction follows QWheelEvent::inverted(): the X sum when
// inverted, minus it otherwise; positive goes back. Wheel events are never consumed, and events
// without a phase (a plain mouse wheel) never navigate. X11 has no swipe gestures to handle.
//
// A wheel event is counted where it first arrives, at its QWindow: Qt passes the same event on
// to the widget under the pointer and then to its parents, and every one of those deliveries
// goes through the application's event filters.
//
// One per process, fed by the window manager's NavigationMonitor. GUI thread only.
class NavigationInput {
public:
    static constexpr double threshold = 120;

    // True when event was turned into navigation and is to be consumed.
    bool handle(QObject *watched, QEvent *event);

    // Whether the widget at at (in top's coordinates) or one of its ancestors scrolls sideways.
    static bool isOverHorizontalScroller(QWidget *top, const QPoint &at);

private:
    void scroll(QObject *watched, QEvent *event);

    double m_sumX = 0;
    double m_sumY = 0;
    bool m_fired = false;
};

} // namespace quorlin::ui::window
