/*
 * Holds the frame, pointer handling and drag of a sidebar row, and helpers for painting, filling,
 * listing and clearing the columns that rows sit in. A left press arms m_pressed; it then ends
 * either as a drag, once the pointer has gone far enough with a payload set, or as a click on
 * release, never as both. What a click, double click or menu does is left to the callbacks set on
 * the row, and the state setters repaint only on a real change.
 */
#include "ui/sidebar/sidebarrow.h"

#include "capture/notedrag.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolicons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarRow::SidebarRow(QWidget *parent)
    : QWidget(parent),
      m_highlight(new design::QuorlinHoverHighlight(this, radius, [this] {
          return m_active ? QColor(Qt::transparent) : AppTheme::selectedFill.current();
      }))
{
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::setActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
}

void SidebarRow::setUnderCursor(bool underCursor)
{
    if (underCursor != m_underCursor) {
        m_underCursor = underCursor;
        update();
    }
}

void SidebarRow::setDropTarget(bool dropTarget)
{
    if (dropTarget != m_dropTarget) {
        m_dropTarget = dropTarget;
        update();
    }
}

void SidebarRow::setLeadingInset(int inset)
{
    m_leadingInset = inset;
    update();
}

void SidebarRow::setDragPayload(const QString &text, const QString &symbol, const QString &title)
{
    m_dragText = text;
    m_dragSymbol = symbol;
    m_dragTitle = title;
}

QMimeData *SidebarRow::dragData() const
{
    auto *data = new QMimeData;
    data->setText(m_dragText);
    return data;
}

QColor SidebarRow::foreground() const
{
    // Being disabled wins over being active, so a busy row looks busy even when it is the open
    // one.
    if (!isEnabled())
        return AppTheme::textTertiary.current();
    return m_active ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres a 1-point outline inside the widget's edge; on the edge itself
    // its outer half would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (m_dropTarget)
        painter.fillPath(shape, AppTheme::accentSoftFill().current());
    else if (m_active)
        painter.fillPath(shape, AppTheme::rowHoverFill.current());
    if (m_dropTarget || m_underCursor) {
        // A row that is both under the cursor and a drop target gets the cursor's thicker outline.
        painter.setPen(QPen(AppTheme::accentOutline().current(), m_underCursor ? 1.5 : 1.0));
        painter.drawPath(shape);
    }
}

void SidebarRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressPosition = event->position().toPoint();
    event->accept();
}

void SidebarRow::mouseMoveEvent(QMouseEvent *event)
{
    // Without a payload the press stays armed however far the pointer moves, so a release inside
    // the row still counts as a click.
    if (!m_pressed || m_dragText.isEmpty() || !(event->buttons() & Qt::LeftButton))
        return;
    // With a drag distance of 10, a move of 6 across and 4 down is enough, as the two are added.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        < QApplication::startDragDistance())
        return;
    // Disarmed before the drag starts, because the drag runs its own event loop and a later
    // release must not count as a click.
    m_pressed = false;
    startDrag();
}

void SidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Reset before the callback, which comes last so that it may rebuild the rows without this
    // method touching the row afterwards.
    m_pressed = false;
    if (click && onClick)
        onClick();
}

// Qt delivers press, release, double click, release: onClick has already run once by now, and the
// second release finds m_pressed false, so it does not run again.
void SidebarRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick();
}

void SidebarRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!fillMenu)
        return;
    // The menu is built anew at each opening, so fillMenu can reflect the current state.
    QMenu menu(this);
    fillMenu(menu);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void SidebarRow::startDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData());
    // The preview: the symbol and the title on the surface, 6 points of padding all round.
    const QFont font = design::designFont(13);
    const QFontMetricsF metrics(font);
    const QString title = metrics.elidedText(m_dragTitle, Qt::ElideRight, 220);
    // A title 100 wide gives a preview of 134 by 30; the elision above caps the title at 220.
    const QSizeF size(6 + 16 + 6 + metrics.horizontalAdvance(title) + 6, 6 + 18 + 6);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels and then told its ratio, so painting below stays in
    // points: at ratio 2, 134 by 30 becomes 268 by 60.
    QPixmap preview((size * ratio).toSize());
    preview.setDevicePixelRatio(ratio);
    preview.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the pixmap is handed to the drag.
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(), size), 6, 6);
        painter.fillPath(shape, AppTheme::surface.current());
        painter.setFont(font);
        paintSymbolAndTitle(painter, QRectF(6, 6, size.width() - 12, 18), m_dragSymbol, title,
                            AppTheme::textPrimary.current());
    }
    drag->setPixmap(preview);
    // The payload is published for the length of the drag only: exec blocks until the drop or
    // cancellation, and the clearing follows it directly.
    capture::NoteDrag::setDragInFlight(m_dragText);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    capture::NoteDrag::clearDragInFlight();
}

qreal paintSymbolAndTitle(QPainter &painter, const QRectF &area, const QString &symbol,
                          const QString &title, const QColor &color, Qt::TextElideMode elide)
{
    qreal textLeft = area.left();
    if (!symbol.isEmpty()) {
        design::SymbolIcons::paint(painter, QRectF(area.left(), area.top(), 16, area.height()), 12,
                                   symbol, color);
        textLeft += 16 + 6;
    }
    // With a symbol, an area from 10 to 210 puts the text at 32 with 178 left for it; an area too
    // narrow for the symbol column clamps to 0 instead of going negative.
    const qreal available = std::max<qreal>(0, area.right() - textLeft);
    const QFontMetricsF metrics(painter.font());
    const QString shown = metrics.elidedText(title, elide, available);
    painter.setPen(color);
    painter.drawText(QRectF(textLeft, area.top(), available, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return textLeft + metrics.horizontalAdvance(shown);
}

// The label takes its parent from column, so column should already be installed on a widget. The
// margins come from a nested layout, which layoutWidgets looks into.
design::PaddedLabel *addSidebarNote(QVBoxLayout *column, const QString &text, qreal fontSize,
                                    QFont::Weight weight, const QMargins &margins, qreal tracking)
{
    auto *label = new design::PaddedLabel(
        text, design::PaddedLabel::oneLine(fontSize, weight, AppTheme::textTertiary, tracking),
        column->parentWidget());
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(margins);
    inset->addWidget(label);
    column->addLayout(inset);
    return label;
}

QList<QWidget *> layoutWidgets(QLayout *layout)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            widgets.append(item->widget());
        else if (item->layout())
            widgets.append(layoutWidgets(item->layout()));
    }
    return widgets;
}

void clearRows(QWidget *owner, QLayout *column)
{
    // Goes by owner's children, not by column's items, so widgets in nested layouts are caught
    // too, as is any other direct child widget: owner should hold nothing that must survive a
    // rebuild.
    for (QObject *child : owner->children())
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->hide();
            widget->deleteLater();
        }
    // Deleting a layout item does not delete its widget, so the rows live on until their deferred
    // deletion.
    while (QLayoutItem *item = column->takeAt(0))
        delete item;
}

// Returns at once while the box stays open, so onDelete is moved into the connection and must not
// rely on the caller's locals. Since the box deletes itself on closing, a caller that keeps the
// pointer needs a QPointer.
QMessageBox *openDeleteConfirmation(QWidget *parent, const QString &title, const QString &message,
                                    std::function<void()> onDelete)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps a title with characters such as < from being read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    QPushButton *remove = box->addButton(QStringLiteral("삭제"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [remove, onDelete = std::move(onDelete)](QAbstractButton *button) {
                         if (button == remove && onDelete)
                             onDelete();
                     });
    box->open();
    return box;
}

} // namespace quorlin::ui::sidebar
