#include "ui/design/painted/panelshadoweffect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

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
    QPainter painter(&shadow);
    paintShadow(painter, QPointF(0, 0), size);
    m_shadow = shadow;
    m_shadowSize = size;
    return m_shadow;
}

void PanelShadowEffect::paintShadow(QPainter &painter, const QPointF &topLeft, const QSize &size) const
{
    // The blur of a straight edge is the same all along it, so the shadow of a small panel holds
    // every part of any larger one: its corners as they are and one line across its middle,
    // stretched (the small panel reaches a blur radius past the corners on each side). Drawn in
    // pieces straight onto the painter: a shadow image of the whole panel would be a megabyte to
    // fill and copy each time the panel's height changes.
    const int margin = m_blurRadius;
    const int corner = int(std::ceil(m_cornerRadius)) + 2 * margin;
    const QSize small(std::min(size.width(), 2 * corner + 1), std::min(size.height(), 2 * corner + 1));
    if (small != m_pieceSize || m_piece.isNull()) {
        m_piece = blurredPanel(small);
        m_pieceSize = small;
    }
    const QImage &piece = m_piece;
    // Per axis: the part before the middle line, the line (stretched), the part after it.
    struct Slice {
        int from, width, to, toWidth;
    };
    const auto slices = [](int pieceLength, int middle, int fullLength) {
        const int after = pieceLength - middle - 1;
        return std::array<Slice, 3>{{{0, middle, 0, middle},
                                     {middle, 1, middle, fullLength - middle - after},
                                     {middle + 1, after, fullLength - after, after}}};
    };
    const QSize full = size + QSize(2 * margin, 2 * margin);
    for (const Slice &x : slices(piece.width(), margin + small.width() / 2, full.width())) {
        for (const Slice &y : slices(piece.height(), margin + small.height() / 2, full.height())) {
            if (x.width > 0 && y.width > 0 && x.toWidth > 0 && y.toWidth > 0)
                painter.drawImage(QRectF(topLeft + QPointF(x.to, y.to), QSizeF(x.toWidth, y.toWidth)), piece,
                                  QRectF(x.from, y.from, x.width, y.width));
        }
    }
}

QImage PanelShadowEffect::blurredPanel(const QSize &size) const
{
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
    return shadow;
}

void PanelShadowEffect::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    if (!source.isEmpty()) {
        paintShadow(*painter, source.topLeft() + m_offset - QPointF(m_blurRadius, m_blurRadius),
                    source.size().toSize());
    }
    drawSource(painter);
}

} // namespace quorlin::ui::design
