/*
 * Draws one wiki page as a sidebar row and handles drags in both directions. The constructor gives
 * the base row its inset, cursor and drag payload; painting lays the symbol and title over what
 * the base has drawn. A memo drag sets the drop outline on entering, and leaving or dropping
 * clears it.
 */
#include "ui/sidebar/sidebarwikirow.h"

#include "capture/notedrag.h"
#include "ui/design/theme/designfont.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/wikimemodrop.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace quorlin::ui::sidebar {

SidebarWikiRow::SidebarWikiRow(const storage::Wiki &wiki, int indent, bool active, QWidget *parent)
    : SidebarRow(parent), m_wiki(wiki)
{
    setLeadingInset(indent);
    setActive(active);
    setToolTip(wiki.title);
    setAccessibleName(wiki.title);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    setDragPayload(capture::NoteDrag::Payload::wiki(wiki.id).dragString(), QStringLiteral("book.closed"),
                   wiki.title);
}

void SidebarWikiRow::paintEvent(QPaintEvent *event)
{
    SidebarRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::designFont(13));
    // The width is clamped so that a row narrower than its insets gives an empty rectangle, not a
    // negative one.
    paintSymbolAndTitle(painter,
                        QRectF(leadingInset(), 0, std::max(0, width() - leadingInset() - trailingInset),
                               height()),
                        QStringLiteral("book.closed"), m_wiki.title, foreground());
}

void SidebarWikiRow::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the drag lets Qt offer it to the parent widget, so a page dragged over a row can
    // still reach the tree.
    if (!onDropMemos || WikiMemoDrop::memoIds(droppedTexts(event->mimeData())).isEmpty())
        return event->ignore();
    setDropTarget(true);
    event->acceptProposedAction();
}

void SidebarWikiRow::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTarget(false);
}

void SidebarWikiRow::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the outline has to be cleared here.
    setDropTarget(false);
    if (onDropMemos && onDropMemos(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::sidebar
