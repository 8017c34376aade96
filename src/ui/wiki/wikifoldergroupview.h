#pragma once

#include "ui/wiki/wikirowscard.h"
#include "wiki/wikilistmenus.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

namespace quorlin::ui::design {
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

class QToolButton;

namespace quorlin::ui::wiki {

class WikiRowView;

// One folder group of the wiki list: the header (chevron, folder or tray symbol, title, count,
// and for a named folder the "…" menu button) and, unless collapsed or empty, the card of its
// rows. The whole group accepts drops of "quorlin-wiki:" texts; other texts are refused and do
// not highlight it. The group holds no page state: the page hands it each new state (showGroup) and
// hears of clicks, menus and drops through the callbacks.
//
// Threads: GUI thread only.
class WikiFolderGroupView : public QWidget {
    Q_OBJECT

public:
    using Rows = WikiRowsCard::Rows;
    struct Callbacks {
        std::function<void(const QString &key)> toggle;
        // While a drag hovers (true) or leaves (false) the group.
        std::function<void(const QString &key, bool hovering)> dropHover;
        // The wiki ids of an accepted drop; returns whether a page moved.
        std::function<bool(const QStringList &wikiIds, const std::optional<QString> &folder)> drop;
        std::function<void(const storage::Wiki &wiki)> open;
        std::function<void(const quorlin::wiki::WikiMenuItem &item, const storage::Wiki *wiki)> menu;
    };

    WikiFolderGroupView(const quorlin::wiki::WikiFolderGroup &group, bool collapsed,
                        bool isDropTarget, Rows rows, Callbacks callbacks, QWidget *parent = nullptr);

    const quorlin::wiki::WikiFolderGroup &group() const { return m_group; }
    // Shows group (of the same key) as it is now: the header is built again only when what it
    // shows changed; the rows follow WikiRowsCard::showWikis with changed.
    void showGroup(const quorlin::wiki::WikiFolderGroup &group, bool collapsed, bool isDropTarget,
                   Rows rows, const QSet<QString> &changed);
    // The folder menu's accessible name: the folder name + " 폴더 메뉴".
    static QString menuName(const QString &folder);

    // What the tests and screenshots look at.
    QWidget *header() const { return m_header; }
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *countLabel() const { return m_count; }
    QToolButton *menuButton() const { return m_menuButton; } // null for the loose group
    QList<WikiRowView *> rows() const;
    WikiRowsCard *card() const { return m_card; } // null while collapsed or empty
    // The ids a drop text names, each "quorlin-wiki:" line once; empty for any other text.
    static QStringList droppedWikiIds(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The header for the group now, in place of the one shown.
    void buildHeader();
    void showMenu(const QList<quorlin::wiki::WikiMenuItem> &items, const storage::Wiki *wiki,
                  const QPoint &globalPos);

    quorlin::wiki::WikiFolderGroup m_group;
    Callbacks m_callbacks;
    Rows m_rowInputs;
    bool m_collapsed;
    bool m_isDropTarget;
    QWidget *m_header = nullptr;
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_count = nullptr;
    QToolButton *m_menuButton = nullptr;
    WikiRowsCard *m_card = nullptr;
};

} // namespace quorlin::ui::wiki
