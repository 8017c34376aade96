#include "capture/regionpicker.h"

#include "capture/regionoverlay.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "platform/x11desktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace quorlin::capture {

namespace {

struct FrozenDesktop {
    QImage image;
    QRect virtualGeometry;
    qreal ratio = 1.0;
};

// One image of every screen as it looks now, at the highest pixel ratio among them.
FrozenDesktop grabDesktop()
{
    FrozenDesktop frozen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return frozen;
    frozen.virtualGeometry = QGuiApplication::primaryScreen()->virtualGeometry();
    for (const QScreen *screen : screens)
        frozen.ratio = std::max(frozen.ratio, screen->devicePixelRatio());
    frozen.image = QImage((QSizeF(frozen.virtualGeometry.size()) * frozen.ratio).toSize(),
                          QImage::Format_RGB32);
    frozen.image.fill(Qt::black);
    QPainter painter(&frozen.image);
    for (QScreen *screen : screens) {
        const QRect geometry = screen->geometry();
        const QRectF target(QPointF(geometry.topLeft() - frozen.virtualGeometry.topLeft())
                                * frozen.ratio,
                            QSizeF(geometry.size()) * frozen.ratio);
        painter.drawPixmap(target, screen->grabWindow(0), QRectF());
    }
    return frozen;
}

} // namespace

void OverlayRegionPicker::pick(const QString &path, QObject *context,
                               std::function<void(bool)> done)
{
    Q_ASSERT(isGuiThread());
    // A second overlay over the first would leave one of them behind, full-screen and taking
    // every click, when Escape ends the other.
    if (auto *running = qobject_cast<RegionOverlay *>(m_overlay.data()); running && !running->isFinished()) {
        running->cancel();
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    FrozenDesktop frozen = grabDesktop();
    if (frozen.image.isNull()) {
        logWarning(QStringLiteral("Region picker: no screen to capture"));
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    QList<platform::X11Window> windows;
    if (const auto desktop = platform::X11Desktop::current())
        windows = desktop->clientWindowsTopFirst().value_or(QList<platform::X11Window>());

    auto *overlay = new RegionOverlay(frozen.image, frozen.virtualGeometry, frozen.ratio,
                                      std::move(windows));
    m_overlay = overlay;
    // The overlay dies with the choice, or with the context when that goes first.
    QObject::connect(context, &QObject::destroyed, overlay, &QObject::deleteLater);
    QObject::connect(overlay, &RegionOverlay::chosen, context,
                     [overlay, path, done](const QImage &region) {
                         overlay->deleteLater();
                         done(!region.isNull() && region.save(path, "PNG"));
                     });
    QObject::connect(overlay, &RegionOverlay::cancelled, context, [overlay, done] {
        overlay->deleteLater();
        done(false);
    });
    overlay->show();
    overlay->requestActivate();
    // Escape and the drag must reach the overlay even when another program keeps the focus.
    overlay->setKeyboardGrabEnabled(true);
    overlay->setMouseGrabEnabled(true);
}

} // namespace quorlin::capture
