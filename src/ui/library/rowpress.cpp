/*
 * Tracks one left press through m_at, which is set only while a click or drag is still possible.
 */
#include "ui/library/rowpress.h"

#include <QApplication>
#include <QMouseEvent>

namespace quorlin::ui::library {

void RowPress::press(const QMouseEvent &event)
{
    m_at = event.button() == Qt::LeftButton ? std::optional<QPoint>(event.position().toPoint())
                                            : std::nullopt;
}

bool RowPress::startsDrag(const QMouseEvent &event)
{
    // Horizontal and vertical travel are added: with a distance of 10, a move by (6, 5) counts as
    // 11 and starts the drag.
    if (!m_at || (event.position().toPoint() - *m_at).manhattanLength()
                     < QApplication::startDragDistance())
        return false;
    m_at.reset();
    return true;
}

std::optional<Qt::KeyboardModifiers> RowPress::release(const QMouseEvent &event, const QRect &rect)
{
    const bool click = m_at && event.button() == Qt::LeftButton
                       && rect.contains(event.position().toPoint());
    m_at.reset();
    if (!click)
        return std::nullopt;
    return event.modifiers();
}

} // namespace quorlin::ui::library
