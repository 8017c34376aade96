#pragma once

#include <QWidget>

namespace quorlin::ui::detail {

// The memo page's background: the surface colour of the current scheme.
//
// Threads: GUI thread only.
class SurfacePage : public QWidget {
public:
    SurfacePage();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::detail
