#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// A page's background under its scrolled content: the surface colour of the current scheme,
// repainted when the scheme or the accent changes.
//
// Threads: GUI thread only.
class SurfacePage : public QWidget {
public:
    explicit SurfacePage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
