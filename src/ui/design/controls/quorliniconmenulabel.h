#pragma once

#include "ui/design/theme/apptheme.h"

#include <QWidget>

class QPainter;

namespace quorlin::ui::design {

class QuorlinHoverHighlight;

enum class IconButtonTint { secondary, accent };

// The metrics of a square icon tile by size.
struct IconButtonMetrics {
    qreal symbolSize;
    int tile;
    qreal radius;

    static IconButtonMetrics of(IconButtonSize size);
};

// A square symbol tile (24 or 28 points) with the hover highlight; the symbol is in the accent
// when active or accent-tinted, else in the secondary text colour. Serves as the label of
// pull-down menus.
//
// Threads: GUI thread only.
class QuorlinIconMenuLabel : public QWidget {
    Q_OBJECT

public:
    QuorlinIconMenuLabel(const QString &systemImage, IconButtonSize size, IconButtonTint tint,
                         bool isActive, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    const QuorlinHoverHighlight &highlight() const { return *m_highlight; }

    // The symbol colour for a tint and active state (follows the live accent).
    static QColor symbolColor(IconButtonTint tint, bool isActive);
    // Draws the tile's symbol centred in `rect`.
    static void paintFace(QPainter &painter, const QRectF &rect, const QString &systemImage,
                          IconButtonSize size, IconButtonTint tint, bool isActive);

    QSize sizeHint() const override;

    // The hover highlight of an icon tile of the size on widget (which owns it).
    static QuorlinHoverHighlight *tileHighlight(QWidget *widget, IconButtonSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    IconButtonSize m_size;
    IconButtonTint m_tint;
    bool m_active;
    QuorlinHoverHighlight *m_highlight;
};

} // namespace quorlin::ui::design
