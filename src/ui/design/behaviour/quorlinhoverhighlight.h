#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QWidget;

namespace quorlin::ui::design {

class HoverTracker;

// Paints a rounded fill behind a widget's own drawing while the pointer is over it, fading in
// and out with the quick animation. It watches the widget's enter, leave and paint events, so
// the whole widget rectangle (not only what the widget draws) is the hover area. Install it
// on a widget that does not fill its own background; it is owned by (and dies with) the widget.
//
// Threads: GUI thread only.
class QuorlinHoverHighlight : public QObject {
    Q_OBJECT

public:
    using Fill = std::function<QColor()>;

    QuorlinHoverHighlight(QWidget *target, qreal radius, Fill fill);

    bool isHovering() const;
    // How far the fill has faded in, 0…1.
    qreal progress() const;
    qreal radius() const { return m_radius; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
    qreal m_radius;
    Fill m_fill;
    HoverTracker *m_hover;
};

} // namespace quorlin::ui::design
