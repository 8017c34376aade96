/*
 * Turns shortcut presses into capture popups. The screenshot and quick-memory handlers only log
 * and queue their road, so the work starts from the event loop after the shortcut callback has
 * returned. Each road turns away at once when a popup is busy, and checks again when its capture
 * or read calls back, just before showing its own popup. The queue pointer is read only at that
 * last moment, so setProcessingQueue() may be called after start().
 */
#include "capture/capturecoordinator.h"

#include "capture/permissionsmodel.h"
#include "capture/selectedtextreader.h"

#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/globalshortcuts.h"
#include "platform/log.h"
#include "platform/threading.h"

#include <QPointer>

namespace quorlin::capture {

const QString CaptureCoordinator::busyToast =
    QStringLiteral("쓰던 것이 있어요 — 저장하거나 닫은 뒤 다시 눌러 주세요");
const QString CaptureCoordinator::pickerHint = QStringLiteral("끌어서 캡처할 영역을 고르세요");

// An empty readSelection is replaced here, so the quick-memory road can call m_readSelection
// without testing it.
CaptureCoordinator::CaptureCoordinator(storage::SourceRepository repository,
                                       CapturePopups &popups, platform::GlobalShortcuts &shortcuts,
                                       PermissionsModel &permissions,
                                       const ScreenshotCapture &screenshots,
                                       SelectionReader readSelection, QObject *parent)
    : QObject(parent),
      m_repository(std::move(repository)),
      m_popups(popups),
      m_shortcuts(shortcuts),
      m_permissions(permissions),
      m_screenshots(screenshots),
      m_readSelection(readSelection ? std::move(readSelection)
                                    : SelectionReader(&SelectedTextReader::read))
{
}

void CaptureCoordinator::start()
{
    Q_ASSERT(isGuiThread());
    namespace shortcuts = platform::shortcuts;
    // The shortcut handlers are registered without a context object, so they test a QPointer
    // instead. The connect() below needs no such test because Qt drops the connection with its
    // receiver, and handleOpenMemory() is static and touches no member.
    const QPointer<CaptureCoordinator> weak(this);
    m_shortcuts.onKeyUp(shortcuts::rememberContext(), [weak] {
        if (weak)
            weak->handleScreenshot();
    });
    m_shortcuts.onKeyUp(shortcuts::quickMemory(), [weak] {
        if (weak)
            weak->handleQuickMemory(true);
    });
    connect(&platform::AppCommands::instance(), &platform::AppCommands::quickMemoryTriggered, this,
            [this] { handleQuickMemory(false); });
    m_shortcuts.onKeyUp(shortcuts::openMemory(), [] { handleOpenMemory(); });
}

void CaptureCoordinator::handleScreenshot()
{
    logInfo(QStringLiteral("handleScreenshot triggered"));
    // With this as the context, Qt discards the queued call if the coordinator is destroyed before
    // the event loop reaches it.
    QMetaObject::invokeMethod(this, &CaptureCoordinator::runScreenshotRoad, Qt::QueuedConnection);
}

void CaptureCoordinator::handleQuickMemory(bool readSelection)
{
    logInfo(QStringLiteral("handleQuickMemory triggered (readSelection: %1)")
                .arg(readSelection ? QStringLiteral("true") : QStringLiteral("false")));
    QMetaObject::invokeMethod(
        this, [this, readSelection] { runQuickMemoryRoad(readSelection); }, Qt::QueuedConnection);
}

bool CaptureCoordinator::refuseWhenBusy()
{
    if (!m_popups.isBusy())
        return false;
    m_popups.bringFront();
    m_popups.showToast(busyToast, CapturePopups::ToastLevel::floating, busyToastDuration);
    return true;
}

void CaptureCoordinator::runScreenshotRoad()
{
    if (refuseWhenBusy())
        return;
    if (!m_permissions.ensureGranted(Permission::screenRecording))
        return;
    // Shown without a duration, so it stays until the callback hides it. The callback does that
    // before its early returns; otherwise a pick that yields no screenshot would leave the hint on
    // the screen.
    m_popups.showToast(pickerHint, CapturePopups::ToastLevel::shielding, std::nullopt);
    m_screenshots.capture(this, [this](std::optional<CapturedScreenshot> screenshot) {
        m_popups.hideToast();
        if (!screenshot)
            return;
        // Another road may have opened a popup while this picker ran; replacing it would lose
        // that screenshot and whatever was typed into it.
        if (refuseWhenBusy()) {
            // The screenshot already has a file at savedPath and no popup will take it over, so it
            // is handed back rather than just going out of scope.
            m_screenshots.discard(*screenshot);
            return;
        }
        m_popups.showScreenshot(*screenshot, m_repository, m_processingQueue);
    });
}

void CaptureCoordinator::runQuickMemoryRoad(bool readSelection)
{
    if (refuseWhenBusy())
        return;
    // The order of the operands matters: without readSelection the permission is never asked for.
    // A refusal does not end this road as it ends the screenshot road; the note then opens without
    // a quote.
    if (readSelection && m_permissions.ensureGranted(Permission::accessibility)) {
        m_readSelection(this, [this](std::optional<CapturedText> quote) { openQuickNote(quote); });
        return;
    }
    openQuickNote(std::nullopt);
}

void CaptureCoordinator::openQuickNote(const std::optional<CapturedText> &quote)
{
    // The same re-check as the screenshot road: a popup may have opened during the read.
    if (refuseWhenBusy())
        return;
    m_popups.showQuickNote(quote, m_repository, m_processingQueue);
}

void CaptureCoordinator::handleOpenMemory()
{
    Q_ASSERT(isGuiThread());
    // The window manager shows the main window as the tray and a second start do: from hidden or
    // minimized, raised and activated.
    platform::AppCommands::instance().openMemoryWindow();
}

} // namespace quorlin::capture
