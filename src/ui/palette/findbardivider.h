#pragma once

#include <QWidget>

namespace quorlin::ui::palette {

// The find bar's 1 × 16 hairline between the field and its buttons.
//
// Threads: GUI thread only.
class FindBarDivider : public QWidget {
public:
    explicit FindBarDivider(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::palette
