/*
 * Draws a wiki folder's header row and turns chevron clicks and wiki drags into calls to its
 * owner. The expanded state is fixed at construction: toggling only calls onToggle, and the owner
 * has to build a new header to show the other state. A drag is judged on entry, highlighted while
 * it stays, and handed to onDropWikis when dropped.
 */
#include "ui/sidebar/sidebarwikifolderheader.h"

#include "capture/notedrag.h"
#include "platform/delayedcalls.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarchevron.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>

namespace quorlin::ui::sidebar {

using design::AppTheme;

// One wiki payload among the texts is enough, so a mixed drag passes; an empty list does not. Text
// that parses as no payload is skipped.
bool carriesWiki(const QStringList &texts)
{
    for (const QString &text : texts) {
        const auto payload = capture::NoteDrag::Payload::fromString(text);
        if (payload && payload->kind == capture::NoteDrag::Payload::Kind::wiki)
            return true;
    }
    return false;
}

SidebarWikiFolderHeader::SidebarWikiFolderHeader(const QString &name, qsizetype count, bool expanded,
                                                 platform::DelayedCalls &calls, QWidget *parent)
    : SidebarRow(parent), m_name(name), m_count(count), m_expanded(expanded), m_calls(calls),
      m_chevron(new SidebarChevron(this))
{
    // Set before the layout margins below, which read the inset back.
    setLeadingInset(10);
    setToolTip(name);
    setAccessibleName(name);
    setAcceptDrops(true);
    m_chevron->setExpanded(expanded);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(leadingInset(), 0, trailingInset, 0);
    row->addWidget(m_chevron);
    row->addStretch();
    // The callback is looked up at each click, so the owner may assign it after construction.
    connect(m_chevron, &QAbstractButton::clicked, this, [this] {
        if (onToggle)
            onToggle();
    });
}

void SidebarWikiFolderHeader::paintEvent(QPaintEvent *event)
{
    SidebarRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::designFont(11.5));
    const QString count = QString::number(m_count);
    // Measured while the count's smaller font is set; the title's font replaces it before the
    // title is drawn.
    const qreal countWidth = painter.fontMetrics().horizontalAdvance(count);
    const qreal left = leadingInset() + m_chevron->width() + 4;
    // The count's room is set aside first, so a long name cannot push it out. With a width of 200,
    // a trailing inset of 8, left at 30 and a count 14 wide, the title gets 142. A very narrow row
    // gives 0 rather than a negative width.
    const qreal titleRoom = std::max<qreal>(0, width() - trailingInset - left - 6 - countWidth);
    painter.setFont(design::designFont(13));
    const qreal end = paintSymbolAndTitle(
        painter, QRectF(left, 0, titleRoom, height()),
        m_expanded ? QStringLiteral("folder.fill") : QStringLiteral("folder"), m_name,
        AppTheme::textSecondary.current());
    painter.setFont(design::designFont(11.5));
    painter.setPen(AppTheme::textTertiary.current());
    painter.drawText(QRectF(end + 6, 0, countWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     count);
}

void SidebarWikiFolderHeader::dragEnterEvent(QDragEnterEvent *event)
{
    // Mixed drags get through, so onDropWikis must expect texts that are not wiki payloads.
    if (!onDropWikis || !carriesWiki(droppedTexts(event->mimeData())))
        return event->ignore();
    setDropTarget(true);
    event->acceptProposedAction();
    // Only a collapsed header starts the wait, because onToggle works both ways and would ask to
    // close an open one.
    if (!m_expanded) {
        // The checks on firing make a late or repeated wait harmless.
        m_calls.callLater(springDelay, this, [this] {
            if (isDropTarget() && !m_expanded && onToggle)
                onToggle();
        });
    }
}

void SidebarWikiFolderHeader::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTarget(false);
}

void SidebarWikiFolderHeader::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop. Clearing the target here also stops a wait still
    // pending from expanding the folder.
    setDropTarget(false);
    if (onDropWikis && onDropWikis(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::sidebar
