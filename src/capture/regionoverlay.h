#pragma once

#include "capture/windowchoice.h"

#include <QImage>
#include <QRasterWindow>
#include <QRect>

#include <optional>

namespace quorlin::capture {

// The picker's full-screen window: shows the frozen grab dimmed, with the chosen area clear.
// chosen() carries the chosen part of the grab, in device pixels; cancelled() follows Escape, a
// close, the loss of the focus or cancel(). Exactly one of the two is emitted, once, and the
// window is hidden before it.
//
// GUI thread only.
class RegionOverlay : public QRasterWindow {
    Q_OBJECT

public:
    // frozen covers virtualGeometry (logical pixels) at devicePixelRatio; windows (topmost
    // first, root coordinates in device pixels) are those the window mode may take.
    RegionOverlay(QImage frozen, QRect virtualGeometry, qreal devicePixelRatio,
                  QList<platform::X11Window> windows);

    // Ends the choice as Escape does; nothing once it has ended.
    void cancel() { finish(std::nullopt); }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void chosen(const QImage &region);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPoint toDevice(QPointF local) const;
    QRectF toLocal(QRect deviceRect) const;
    void hoverAt(QPointF local);
    void finish(std::optional<QRect> deviceRect);

    QImage m_frozen;
    QRect m_virtualGeometry;
    qreal m_ratio;
    QList<platform::X11Window> m_windows;
    OwnWindows m_own;

    bool m_windowMode = false;
    bool m_finished = false;
    std::optional<QPoint> m_anchor; // device pixels, while dragging
    QRect m_selection;              // device pixels
    std::optional<QRect> m_hovered; // device pixels, window mode only
};

} // namespace quorlin::capture
