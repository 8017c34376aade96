#pragma once

#include "ui/design/theme/themecolor.h"

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// One colour over the whole of its rect, behind its children: a page's surface under its
// scrolled content, a column's chrome, a narrow bar beside a quote. color() is asked at paint
// time, so a colour made from the live accent follows it; repainted when the colour scheme or
// the accent changes.
//
// Threads: GUI thread only.
class ColorFill : public QWidget {
    Q_OBJECT

public:
    ColorFill(std::function<QColor()> color, QWidget *parent = nullptr);
    explicit ColorFill(AdaptiveColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_color;
};

} // namespace quorlin::ui::design
