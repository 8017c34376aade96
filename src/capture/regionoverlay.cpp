#include "capture/regionoverlay.h"

#include "platform/threading.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace quorlin::capture {

RegionOverlay::RegionOverlay(QImage frozen, QRect virtualGeometry, qreal devicePixelRatio,
                             QList<platform::X11Window> windows)
    : m_frozen(std::move(frozen)),
      m_virtualGeometry(virtualGeometry),
      m_ratio(devicePixelRatio),
      m_windows(std::move(windows)),
      m_own(OwnWindows::current())
{
    Q_ASSERT(isGuiThread());
    setObjectName(QStringLiteral("regionOverlay"));
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
             | Qt::BypassWindowManagerHint);
    setGeometry(virtualGeometry);
    setCursor(Qt::CrossCursor);
}

namespace {

// The rectangle between two corners of a drag, the far corner excluded: a drag of 160 pixels
// gives 160 pixels.
QRect spanned(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

} // namespace

QPoint RegionOverlay::toDevice(QPointF local) const
{
    return (local * m_ratio).toPoint();
}

QRectF RegionOverlay::toLocal(QRect deviceRect) const
{
    return QRectF(QPointF(deviceRect.topLeft()) / m_ratio, QSizeF(deviceRect.size()) / m_ratio);
}

void RegionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_frozen);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), QColor(0, 0, 0, 90));
    const std::optional<QRect> shown = m_windowMode ? m_hovered : std::optional<QRect>(m_selection);
    if (shown && !shown->isEmpty()) {
        const QRectF local = toLocal(*shown);
        painter.drawImage(local, m_frozen, QRectF(*shown));
        painter.setPen(QPen(QColor(80, 160, 255), 2));
        painter.drawRect(local);
    }
}

void RegionOverlay::hoverAt(QPointF local)
{
    // Window frames are in root coordinates; the overlay starts at the virtual desktop's corner.
    const QPoint root = toDevice(local) + toDevice(m_virtualGeometry.topLeft());
    const auto window = windowUnderPointer(m_windows, root, m_own);
    m_hovered = window ? std::optional<QRect>(window->frame.translated(
                             -toDevice(m_virtualGeometry.topLeft())))
                       : std::nullopt;
    update();
}

void RegionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_windowMode) {
        hoverAt(event->position());
        return;
    }
    m_anchor = toDevice(event->position());
    m_selection = QRect();
}

void RegionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (m_windowMode) {
        hoverAt(event->position());
    } else if (m_anchor) {
        m_selection = spanned(*m_anchor, toDevice(event->position()));
        update();
    }
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_windowMode) {
        hoverAt(event->position());
        if (m_hovered)
            finish(*m_hovered);
        return;
    }
    if (!m_anchor)
        return;
    m_selection = spanned(*m_anchor, toDevice(event->position()));
    m_anchor.reset();
    // A click without a drag chooses nothing; the user may drag again.
    if (m_selection.width() > 1 && m_selection.height() > 1)
        finish(m_selection);
    else
        update();
}

void RegionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
    } else if (event->key() == Qt::Key_Space) {
        m_windowMode = !m_windowMode;
        m_anchor.reset();
        m_selection = QRect();
        m_hovered.reset();
        if (m_windowMode)
            hoverAt(mapFromGlobal(QCursor::pos()));
        update();
    }
}

bool RegionOverlay::event(QEvent *event)
{
    // Closed by other means than Escape (the window manager, a logout): a cancel. So is the loss
    // of the focus to another window: the overlay would stay over the screen, taking every click,
    // while the keys went elsewhere.
    if (event->type() == QEvent::Close || event->type() == QEvent::FocusOut)
        finish(std::nullopt);
    return QRasterWindow::event(event);
}

void RegionOverlay::finish(std::optional<QRect> deviceRect)
{
    if (m_finished)
        return;
    m_finished = true;
    setKeyboardGrabEnabled(false);
    setMouseGrabEnabled(false);
    hide();
    if (deviceRect)
        Q_EMIT chosen(m_frozen.copy(deviceRect->intersected(m_frozen.rect())));
    else
        Q_EMIT cancelled();
}

} // namespace quorlin::capture
