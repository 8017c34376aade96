/*
 * Shows an image in a box whose height follows from the offered width and the image's own
 * proportions. The ratio feeds both the layout's height query and the size hint, while painting
 * fits the image into whatever size the widget really got.
 */
#include "ui/detail/fittedscreenshot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::detail {

FittedScreenshot::FittedScreenshot(QImage image, qreal cornerRadius, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), m_image(std::move(image)), m_radius(cornerRadius), m_onOpen(std::move(onOpen))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_onOpen)
        setCursor(Qt::PointingHandCursor);
}

qreal FittedScreenshot::ratio() const
{
    // The device-independent size divides out the pixel ratio. An image of 1200 by 800 gives 1.5,
    // so a width of 600 asks for a height of 400; a null image gives 600 / 1.6 = 375.
    const QSizeF size = m_image.deviceIndependentSize();
    return size.height() > 0 ? size.width() / size.height() : fallbackRatio;
}

int FittedScreenshot::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(width / ratio()));
}

QSize FittedScreenshot::sizeHint() const
{
    const int width = 600;
    return {width, heightForWidth(width)};
}

void FittedScreenshot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    if (m_image.isNull())
        return;
    // Scaled to fit inside the box, centred: the box has the image's ratio, so it fills it
    // except under the fallback ratio.
    QSizeF shown = m_image.deviceIndependentSize();
    shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, m_image);
}

void FittedScreenshot::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the box and released outside opens nothing. The m_onOpen test matters
    // because calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
        m_onOpen();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quorlin::ui::detail
