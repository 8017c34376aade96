/*
 * Describes the sidebar's destinations and draws one tab for each. A single lookup supplies title,
 * symbol and shortcut entry, and the public helpers and the tab's constructor both go through it,
 * so a tab's text and tooltip agree. A tab paints itself from three states: active, which its
 * owner sets, hovering, which the hover tracker reports, and drop target, which the drag events
 * set and clear. What a drop does is left to the two handlers, and without both of them the tab
 * refuses drags.
 */
#include "ui/sidebar/sidebartabs.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarlayout.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::sidebar {

using platform::SidebarDestination;
using design::AppTheme;


namespace {

// The entry is held as a function, so the catalogue is asked for it only when a tooltip is built.
struct DestinationInfo {
    const char16_t *title;
    const char16_t *symbol;
    const app::ShortcutCatalogue::Entry &(*entry)();
};

// The wiki case leaves the switch and shares the final return, which also gives any value outside
// the three a usable result. With no default label, compilers can still warn when a new
// destination is not handled.
DestinationInfo infoOf(SidebarDestination destination)
{
    switch (destination) {
    case SidebarDestination::convos:
        return {u"대화", u"bubble.left", &app::ShortcutCatalogue::showConvos};
    case SidebarDestination::memories:
        return {u"메모", u"square.stack", &app::ShortcutCatalogue::showMemos};
    case SidebarDestination::wiki:
        break;
    }
    return {u"위키", u"books.vertical", &app::ShortcutCatalogue::showWiki};
}

} // namespace

const QList<SidebarDestination> &allDestinations()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QList<SidebarDestination> all{SidebarDestination::convos,
                                               SidebarDestination::memories,
                                               SidebarDestination::wiki};
    return all;
}

QString destinationTitle(SidebarDestination destination)
{
    return QString::fromUtf16(infoOf(destination).title);
}

QString destinationSymbol(SidebarDestination destination)
{
    return QString::fromUtf16(infoOf(destination).symbol);
}

QString destinationTooltip(SidebarDestination destination)
{
    return app::ShortcutCatalogue::hint(destinationTitle(destination), infoOf(destination).entry());
}

SidebarTabItem::SidebarTabItem(SidebarDestination destination, QWidget *parent)
    : QAbstractButton(parent), m_destination(destination),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setText(destinationTitle(destination));
    setToolTip(destinationTooltip(destination));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarTabItem::setDropHandlers(Accepts accepts, OnDrop onDrop)
{
    m_accepts = std::move(accepts);
    m_onDrop = std::move(onDrop);
    // Both handlers are needed: one judges the drag, the other performs it. Passing an empty one
    // turns drops off again.
    setAcceptDrops(m_accepts && m_onDrop);
}

bool SidebarTabItem::isHovering() const
{
    return m_hover->isInside();
}

void SidebarTabItem::setActive(bool active)
{
    // A new tab is inactive, so setActive(false) on it does nothing, and it becomes checkable only
    // when first activated.
    if (active == m_active)
        return;
    m_active = active;
    // Read by screen readers as the selected tab.
    setCheckable(true);
    // Has to follow setCheckable, because Qt ignores setChecked on a button that is not checkable.
    setChecked(active);
    update();
}

void SidebarTabItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_active) {
        // Opens into the list below: rounded at the top, reaching over the row's bottom line.
        QPainterPath shape;
        // The shape runs 8.5 past the bottom so that its lower corners stay out of sight: on a tab
        // 32 high it ends at 40.5, and with a radius of 8 those corners start to curve at 32.5,
        // just where the clip ends.
        shape.addRoundedRect(area.adjusted(0, 0, 0, 8.5), 8, 8);
        painter.setClipRect(area.adjusted(0, 0, 0, 0.5));
        painter.fillPath(shape, AppTheme::chrome.current());
        painter.setClipping(false);
    } else if (m_hover->isOn() || m_dropTarget) {
        QPainterPath shape;
        // Inset by 6 at each side and 3 at the bottom, so on a tab 32 high the fill stops at 29
        // and stays clear of the row's border line.
        shape.addRoundedRect(area.adjusted(6, 0, -6, -3), 7, 7);
        painter.fillPath(shape, m_dropTarget ? AppTheme::accentSoftFill().current()
                                             : AppTheme::selectedFill.current());
    }
    const QColor color = m_active ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
    const QFont font = design::designFont(13, AppTheme::labelWeight);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Symbol, gap and title are centred as one block. With a title 23 wide in a tab of 100, the
    // total is 40, the symbol starts at 30 and the title at 47.
    const qreal total = 12 + 5 + textWidth;
    const qreal left = (area.width() - total) / 2;
    design::SymbolIcons::paint(painter, QRectF(left, 0, 12, area.height()), 12,
                               destinationSymbol(m_destination), color);
    painter.setFont(font);
    painter.setPen(color);
    // The extra unit of width gives the title some slack, since drawText clips to its rectangle by
    // default.
    painter.drawText(QRectF(left + 17, 0, textWidth + 1, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SidebarTabItem::dragEnterEvent(QDragEnterEvent *event)
{
    // The handlers are tested before use because calling an empty std::function throws. Ignoring
    // the event here also means Qt delivers no drop for this drag.
    if (!m_onDrop || !m_accepts || !event->mimeData()->hasText() || !m_accepts(event->mimeData()->text()))
        return event->ignore();
    m_dropTarget = true;
    update();
    event->acceptProposedAction();
}

void SidebarTabItem::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropTarget = false;
    update();
}

void SidebarTabItem::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event when a drag ends in a drop, so the highlight has to be cleared here
    // as well.
    m_dropTarget = false;
    update();
    if (m_onDrop && m_onDrop(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

design::QuorlinIconButton *makeSidebarCreateButton(const QString &label, const QString &symbol,
                                                   QWidget *parent)
{
    return new design::QuorlinIconButton(symbol, label, design::IconButtonSize::regular,
                                         design::IconButtonTint::secondary, false, std::nullopt,
                                         parent);
}

} // namespace quorlin::ui::sidebar
