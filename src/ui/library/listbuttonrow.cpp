/*
 * Gives list rows their button behaviour: m_press judges press and release, and clicked is emitted
 * when it yields modifiers. Hover state comes from a tracker that subclasses read through
 * hoverValue when painting.
 */
#include "ui/library/listbuttonrow.h"

#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/theme/themedwidgets.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMouseEvent>

namespace quorlin::ui::library {

ListButtonRow::ListButtonRow(QWidget *parent)
    : QWidget(parent), m_hover(new design::HoverTracker(this))
{
    setCursor(Qt::PointingHandCursor);
    design::followTheme(this);
}

int ListButtonRow::heightForWidth(int width) const
{
    // hasHeightForWidth() is true for this widget even when its layout does not depend on width,
    // so that case needs the size hint as a fallback.
    if (layout() && layout()->hasHeightForWidth())
        return layout()->totalHeightForWidth(width);
    return sizeHint().height();
}

qreal ListButtonRow::hoverValue() const
{
    return m_hover->value();
}

void ListButtonRow::mousePressEvent(QMouseEvent *event)
{
    m_press.press(*event);
    // Accepting keeps the event from propagating to the parent widget.
    event->accept();
}

void ListButtonRow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (const std::optional<Qt::KeyboardModifiers> modifiers = m_press.release(*event, rect()))
        Q_EMIT clicked(*modifiers);
}

void ListButtonRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    Q_EMIT contextMenuRequested(event->globalPos());
}

} // namespace quorlin::ui::library
