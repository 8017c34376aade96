/*
 * Stacks a header, a hint and the revision rows, and rebuilds the rows from scratch on each
 * show(). User actions change nothing here: the header click and the menu items leave as signals,
 * and the owner answers by calling show() with the new state. Pointers taken from rows() or
 * rowMenu() are therefore good only until the next show().
 */
#include "ui/design/revision/revisiontimeline.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/revision/revisionhistoryheader.h"
#include "ui/design/revision/revisionhistoryrow.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::design {

RevisionTimeline::RevisionTimeline(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_header = new RevisionHistoryHeader;
    column->addWidget(m_header, 0, Qt::AlignLeft);
    m_hint = new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary));
    m_hint->hide();
    column->addWidget(m_hint);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    connect(m_header, &QAbstractButton::clicked, this, &RevisionTimeline::toggleRequested);
}

QMenu *RevisionTimeline::rowMenu(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    // Finds the menu because show() makes it a direct child of the row.
    return m_rows[index]->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
}

void RevisionTimeline::show(const QList<Entry> &entries, bool unfolded, bool hasPastVersions)
{
    static_cast<RevisionHistoryHeader *>(m_header)->show(entries.size(), unfolded);
    m_hint->setVisible(unfolded && hasPastVersions);
    // deleteLater: a row's menu may be the sender of the change that rebuilds the rows.
    for (QWidget *row : std::as_const(m_rows)) {
        // The deletion waits for the event loop; hiding takes the old row out of view and out of
        // the layout's space now.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    if (!unfolded)
        return;
    for (int index = 0; index < entries.size(); ++index) {
        const Entry &entry = entries[index];
        QMenu *menu = nullptr;
        if (!entry.isCurrent) {
            // Created without a parent, because the row's constructor needs the menu before the
            // row exists to own it.
            menu = new QMenu;
            // Copied for the lambdas, which run long after the entries reference may have ended.
            const QString id = entry.id;
            connect(menu->addAction(restoreItemText), &QAction::triggered, this,
                    [this, id] { Q_EMIT restoreRequested(id); });
            menu->addSeparator();
            connect(menu->addAction(deleteItemText), &QAction::triggered, this,
                    [this, id] { Q_EMIT deleteRequested(id); });
        }
        // With three entries, indexes 0 and 1 get a connecting line and index 2 does not.
        auto *row = new RevisionHistoryRow(entry, index < entries.size() - 1, menu);
        // The row owns its menu (a popup, so its own window flags stay).
        if (menu)
            menu->setParent(row, menu->windowFlags());
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace quorlin::ui::design
