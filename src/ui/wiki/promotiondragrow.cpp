#include "ui/wiki/promotiondragrow.h"

#include "capture/notedrag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace quorlin::ui::wiki {

PromotionDragRow::PromotionDragRow(const QString &dragPayload, QWidget *parent)
    : QWidget(parent), m_payload(dragPayload)
{
}

QPixmap PromotionDragRow::dragPreview() const
{
    return const_cast<PromotionDragRow *>(this)->grab();
}

QDrag *PromotionDragRow::createDrag()
{
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setText(m_payload);
    drag->setMimeData(data);
    const QPixmap preview = dragPreview();
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(12, preview.height() / int(std::max<qreal>(1, preview.devicePixelRatio())) / 2));
    return drag;
}

void PromotionDragRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressedAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void PromotionDragRow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->position().toPoint() - m_pressedAt).manhattanLength() >=
                         QApplication::startDragDistance()) {
        m_pressed = false;
        // The drop may rebuild the sheet's cards, this row among them: exec() returns into a
        // row that is already scheduled for deletion, never into a deleted one (deleteLater).
        // Drop zones for files tell the program's own drags from files by this record.
        capture::NoteDrag::setDragInFlight(m_payload);
        createDrag()->exec(Qt::MoveAction);
        capture::NoteDrag::clearDragInFlight();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PromotionDragRow::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace quorlin::ui::wiki
