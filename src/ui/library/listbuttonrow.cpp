#include "ui/library/listbuttonrow.h"

#include "ui/design/fadeprogress.h"
#include "ui/design/themedwidgets.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>

namespace quorlin::ui::library {

ListButtonRow::ListButtonRow(QWidget *parent)
    : QWidget(parent), m_hover(new design::FadeProgress(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(m_hover, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    design::followTheme(this);
}

int ListButtonRow::heightForWidth(int width) const
{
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

void ListButtonRow::enterEvent(QEnterEvent *event)
{
    m_hover->setOn(true);
    QWidget::enterEvent(event);
}

void ListButtonRow::leaveEvent(QEvent *event)
{
    m_hover->setOn(false);
    QWidget::leaveEvent(event);
}

} // namespace quorlin::ui::library
