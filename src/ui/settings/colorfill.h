#pragma once

#include "ui/design/apptheme.h"

#include <QWidget>

namespace quorlin::ui::settings {

// Paints one adaptive colour behind its children.
//
// Threads: GUI thread only.
class ColorFill : public QWidget {
public:
    ColorFill(design::AdaptiveColor color, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::AdaptiveColor m_color;
};

} // namespace quorlin::ui::settings
