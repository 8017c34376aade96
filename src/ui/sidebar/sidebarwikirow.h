#pragma once

#include "storage/wiki.h"
#include "ui/sidebar/sidebarrow.h"

#include <QStringList>

#include <functional>

namespace quorlin::ui::sidebar {

// One page of the sidebar's wiki tree: "book.closed" and the title (13 points, one line), the
// accent while active. A click opens the page; a drag carries "quorlin-wiki:" + id; memo drags
// (and only those) are taken and outlined while over the row.
//
// GUI thread only.
class SidebarWikiRow : public SidebarRow {
    Q_OBJECT

public:
    SidebarWikiRow(const storage::Wiki &wiki, int indent, bool active, QWidget *parent = nullptr);

    const storage::Wiki &wiki() const { return m_wiki; }

    // The drop of memo payloads onto this page; whether the drop is taken.
    std::function<bool(const QStringList &texts)> onDropMemos;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    storage::Wiki m_wiki;
};

} // namespace quorlin::ui::sidebar
