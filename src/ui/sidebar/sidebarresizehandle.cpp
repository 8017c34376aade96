/*
 * Turns a horizontal drag on the strip into width proposals for the SidebarLayout. A press only
 * notes where the pointer is; the first move that goes far enough stores the layout's width in
 * m_startWidth, later moves propose widths from it, and the release commits. m_startWidth also
 * serves as the dragging flag that the hover handler reads to keep the accent line lit when the
 * pointer leaves mid-drag.
 */
#include "ui/sidebar/sidebarresizehandle.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/sidebar/sidebarlayout.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarResizeHandle::SidebarResizeHandle(SidebarLayout &layout, QWidget *parent)
    : QWidget(parent), m_layout(layout), m_emphasis(new design::FadeProgress(this))
{
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("사이드바 크기 조절"));
    connect(m_emphasis, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    // The emphasis outlasts the pointer while a drag goes on, so it is faded here rather than
    // by the tracker.
    auto *hover = new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none});
    connect(hover, &design::HoverTracker::insideChanged, this,
            [this](bool inside) { m_emphasis->setOn(inside || isDragging()); });
}

void SidebarResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppTheme::chrome.current());
    const qreal centre = width() / 2.0;
    const QRectF below(0, topInset, width(), std::max(0, height() - topInset));
    painter.fillRect(QRectF(centre - 0.25, below.top(), 0.5, below.height()),
                     AppTheme::border.current());
    if (m_emphasis->value() > 0) {
        QColor accent = AppTheme::accent().toColor();
        accent.setAlphaF(float(0.55 * m_emphasis->value()));
        painter.fillRect(QRectF(centre - 0.75, below.top(), 1.5, below.height()), accent);
    }
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Global, not local, coordinates: the travel then stays right even if the strip itself moves
    // as the width changes.
    m_pressX = event->globalPosition().x();
    event->accept();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const qreal travel = event->globalPosition().x() - m_pressX;
    if (!m_startWidth) {
        // Less than a point of travel is a click, not a drag.
        if (std::abs(travel) < 1)
            return;
        m_startWidth = m_layout.width();
        m_emphasis->setOn(true);
    }
    // Travel counts from the press, not from the last move, so nothing accumulates: from 240,
    // travels of 30 and then 20 propose 270 and then 260.
    m_layout.propose(*m_startWidth + travel);
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A press that never became a drag has proposed nothing, so there is nothing to commit.
    if (!m_startWidth)
        return;
    m_startWidth.reset();
    // The drag has ended by now, so the accent stays only if the pointer is still over the strip.
    m_emphasis->setOn(underMouse());
    m_layout.commitPreview();
}

} // namespace quorlin::ui::sidebar
