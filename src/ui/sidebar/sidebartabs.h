#pragma once

#include "platform/apprequest.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/sidebar/sidebartogglebutton.h"

#include <QAbstractButton>
#include <QStringList>

#include <functional>

namespace quorlin::ui::design {
class HoverTracker;
class QuorlinHoverHighlight;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

class SidebarLayout;

// The destinations in tab order, their titles ("대화", "메모", "위키"), symbols and tooltips: the
// title and the catalogue's shortcut in parentheses ("대화 (Ctrl+1)").
const QList<platform::SidebarDestination> &allDestinations();
QString destinationTitle(platform::SidebarDestination destination);
QString destinationSymbol(platform::SidebarDestination destination);
QString destinationTooltip(platform::SidebarDestination destination);

// One tab of the sidebar's tab row: symbol and title, accent while active, the window chrome
// behind the active tab, a hover or drop fill behind an inactive one. Takes only the dropped
// text its drop handlers accept (none without handlers); the click is clicked().
//
// GUI thread only.
class SidebarTabItem : public QAbstractButton {
    Q_OBJECT

public:
    using Accepts = std::function<bool(const QString &)>;
    using OnDrop = std::function<bool(const QStringList &)>;

    explicit SidebarTabItem(platform::SidebarDestination destination, QWidget *parent = nullptr);

    // accepts decides whether a drag may land (and be highlighted); onDrop performs the drop.
    void setDropHandlers(Accepts accepts, OnDrop onDrop);

    platform::SidebarDestination destination() const { return m_destination; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isDropTarget() const { return m_dropTarget; }
    bool isHovering() const;

    QSize sizeHint() const override { return QSize(60, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    platform::SidebarDestination m_destination;
    Accepts m_accepts;
    OnDrop m_onDrop;
    design::HoverTracker *m_hover;
    bool m_active = false;
    bool m_dropTarget = false;
};

// The sidebar's labelled create button: the symbol tile, secondary tint, the label as tooltip
// and accessible name; the action is clicked().
design::QuorlinIconButton *makeSidebarCreateButton(const QString &label, const QString &symbol,
                                                   QWidget *parent);

} // namespace quorlin::ui::sidebar
