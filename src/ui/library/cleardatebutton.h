#pragma once

#include <QAbstractButton>

namespace quorlin::ui::library {

// The date chip's clear button: an x at 10 points, stronger while hovered.
//
// Threads: GUI thread only.
class ClearDateButton : public QAbstractButton {
public:
    ClearDateButton();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::library
