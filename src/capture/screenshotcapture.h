#pragma once

#include "capture/capturedvalues.h"
#include "capture/regionpicker.h"

#include "storage/datalocations.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace quorlin::capture {

// The screenshot road's capture: names a new file under "raw/screenshots", lets the picker write
// the chosen region there, reads it back and notes the window the capture came from. It shows
// nothing itself.
//
// GUI thread only. Holds no state between captures; the picker must outlive it.
class ScreenshotCapture {
public:
    using Clock = std::function<QDateTime()>;

    // clock gives the capture time (UTC); empty means the system clock.
    ScreenshotCapture(storage::DataLocations locations, RegionPicker &picker, Clock clock = {});

    // "capture-" + the UTC time with milliseconds + ".png", every ":" written as "-":
    // "capture-2026-03-04T09-15-02.481Z.png".
    static QString fileName(const QDateTime &time);

    // Starts a capture and returns at once; the name is taken now, before the picker runs.
    // done(screenshot) on context's thread once the picker wrote a readable image: its quarantine
    // cleared, savedPath relative to the data root, the window context, no url. done(nullopt)
    // when the picker was cancelled or failed, or the file holds no image: the file is removed
    // first. done never runs after context is gone.
    void capture(QObject *context,
                 std::function<void(std::optional<CapturedScreenshot>)> done) const;

    // Removes the file of a capture that will not be shown; its path resolves under the data
    // root this capture writes to. A file that cannot be removed is logged and left.
    void discard(const CapturedScreenshot &screenshot) const;

private:
    storage::DataLocations m_locations;
    RegionPicker &m_picker;
    Clock m_clock;
};

} // namespace quorlin::capture
