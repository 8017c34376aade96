/*
 * Draws one tab and turns mouse input on it into signals for its owner. The title, the active flag
 * and the closable flag are set at construction and have no setters, so a change to them takes a
 * new item. Hover changes reach the close button through refreshClose, size changes through
 * placeClose. The title's rectangle and the button's position are measured from the same trailing
 * edge with the same constants, so they must change together.
 */
#include "ui/window/tabs/tabbaritem.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/window/tabs/tabclosebutton.h"
#include "ui/window/tabs/tabstriprules.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

namespace quorlin::ui::window {

using design::AppTheme;

namespace {

// The fixed parts of a tab add up to 18 + 12 + 16 + 12 = 58, which equals
// tabstrip::closableTabWidth: at that width the title has no room left.
constexpr int closeSize = TabCloseButton::side;
constexpr int titleLeading = 18;  // 12 + 6
constexpr int closeTrailing = 12; // 6 + 6
constexpr int titleGap = 12;      // spacing 6, spacer at least 6

} // namespace

TabBarItem::TabBarItem(const QString &title, bool isActive, bool canClose, QWidget *parent)
    : QWidget(parent), m_title(title), m_active(isActive), m_canClose(canClose),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setFixedSize(sizeHint());
    setAccessibleName(title);
    m_close = new TabCloseButton(this);
    // A hidden widget gets its resize event only when it is about to be shown, so the button is
    // placed here as well.
    placeClose();
    connect(m_close, &QAbstractButton::clicked, this, &TabBarItem::closeRequested);
    connect(m_hover, &design::HoverTracker::insideChanged, this, &TabBarItem::refreshClose);
    refreshClose();
}

bool TabBarItem::isHovering() const
{
    return m_hover->isInside();
}

QSize TabBarItem::sizeHint() const
{
    return {int(tabstrip::tabWidth()), int(tabstrip::barHeight)};
}

QRect TabBarItem::titleRect() const
{
    // At the ideal width of 180 this gives 180 - 12 - 16 - 12 = 140, so the title runs from 18 to
    // 140 and is 122 wide.
    const int right = width() - closeTrailing - closeSize - titleGap;
    return {titleLeading, int(tabstrip::itemTopPadding), right - titleLeading,
            int(tabstrip::itemHeight)};
}

QFont TabBarItem::titleFont() const
{
    return design::designFont(13, m_active ? AppTheme::emphasisWeight : AppTheme::bodyWeight);
}

QColor TabBarItem::titleColor() const
{
    return m_active ? AppTheme::textPrimary.current() : AppTheme::textSecondary.current();
}

void TabBarItem::placeClose()
{
    m_close->move(width() - closeTrailing - closeSize,
                  int(tabstrip::itemTopPadding) + (int(tabstrip::itemHeight) - closeSize) / 2);
}

void TabBarItem::resizeEvent(QResizeEvent *)
{
    // A narrow strip narrows its tabs; the close slot keeps to the trailing edge.
    placeClose();
}

void TabBarItem::refreshClose()
{
    // The title's rectangle ignores this visibility, so showing the button on hover does not
    // re-elide the text.
    m_close->setVisible(m_canClose && (m_hover->isInside() || m_active));
}

void TabBarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0, tabstrip::itemTopPadding, width(), tabstrip::itemHeight);
    if (m_active) {
        // tabShape builds its outline from the origin, so it is moved down to the face, which
        // starts 4 below the top.
        painter.fillPath(tabstrip::tabShape(face.size()).translated(face.topLeft()),
                         AppTheme::surface.current());
    } else if (m_hover->isOn()) {
        design::fillRoundedRect(painter, face.adjusted(6, 0, -6, -3), 7, AppTheme::selectedFill.current());
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(titleColor());
    const QRect text = titleRect();
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

void TabBarItem::mousePressEvent(QMouseEvent *event)
{
    // Other buttons emit nothing, but their press is accepted too, so it does not travel on to the
    // parent widget.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT pressed(event->globalPosition());
        Q_EMIT selected();
    }
    event->accept();
}

void TabBarItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a tab is a second press on it, never the bar's maximize.
    event->accept();
}

} // namespace quorlin::ui::window
