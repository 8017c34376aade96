#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The wiki page's background: the surface colour of the current scheme.
//
// Threads: GUI thread only.
class WikiSurfacePage : public QWidget {
public:
    WikiSurfacePage();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
