#pragma once

#include <QAbstractButton>

namespace quorlin::ui::wiki {

// A neighbour row of the wiki map's panel: its title and its closeness, the whole row one
// button.
//
// Threads: GUI thread only.
class WikiGraphNeighbourButton : public QAbstractButton {
public:
    WikiGraphNeighbourButton(const QString &title, const QString &percent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
