#pragma once

#include "capture/capturedvalues.h"

#include "storage/sourcerepository.h"

#include <QString>

#include <chrono>
#include <optional>

namespace quorlin::processing {
class ProcessingQueue;
}

namespace quorlin::capture {

// What the capture coordinator needs of the one owner of the capture popups and capture toasts.
// The popups save their memo themselves, hand it to the queue (when one is given) and close.
//
// GUI thread only.
class CapturePopups {
public:
    // Where a toast floats: above ordinary windows, or above everything like a screen shield.
    enum class ToastLevel { floating, shielding };

    virtual ~CapturePopups() = default;

    // A popup is open and it is the screenshot popup, or a quick note whose draft has content.
    virtual bool isBusy() const = 0;
    // Activates the program and brings the open popup to the front.
    virtual void bringFront() = 0;
    // queue is null until the processing queue exists; the saved source then waits in the
    // database for the queue's next round.
    virtual void showScreenshot(const CapturedScreenshot &screenshot,
                                const storage::SourceRepository &repository,
                                processing::ProcessingQueue *queue) = 0;
    // quote is none when nothing was read (or reading was not wanted).
    virtual void showQuickNote(const std::optional<CapturedText> &quote,
                               const storage::SourceRepository &repository,
                               processing::ProcessingQueue *queue) = 0;
    // duration none: shown until hideToast().
    virtual void showToast(const QString &text, ToastLevel level,
                           std::optional<std::chrono::milliseconds> duration) = 0;
    virtual void hideToast() = 0;
};

} // namespace quorlin::capture
