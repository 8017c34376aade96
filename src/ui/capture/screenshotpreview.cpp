/*
 * Paints one image scaled into a rounded box and turns a left click on it into clicked().
 * setImage() stores the image and schedules a repaint; paintEvent() works out the fit anew each
 * time, and a null image leaves the box empty.
 */
#include "ui/capture/screenshotpreview.h"

#include "ui/capture/screenshotpopupmodel.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::captureui {

using design::AppTheme;

ScreenshotPreview::ScreenshotPreview(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(ScreenshotPopupModel::previewHelp);
    design::followTheme(this);
}

void ScreenshotPreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ScreenshotPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel in, the 1-pixel outline covers whole pixels instead of straddling two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    painter.fillPath(shape, AppTheme::chipFill.current());
    if (!m_image.isNull()) {
        const QRectF inner = box.adjusted(1, 1, -1, -1);
        QSizeF fitted = m_image.deviceIndependentSize();
        // A 600×300 image in a 300×200 area becomes 300×150, with 25 left above and below; smaller
        // images are scaled up.
        fitted.scale(inner.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(inner.center());
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(target, m_image);
        painter.restore();
    }
    painter.setPen(QPen(AppTheme::hairline.current(), 1));
    painter.drawPath(shape);
}

void ScreenshotPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // The release also arrives after a drag that began here and ended outside, which must not
    // count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace quorlin::ui::captureui
