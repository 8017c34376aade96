#pragma once

#include <QLabel>

namespace quorlin::ui::palette {

// The small outlined "esc" key label.
//
// Threads: GUI thread only.
class PaletteKeycap : public QLabel {
public:
    PaletteKeycap(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::palette
