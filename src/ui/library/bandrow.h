#pragma once

#include <QWidget>

namespace quorlin::ui::library {

// One row of the memories page's column: its child at most columnWidth wide, 30 in from the
// band's edges, at the leading edge of the centred 1120 band, so it lines up with the header and
// the list; bottom points of room below it. The row takes the child over.
//
// Threads: GUI thread only.
class BandRow : public QWidget {
public:
    static constexpr int columnWidth = 920;

    BandRow(QWidget *child, int bottom);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child;
    int m_bottom;
};

} // namespace quorlin::ui::library
