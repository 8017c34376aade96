#pragma once

#include <QAbstractButton>

namespace quorlin::ui::window {

// The tab's close button: an "xmark" 10 points wide in a side × side slot with a hover fill.
//
// Threads: GUI thread only.
class TabCloseButton : public QAbstractButton {
public:
    static constexpr int side = 16;

    explicit TabCloseButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::window
