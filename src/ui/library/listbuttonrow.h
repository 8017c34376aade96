#pragma once

#include "ui/library/rowpress.h"

#include <QWidget>

namespace quorlin::ui::design {
class HoverTracker;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// A full-width plain button: hover fill, a click on release inside reports the event's modifiers.
//
// Threads: GUI thread only.
class ListButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit ListButtonRow(QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void clicked(Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    qreal hoverValue() const;
    RowPress &rowPress() { return m_press; }

private:
    design::HoverTracker *m_hover = nullptr;
    RowPress m_press;
};

} // namespace quorlin::ui::library
