#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// A full-width 1-point rule in the hairline colour, separating rows and dialog parts.
//
// Threads: GUI thread only.
class QuorlinHairline : public QWidget {
    Q_OBJECT

public:
    explicit QuorlinHairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
