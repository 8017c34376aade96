#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// The timeline dot of a revision row, with the line down to the next row's dot.
//
// Threads: GUI thread only.
class RevisionTimelineMarker : public QWidget {
public:
    RevisionTimelineMarker(bool isCurrent, bool hasNext);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_current;
    bool m_hasNext;
};

} // namespace quorlin::ui::design
