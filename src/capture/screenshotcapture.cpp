/*
 * Turns one region pick into a screenshot value: capture() fixes a file path from the clock, the
 * picker writes there, and the callback loads the image and adds the window context. discard()
 * later deletes that file through its stored path. Both go through the same data locations, which
 * turn the full path into the stored one and back.
 */
#include "capture/screenshotcapture.h"

#include "capture/windowchoice.h"

#include "platform/log.h"
#include "storage/datalayout.h"

#include "platform/threading.h"

#include <QFile>
#include <QImage>

namespace quorlin::capture {

ScreenshotCapture::ScreenshotCapture(storage::DataLocations locations, RegionPicker &picker,
                                     Clock clock)
    : m_locations(std::move(locations)),
      m_picker(picker),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString ScreenshotCapture::fileName(const QDateTime &time)
{
    // Converting to UTC first makes a local 18:15:02.481 at UTC+9 come out as 09-15-02.481Z, so
    // names follow capture time across time zones.
    QString stamp = time.toUTC().toString(Qt::ISODateWithMs);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("capture-") + stamp + QStringLiteral(".png");
}

void ScreenshotCapture::capture(QObject *context,
                                std::function<void(std::optional<CapturedScreenshot>)> done) const
{
    Q_ASSERT(isGuiThread());
    // A folder that cannot be made shows up as a picker that could not write.
    logIfFailed(m_locations.ensureFolders(), QStringLiteral("Creating the screenshot folder"));
    const QString path =
        m_locations.screenshotsDirectory() + QLatin1Char('/') + fileName(m_clock());
    // The callback holds copies and not this, so it does not depend on this object when the picker
    // answers.
    const storage::DataLocations locations = m_locations;
    m_picker.pick(path, context, [path, locations, done](bool written) {
        QImage image;
        if (written)
            image.load(path);
        if (image.isNull()) {
            QFile::remove(path);
            done(std::nullopt);
            return;
        }
        // The window is looked up after the pick, so the pointer's position at this moment decides
        // which one is named.
        storage::DataLayout::clearQuarantine(path);
        const WindowContext window = currentWindowContext();
        done(CapturedScreenshot{image, locations.storedPath(path), window.application,
                                window.windowTitle, std::nullopt});
    });
}

void ScreenshotCapture::discard(const CapturedScreenshot &screenshot) const
{
    if (screenshot.savedPath.isEmpty())
        return;
    // Nothing is shown to the user: the popup closes either way and the file stays behind.
    QFile file(m_locations.resolve(screenshot.savedPath));
    if (!file.remove())
        logWarning(QStringLiteral("Failed to remove discarded screenshot: ") + file.errorString());
}

} // namespace quorlin::capture
