#pragma once

#include "capture/capturepopups.h"
#include "capture/dialogescaperelay.h"
#include "ui/capture/capturepopupwindow.h"
#include "platform/delayedcalls.h"
#include "services/usagestats.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QScreen;

namespace quorlin::app {
class MemoSaves;
}
namespace quorlin::capture {
class ComposerDrafts;
class ScreenshotCapture;
}

namespace quorlin::ui::captureui {



// The one owner of the capture popups (the screenshot popup, the quick note) and the capture
// toasts. At most one popup is open: a new one closes the old at once. A popup opens at the size
// it had when that kind last closed, centred on the screen under the pointer near its top, and
// is activated (X11 gives a window that is not active no keys). Closing a popup removes the
// quick note's draft. Toasts never stack, never take focus or clicks, and stand 26 px above the
// bottom of the available area; "captureSaved" shows its message as one.
//
// The popup window closes only through close(); a close by the window manager is one Escape
// press, and a popup window that leaves the screen any other way clears the state too, so
// isBusy() never outlives its window. A quit closes the popup as its first step, asking nothing:
// what it holds goes to the program's store (Setup::saves) and the quit goes on.
//
// GUI thread only (asserted). References in Setup must outlive the controller.
class CapturePopupController : public QObject, public quorlin::capture::CapturePopups {
    Q_OBJECT

public:
    struct Setup {
        const quorlin::capture::ScreenshotCapture *screenshots = nullptr; // discards; null: none
        quorlin::capture::ComposerDrafts *drafts = nullptr;   // null: ComposerDrafts::shared()
        services::UsageRecorder recordUsage;                  // empty: nothing counted
        platform::DelayedCalls *delayedCalls = nullptr;       // the toast timer; null: system()
        // The program's store of typed texts, which takes a quick note whose save a lock or a
        // full disk keeps out once its popup closes, and what a popup holds at the quit; null:
        // such a note is tried again only while its popup is open, and a quit drops it.
        app::MemoSaves *saves = nullptr;
    };

    // One kind of popup: its remembered-size key, sizes and distance from the screen's top.
    struct PopupKind {
        QString sizeKey;
        QSize defaultSize;
        QSize minimum;
        int topInset = 0;
    };
    static PopupKind screenshotKind();
    static PopupKind quickNoteKind(bool withQuote);
    static constexpr int toastBottomGap = 26;
    static constexpr std::chrono::milliseconds savedToastDuration{2400};
    static inline const QString savedFallback = QStringLiteral("저장했어요");

    explicit CapturePopupController(Setup setup, QObject *parent = nullptr);
    ~CapturePopupController() override;

    // The stored size under key when it is a list of exactly two finite numbers above 0, else
    // fallback.
    static QSize savedSize(const QString &key, QSize fallback);
    // The top-left of a window of size on a screen whose available area is available: centred,
    // inset below the top, never below the bottom.
    static QPoint popupOrigin(const QRect &available, QSize size, int topInset);
    // The screen under the pointer, else the primary one; null when there is none.
    static QScreen *pointerScreen();

    bool isBusy() const override;
    void bringFront() override;
    void showScreenshot(const quorlin::capture::CapturedScreenshot &screenshot,
                        const storage::SourceRepository &repository,
                        processing::ProcessingQueue *queue) override;
    void showQuickNote(const std::optional<quorlin::capture::CapturedText> &quote,
                       const storage::SourceRepository &repository,
                       processing::ProcessingQueue *queue) override;
    void showToast(const QString &text, ToastLevel level,
                   std::optional<std::chrono::milliseconds> duration) override;
    void hideToast() override;

    // Closes the open popup (its size remembered, the quick note's draft removed); deferred
    // closes the window on a later turn of the event loop (a popup closing itself from its own
    // signal). The state is cleared at once either way.
    void close(bool deferred);
    // The quit's step: the open popup hands what it holds to the store (the quick note's text or
    // quote and its files, the screenshot with its note) and closes at once, asking nothing.
    void closeForQuit();

    // The open popup window and its relay; null when none.
    CapturePopupWindow *popup() const { return m_popup; }
    quorlin::capture::DialogEscapeRelay *escapeRelay() const { return m_escape; }
    // The toast window on screen; null when none.
    QWidget *toast() const { return m_toast; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openPopup(QWidget *content, const PopupKind &kind, QSize size);
    void saveSize();
    void popupGone(CapturePopupWindow *window);
    void otherWindowClosing(QWidget *closing);
    void clearState();
    void raiseToast();

    Setup m_setup;
    QPointer<CapturePopupWindow> m_popup;
    QPointer<quorlin::capture::DialogEscapeRelay> m_escape;
    QPointer<QWidget> m_toast;
    std::shared_ptr<platform::DelayedCalls::Call> m_toastDismissal;
    QString m_sizeKey;
    std::optional<QString> m_draftId;
    bool m_showingScreenshot = false;
    bool m_shieldingToast = false;
};

} // namespace quorlin::ui::captureui
