#pragma once

#include "capture/capturedvalues.h"
#include "capture/capturepopups.h"
#include "capture/screenshotcapture.h"

#include "storage/sourcerepository.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quorlin::platform {
class GlobalShortcuts;
}

namespace quorlin::capture {

class PermissionsModel;

// The entry point behind the capture shortcuts. A key press anywhere becomes one of two roads:
// the screenshot road (pick a region, then the screenshot popup) and the quick-memory road
// (read the selected text, then the quick-note popup with it as a quote); a third shortcut
// brings the main window forward. It owns no window and no storage: it checks that no
// unfinished popup is open, asks the permissions model, runs the capture and hands the result
// to the popups with the source repository and the processing queue as it is at that moment.
//
// GUI thread only. The program makes one at launch, calls start() once and keeps it; the
// handlers it registers do nothing once it is gone.
class CaptureCoordinator : public QObject {
    Q_OBJECT

public:
    // Reads the selection: done(text or none) on context's thread, never after context is gone.
    using SelectionReader = std::function<void(
        QObject *context, std::function<void(std::optional<CapturedText>)> done)>;

    static const QString busyToast;  // "쓰던 것이 있어요 — 저장하거나 닫은 뒤 다시 눌러 주세요"
    static const QString pickerHint; // "끌어서 캡처할 영역을 고르세요"
    static constexpr std::chrono::milliseconds busyToastDuration{2400};

    // Every reference must outlive the coordinator. readSelection defaults to
    // SelectedTextReader::read.
    CaptureCoordinator(storage::SourceRepository repository, CapturePopups &popups,
                       platform::GlobalShortcuts &shortcuts, PermissionsModel &permissions,
                       const ScreenshotCapture &screenshots, SelectionReader readSelection = {},
                       QObject *parent = nullptr);

    // Registers, in this order: rememberContext → handleScreenshot, quickMemory →
    // handleQuickMemory(true), AppCommands::triggerQuickMemory → handleQuickMemory(false),
    // openMemory → handleOpenMemory. Call once.
    void start();

    // The queue is absent until the start-up bootstrap has made it; set once.
    void setProcessingQueue(processing::ProcessingQueue *queue) { m_processingQueue = queue; }

    // Each logs its line and continues on a later turn of the event loop.
    void handleScreenshot();
    void handleQuickMemory(bool readSelection);
    // Asks for AppCommands::openMemoryWindow: the main window shown (also when hidden or
    // minimized), raised and activated.
    static void handleOpenMemory();

private:
    // True (after bringing the open popup front and showing the busy toast) when a popup holds
    // unfinished work.
    bool refuseWhenBusy();
    void runScreenshotRoad();
    void runQuickMemoryRoad(bool readSelection);
    void openQuickNote(const std::optional<CapturedText> &quote);

    storage::SourceRepository m_repository;
    CapturePopups &m_popups;
    platform::GlobalShortcuts &m_shortcuts;
    PermissionsModel &m_permissions;
    const ScreenshotCapture &m_screenshots;
    SelectionReader m_readSelection;
    processing::ProcessingQueue *m_processingQueue = nullptr;
};

} // namespace quorlin::capture
