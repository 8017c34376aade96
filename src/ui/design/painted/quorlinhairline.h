#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themecolor.h"

#include <QMargins>
#include <QWidget>

namespace quorlin::ui::design {

// A 1-point rule: between rows and dialog parts (the default: as wide as its layout makes it,
// 1 tall, in the hairline colour), beside a find field, between toolbar groups, between columns.
// Mouse events pass through it; it is redrawn when the colour scheme changes.
//
// Threads: GUI thread only.
class QuorlinHairline : public QWidget {
    Q_OBJECT

public:
    explicit QuorlinHairline(QWidget *parent = nullptr);
    // A rule along orientation: length points long, or as long as the layout makes it when
    // length is 0 (it then stretches); clear is the room it keeps around its line inside its
    // own rect, e.g. an indent past a row's icon.
    QuorlinHairline(Qt::Orientation orientation, int length, QMargins clear = {},
                    AdaptiveColor color = AppTheme::hairline, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins m_clear;
    AdaptiveColor m_color;
};

} // namespace quorlin::ui::design
