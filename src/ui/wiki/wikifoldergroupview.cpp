/*
 * Builds one folder group of the wiki list and updates it in place. The constructor and later
 * updates share one path, showGroup, which compares the new state with the stored one, replaces
 * the header if needed, then updates, creates or drops the card of rows and places both in the
 * column. Clicks, menu choices and drops go out through the callbacks with the group's key or
 * folder; collapsed state and drop tint change here only when showGroup is called again. A drag is
 * checked on entry and its text is parsed again on the drop.
 */
#include "ui/wiki/wikifoldergroupview.h"

#include "capture/notedrag.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/wikicolumnplacement.h"
#include "ui/wiki/wikifoldergroupheader.h"
#include "ui/wiki/wikimenus.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::WikiFolderGroup;
using quorlin::wiki::WikiMenuItem;

WikiFolderGroupView::WikiFolderGroupView(const WikiFolderGroup &group, bool collapsed,
                                         bool isDropTarget, Rows rows, Callbacks callbacks,
                                         QWidget *parent)
    : QWidget(parent), m_group(group), m_callbacks(std::move(callbacks)), m_rowInputs(std::move(rows)),
      m_collapsed(collapsed), m_isDropTarget(isDropTarget)
{
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The members already equal these arguments, so it is the missing header alone that makes this
    // first call build one. The column layout must exist by now, because showGroup places its
    // widgets in it.
    showGroup(m_group, m_collapsed, m_isDropTarget, m_rowInputs, {});
    design::followTheme(this);
}

void WikiFolderGroupView::buildHeader()
{
    retireWikiWidget(m_header);
    m_header = new WikiFolderGroupHeader(m_isDropTarget);
    m_header->setCursor(Qt::PointingHandCursor);
    // The header has no click handling of its own; its mouse releases and context menu requests
    // are dealt with in eventFilter. Each new header needs the filter installed again.
    m_header->installEventFilter(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(6, 4, 6, 4);
    headerRow->setSpacing(6);
    const design::ThemeColor accent = AppTheme::accent();
    const AdaptiveColor tint = m_isDropTarget ? AdaptiveColor{accent, accent} : AppTheme::textSecondary;
    headerRow->addWidget(new design::SymbolView(
        m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), 10, tint));
    headerRow->addWidget(new design::SymbolView(
        m_group.folder ? QStringLiteral("folder") : QStringLiteral("tray"), 12, tint));
    m_title = new PaddedLabel(m_group.title, PaddedLabel::oneLine(12.5, AppTheme::sectionWeight, tint));
    headerRow->addWidget(m_title);
    m_count = new PaddedLabel(QString::number(m_group.wikis.size()),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    // The previous button belonged to the replaced header, so the pointer is cleared first; a
    // group without a folder then reports null instead of the old button.
    m_menuButton = nullptr;
    if (m_group.folder) {
        m_menuButton = new QToolButton;
        m_menuButton->setAutoRaise(true);
        m_menuButton->setFixedSize(24, 20);
        m_menuButton->setIcon(QIcon(design::SymbolIcons::pixmap(
            QStringLiteral("ellipsis"), 12, AppTheme::textTertiary.current(), devicePixelRatioF())));
        m_menuButton->setAccessibleName(menuName(*m_group.folder));
        // The lambda captures this button by value because m_menuButton changes with each header
        // build. The menu opens at the button's lower left corner.
        QToolButton *button = m_menuButton;
        connect(button, &QToolButton::clicked, this, [this, button] {
            showMenu(quorlin::wiki::folderMenuItems(*m_group.folder), nullptr,
                     button->mapToGlobal(QPoint(0, button->height())));
        });
        headerRow->addWidget(m_menuButton);
    }
}

void WikiFolderGroupView::showGroup(const WikiFolderGroup &group, bool collapsed, bool isDropTarget,
                                    Rows rows, const QSet<QString> &changed)
{
    // This has to be worked out before the members are overwritten below. Only what the header
    // shows is compared: renaming one of three wikis keeps the count at 3 and the header stays,
    // while adding a fourth builds it again.
    const bool headerChanged = !m_header || group.title != m_group.title || group.folder != m_group.folder
                               || group.wikis.size() != m_group.wikis.size() || collapsed != m_collapsed
                               || isDropTarget != m_isDropTarget;
    m_group = group;
    m_collapsed = collapsed;
    m_isDropTarget = isDropTarget;
    m_rowInputs = std::move(rows);
    if (headerChanged)
        buildHeader();
    if (!m_collapsed && !m_group.wikis.isEmpty()) {
        // An existing card is updated in place and told which rows changed. A group that was
        // collapsed or empty has no card, so a new one is made from the full list and changed is
        // not needed.
        if (m_card) {
            m_card->showWikis(m_group.wikis, false, m_rowInputs, changed);
        } else {
            WikiRowsCard::Callbacks card;
            card.open = m_callbacks.open;
            // The wrapper is set only when the group has a menu callback, since calling an empty
            // std::function throws. It turns the card's wiki reference into a pointer, because the
            // same callback also serves the folder menus, which pass null.
            if (m_callbacks.menu)
                card.menu = [menu = m_callbacks.menu](const WikiMenuItem &item, const storage::Wiki &wiki) {
                    menu(item, &wiki);
                };
            m_card = new WikiRowsCard(m_group.wikis, false, m_rowInputs, std::move(card));
        }
    } else {
        retireWikiWidget(m_card);
        m_card = nullptr;
    }
    QList<WikiColumnItem> items{m_header};
    if (m_card)
        items.append(m_card);
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    placeInWikiColumn(static_cast<QBoxLayout *>(layout()), items, false);
}

QList<WikiRowView *> WikiFolderGroupView::rows() const
{
    return m_card ? m_card->rows() : QList<WikiRowView *>();
}

QString WikiFolderGroupView::menuName(const QString &folder)
{
    return folder + QStringLiteral(" 폴더 메뉴");
}

QStringList WikiFolderGroupView::droppedWikiIds(const QString &text)
{
    QStringList ids;
    // One foreign line rejects the whole text, so a mixed drag moves nothing. Lines naming wikis
    // 7, 9 and 7 give the list 7, 9 in first-seen order; trimming also removes the carriage return
    // of a CRLF line ending.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const auto payload = capture::NoteDrag::Payload::fromString(line.trimmed());
        if (!payload || payload->kind != capture::NoteDrag::Payload::Kind::wiki)
            return {}; // a text that is not wholly wiki drags is no wiki drop
        if (!ids.contains(payload->value()))
            ids.append(payload->value());
    }
    return ids;
}

