#pragma once

#include "ui/design/revision/revisiontimeline.h"

#include <QWidget>

class QMenu;

namespace quorlin::ui::design {

// One revision: marker, "vN" ("현재"), the reason and date, and the menu of a kept revision, which
// the right click opens as well.
//
// Threads: GUI thread only.
class RevisionHistoryRow : public QWidget {
public:
    RevisionHistoryRow(const RevisionTimeline::Entry &entry, bool hasNext, QMenu *menu);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QMenu *m_menu;
};

} // namespace quorlin::ui::design
