#pragma once

#include <QAbstractButton>

namespace quorlin::ui::settings {

// The custom-colour button: a 22-point colour wheel outlined in the border colour.
//
// Threads: GUI thread only.
class ColorWheelButton : public QAbstractButton {
public:
    explicit ColorWheelButton(QWidget *parent);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace quorlin::ui::settings
