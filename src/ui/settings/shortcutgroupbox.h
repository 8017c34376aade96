#pragma once

#include <QWidget>

namespace quorlin::ui::settings {

// The rows of a shortcut group on the chip fill, rounded by 10.
//
// Threads: GUI thread only.
class ShortcutGroupBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::settings
