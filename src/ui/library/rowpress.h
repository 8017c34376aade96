#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QMouseEvent;

namespace quorlin::ui::library {

// The mouse handling the list rows share: a left press, then either a drag once the pointer has
// moved the platform's drag distance, or a click when the button comes up inside the row. The
// row emits what this reports as its last act, and the list deletes rows only later, so a
// click's handler may rebuild the list.
//
// Threads: GUI thread only (a plain value inside a row).
class RowPress {
public:
    // Remembers a left press (any other button forgets the press).
    void press(const QMouseEvent &event);
    // Whether this move starts the press's drag; true at most once per press, which then
    // brings no click.
    bool startsDrag(const QMouseEvent &event);
    // The modifiers of the click that this release completes inside rect; none when it
    // completes none. The press is forgotten either way.
    std::optional<Qt::KeyboardModifiers> release(const QMouseEvent &event, const QRect &rect);
    bool isPressed() const { return m_at.has_value(); }

private:
    std::optional<QPoint> m_at;
};

} // namespace quorlin::ui::library
