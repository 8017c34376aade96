#pragma once

#include <QObject>

class QWidget;

namespace quorlin::ui::design {

class FadeProgress;

// Follows the pointer over one widget in place of enter/leave overrides: it watches the
// widget's events, keeps whether the pointer is inside, and repaints the widget whenever the
// hover look changes, either at once or faded with the quick animation. It is owned by (and
// dies with) the widget.
//
// Threads: GUI thread only.
class HoverTracker : public QObject {
    Q_OBJECT

public:
    enum class Fade { none, quick };

    struct Options {
        Fade fade = Fade::quick;
        // The hover look shows only while the widget is enabled: disabling drops it at once,
        // enabling under a resting pointer brings it back.
        bool followsEnabled = false;
        // Hiding the widget ends the hover, as no leave arrives for a widget that went away.
        bool endsOnHide = false;
    };

    explicit HoverTracker(QWidget *target) : HoverTracker(target, Options{}) {}
    HoverTracker(QWidget *target, Options options);

    // Whether the pointer is over the widget.
    bool isInside() const { return m_inside; }
    // Whether the hover look is on (the pointer is inside and, when asked, the widget enabled).
    bool isOn() const;
    // How far the hover look has come, 0…1 (0 or 1 without a fade).
    qreal value() const;

Q_SIGNALS:
    // The pointer came in or went out.
    void insideChanged(bool inside);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setInside(bool inside);
    void setLook(bool on);

    QWidget *m_target;
    Options m_options;
    FadeProgress *m_fade = nullptr;
    bool m_inside = false;
    bool m_on = false;
};

} // namespace quorlin::ui::design
