#pragma once

#include "storage/wiki.h"
#include "wiki/wikilistmenus.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quorlin::ui::wiki {

class WikiRowView;

// A card of wiki rows: one WikiRowView per page in the given order on a rounded card, each row
// after the first under a hairline that starts 60 points in. Clicking a row opens its page, its
// context menu offers rowMenuItems, and each row can be dragged as "quorlin-wiki:" + id. Used
// for the flat list and inside each folder group. The page keeps a card while it shows and hands
// it each new state: only the rows whose page changed are built again.
//
// Threads: GUI thread only.
class WikiRowsCard : public QWidget {
    Q_OBJECT

public:
    struct Rows {
        QHash<QString, int> relatedCounts; // by wiki id; missing: 0
        QSet<QString> attentionIds;
        QStringList folders; // the move targets of the row menus
    };
    struct Callbacks {
        std::function<void(const storage::Wiki &wiki)> open;
        // A row menu item was chosen for wiki (after the menu closed).
        std::function<void(const quorlin::wiki::WikiMenuItem &item, const storage::Wiki &wiki)> menu;
    };

    WikiRowsCard(const QList<storage::Wiki> &wikis, bool showsFolder, Rows rows,
                 Callbacks callbacks, QWidget *parent = nullptr);

    QList<WikiRowView *> rows() const { return m_rows; }
    const QList<storage::Wiki> &wikis() const { return m_wikis; }

    // Shows wikis in this order: a page shown before keeps its row unless its id is in changed
    // (or showsFolder differs, which changes every row), new pages get a row, gone ones lose it.
    void showWikis(const QList<storage::Wiki> &wikis, bool showsFolder, Rows rows,
                   const QSet<QString> &changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    WikiRowView *makeRow(const storage::Wiki &wiki);
    // Puts the rows into the column in order, a separator above every one but the first.
    void placeRows();

    QList<storage::Wiki> m_wikis;
    bool m_showsFolder;
    Rows m_inputs;
    Callbacks m_callbacks;
    QList<WikiRowView *> m_rows;
    QList<QWidget *> m_separators;
};

} // namespace quorlin::ui::wiki
