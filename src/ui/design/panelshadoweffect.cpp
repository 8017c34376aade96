#include "ui/design/panelshadoweffect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorlin::ui::design {

namespace {

// One pass of a box blur of the given radius along rows (horizontal) or columns, on the four
// premultiplied channels; three passes come close to a Gaussian blur.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    QList<quint32> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const quint32 pixel = line[i];
            for (int c = 0; c < 4; ++c)
                sums[c] += sign * int((pixel >> (8 * c)) & 0xff);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            quint32 pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= quint32(sums[c] / window) << (8 * c);
            at(i) = pixel;
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

} // namespace

PanelShadowEffect::PanelShadowEffect(qreal cornerRadius, const QColor &color, int blurRadius,
                                     const QPointF &offset, QObject *parent)
    : QGraphicsEffect(parent), m_cornerRadius(cornerRadius), m_color(color), m_blurRadius(blurRadius),
      m_offset(offset)
{
}

QRectF PanelShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const QRectF shadow = rect.translated(m_offset).adjusted(-m_blurRadius, -m_blurRadius, m_blurRadius, m_blurRadius);
    return rect.united(shadow);
}

QImage PanelShadowEffect::shadowFor(const QSize &size) const
{
    if (size == m_shadowSize && !m_shadow.isNull())
        return m_shadow;
    QImage shadow(size + QSize(2 * m_blurRadius, 2 * m_blurRadius), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(m_blurRadius, m_blurRadius), QSizeF(size)), m_cornerRadius,
                             m_cornerRadius);
        painter.fillPath(shape, m_color);
    }
    // Three passes of a third of the radius each spread the edge over about the radius.
    const int pass = std::max(1, m_blurRadius / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlur(shadow, pass, true);
        boxBlur(shadow, pass, false);
    }
    m_shadow = shadow;
    m_shadowSize = size;
    return m_shadow;
}

void PanelShadowEffect::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    if (!source.isEmpty()) {
        const QImage shadow = shadowFor(source.size().toSize());
        painter->drawImage(source.topLeft() + m_offset - QPointF(m_blurRadius, m_blurRadius), shadow);
    }
    drawSource(painter);
}

} // namespace quorlin::ui::design
