#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The separator above every wiki row of a card but the first, indented past the icon tile.
//
// Threads: GUI thread only.
class WikiRowSeparator : public QWidget {
public:
    WikiRowSeparator() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