bool WikiFolderGroupView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header) {
        // Only a left release toggles the group; other buttons fall through to the default
        // handling. Returning true keeps the handled event from reaching the header.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (m_callbacks.toggle)
                m_callbacks.toggle(m_group.key);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // The folder is passed even when it is unset, as for the loose group; showMenu opens
            // nothing if the resulting list is empty.
            showMenu(quorlin::wiki::folderContextMenuItems(m_group.folder), nullptr,
                     static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WikiFolderGroupView::showMenu(const QList<WikiMenuItem> &items, const storage::Wiki *wiki,
                                   const QPoint &globalPos)
{
    if (items.isEmpty())
        return;
    QMenu menu(this);
    // The chosen item runs after the menu closes: it may rebuild the page and this group.
    std::optional<WikiMenuItem> chosen;
    populateWikiMenu(&menu, items, [&chosen](const WikiMenuItem &item) { chosen = item; });
    // exec blocks until the menu closes. If it is dismissed without a choice, chosen stays empty
    // and no callback runs.
    menu.exec(globalPos);
    if (chosen && m_callbacks.menu)
        m_callbacks.menu(*chosen, wiki);
}

void WikiFolderGroupView::dragEnterEvent(QDragEnterEvent *event)
{
    // Refusing here means Qt sends this widget no leave or drop for the drag, so each hover report
    // of true is later matched by a false from one of those two handlers.
    if (!event->mimeData()->hasText() || droppedWikiIds(event->mimeData()->text()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_callbacks.dropHover)
        m_callbacks.dropHover(m_group.key, true);
}

void WikiFolderGroupView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (m_callbacks.dropHover)
        m_callbacks.dropHover(m_group.key, false);
    QWidget::dragLeaveEvent(event);
}

void WikiFolderGroupView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event when a drag ends in a drop, so the hover is ended here, whether or
    // not the drop is then taken.
    if (m_callbacks.dropHover)
        m_callbacks.dropHover(m_group.key, false);
    const QStringList ids = droppedWikiIds(event->mimeData()->text());
    // The drop callback is asked only when there are ids to move, and its answer decides what the
    // drag source is told. An unset folder stands for the loose group.
    const bool moved = !ids.isEmpty() && m_callbacks.drop && m_callbacks.drop(ids, m_group.folder);
    if (moved)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::wiki
