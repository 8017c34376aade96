#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>

namespace quorlin::ui::design {

// The soft shadow of a rounded panel (the command palette), drawn under the widget as it paints
// itself. Unlike QGraphicsDropShadowEffect it renders no copy of the widget and blurs nothing on
// a paint: the shadow of a small rounded rectangle is blurred once and its pieces stretched to
// the widget's size as it is drawn, so a panel repainted or resized on each key stays cheap (the
// stock effect blurred the whole panel on every paint, tens of milliseconds on a busy machine).
//
// GUI thread only.
class PanelShadowEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    PanelShadowEffect(qreal cornerRadius, const QColor &color, int blurRadius, const QPointF &offset,
                      QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;
    // The shadow as drawn for a panel of size (the blurred rounded rectangle, blurRadius wider on
    // each side), kept until another size is asked for; for tests.
    QImage shadowFor(const QSize &size) const;

protected:
    void draw(QPainter *painter) override;

private:
    // The shadow of a panel of size with its top left corner (blurRadius out from the panel's) at
    // topLeft.
    void paintShadow(QPainter &painter, const QPointF &topLeft, const QSize &size) const;
    // The blurred shadow of a panel of size, made pixel by pixel.
    QImage blurredPanel(const QSize &size) const;

    qreal m_cornerRadius;
    QColor m_color;
    int m_blurRadius;
    QPointF m_offset;
    mutable QImage m_shadow; // of m_shadowSize
    mutable QSize m_shadowSize;
    mutable QImage m_piece; // the blurred small panel, of m_pieceSize
    mutable QSize m_pieceSize;
};

} // namespace quorlin::ui::design
