#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

namespace quorlin::ui::design {

// The dialog shell's border, stroked over everything the shell holds; it takes no mouse events.
//
// Threads: GUI thread only.
class CardBorder : public QWidget {
public:
    explicit CardBorder(QWidget *parent);

    // The shell's rounded outline inside rect, inset by inset on every side.
    static QPainterPath cardPath(const QRectF &rect, qreal inset);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
