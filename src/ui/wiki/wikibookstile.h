#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// A wiki row's books symbol on a softly tinted rounded tile.
//
// Threads: GUI thread only.
class WikiBooksTile : public QWidget {
public:
    WikiBooksTile();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
