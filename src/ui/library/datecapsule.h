#pragma once

#include <QWidget>

namespace quorlin::ui::library {

// The date chip's capsule around its calendar and clear buttons, tinted while a date filters.
//
// Threads: GUI thread only.
class DateCapsule : public QWidget {
public:
    bool active = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::library
