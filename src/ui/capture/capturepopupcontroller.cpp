/*
 * Shows at most one capture popup, a screenshot or a quick memo, and at most one toast, each in a
 * top-level window of its own. Both show methods close the previous popup, fill a setup for the
 * view and hand it to openPopup(); close() saves the size, drops the draft and resets the shared
 * fields before the window goes. Those fields describe the open popup together, so they are set
 * only after the previous close. An application-wide event filter watches other windows, to lift a
 * shielding toast or to press Escape for the popup.
 */
#include "ui/capture/capturepopupcontroller.h"

#include "capture/composerdrafts.h"
#include "capture/dialogescaperelay.h"
#include "capture/fileimporter.h"
#include "capture/screenshotcapture.h"
#include "platform/log.h"
#include "platform/quitsteps.h"
#include "platform/settings.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "ui/capture/capturepopupwindow.h"
#include "ui/capture/memocomposerview.h"
#include "ui/capture/screenshotpopupview.h"
#include "ui/design/containers/quorlintoast.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QWindow>

#include <cmath>

namespace quorlin::ui::captureui {

namespace {

using quorlin::capture::ComposerDrafts;
using quorlin::capture::DialogEscapeRelay;

// The toast's window: it only shows, never takes focus or clicks.
QWidget *makeToastWindow(const QString &text, bool shielding)
{
    Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                            | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    // Above the region picker, which bypasses the window manager too.
    if (shielding)
        flags |= Qt::BypassWindowManagerHint;
    // Without a parent the window is freed by hideToast() or the controller's destructor.
    auto *window = new QWidget(nullptr, flags);
    window->setObjectName(QStringLiteral("captureToast"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *toast = new design::QuorlinToast(text, true, design::QuorlinToast::Kind::success, window);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toast);
    // Fixed before the window is shown, because showToast() places it by its width and height.
    window->setFixedSize(toast->sizeHint());
    return window;
}

} // namespace

CapturePopupController::PopupKind CapturePopupController::screenshotKind()
{
    return {QStringLiteral("dialogSize.screenshot"), {580, 520}, {520, 400}, 96};
}

CapturePopupController::PopupKind CapturePopupController::quickNoteKind(bool withQuote)
{
    // A quote makes the default 60 taller, 520 instead of 460. Both variants share one settings
    // key, so a saved size replaces either default.
    return {QStringLiteral("dialogSize.quickNote"), {640, withQuote ? 520 : 460}, {560, 440}, 110};
}

CapturePopupController::CapturePopupController(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    // Each saved capture's toast replaces the one before: the last of a delivery shows.
    connect(&platform::StoredChanges::instance(), &platform::StoredChanges::capturesSaved, this,
            [this](const QStringList &messages) {
                const QString &message = messages.last();
                showToast(message.isEmpty() ? savedFallback : message, ToastLevel::floating, savedToastDuration);
            });
    // Window closes (the last ordinary window) and new top-level windows (above which a
    // shielding toast stays) are seen here.
    qApp->installEventFilter(this);
    platform::QuitSteps::add(platform::QuitSteps::Step::closePopups, this, [this] { closeForQuit(); });
}

CapturePopupController::~CapturePopupController()
{
    qApp->removeEventFilter(this);
    if (m_popup) {
        // Its going is no news to a controller that is going too.
        m_popup->disconnect(this);
        delete m_popup.data();
    }
    if (m_toast)
        delete m_toast.data();
}

// Reads what saveSize() wrote: a list of two numbers, width then height. A missing value, another
// type, another length, or a side that is not finite and positive gives the fallback. Sides are
// rounded, so [640.4, 459.5] becomes 640 x 460; 0.3 passes the check and rounds to 0, which
// openPopup() lifts to the minimum.
QSize CapturePopupController::savedSize(const QString &key, QSize fallback)
{
    const QVariant stored = platform::Settings::value(key);
    if (stored.typeId() != QMetaType::QVariantList)
        return fallback;
    const QVariantList pair = stored.toList();
    if (pair.size() != 2)
        return fallback;
    double sides[2];
    for (int i = 0; i < 2; ++i) {
        const int type = pair[i].typeId();
        // Numbers only: a text that happens to read as one is still malformed.
        if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong
            && type != QMetaType::Float && type != QMetaType::UInt && type != QMetaType::ULongLong)
            return fallback;
        sides[i] = pair[i].toDouble();
        if (!std::isfinite(sides[i]) || sides[i] <= 0)
            return fallback;
    }
    return QSize(int(std::lround(sides[0])), int(std::lround(sides[1])));
}

// Centres the popup horizontally and puts it topInset below the top, moving it up when it would
// pass the bottom edge. QRect's right and bottom lie one pixel inside, hence the + 1. On a 1920 x
// 1080 area at 0,0 a 580 x 520 popup with inset 96 gets x = 959 + 1 - 290 = 670 and y = min(96,
// 560) = 96. On an area only 500 high y would be -20; the last max keeps the top edge visible at
// 0.
QPoint CapturePopupController::popupOrigin(const QRect &available, QSize size, int topInset)
{
    const int x = available.center().x() + 1 - size.width() / 2;
    const int y = std::min(available.top() + topInset, available.bottom() + 1 - size.height());
    return {x, std::max(y, available.top())};
}

QScreen *CapturePopupController::pointerScreen()
{
    // No screen is found when the pointer lies in a gap between screens. The primary screen can be
    // null too, so callers check the result.
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

bool CapturePopupController::isBusy() const
{
    if (!m_popup)
        return false;
    // A screenshot popup is busy for as long as it is open; a quick memo only once its draft has
    // content, so an empty one may be replaced.
    if (m_showingScreenshot)
        return true;
    const ComposerDrafts &drafts = m_setup.drafts ? *m_setup.drafts : ComposerDrafts::shared();
    return m_draftId && drafts.hasContent(*m_draftId);
}

void CapturePopupController::bringFront()
{
    if (!m_popup)
        return;
    m_popup->show();
    m_popup->raise();
    m_popup->activateWindow();
}

void CapturePopupController::showScreenshot(const quorlin::capture::CapturedScreenshot &screenshot,
                                            const storage::SourceRepository &repository,
                                            processing::ProcessingQueue *queue)
{
    Q_ASSERT(isGuiThread());
    // Must come before the fields below are set, since close() ends in clearState(), which would
    // wipe them. It closes at once, so the old window is not left waiting beside the new one.
    close(false);
    m_showingScreenshot = true;
    m_escape = new DialogEscapeRelay(this);
    const QPointer<CapturePopupController> self(this);
    ScreenshotPopupView::Setup view;
    view.model.screenshot = screenshot;
    view.model.filePath = repository.locations().resolve(screenshot.savedPath);
    view.model.wakeQueue = quorlin::capture::wakeQueueOf(queue);
    view.model.recordUsage = m_setup.recordUsage;
    view.model.escape = m_escape;
    // The lambda keeps the plain pointer, so the ScreenshotCapture must outlive the view. Without
    // one, discardFile stays unset.
    if (const quorlin::capture::ScreenshotCapture *screenshots = m_setup.screenshots)
        view.model.discardFile = [screenshots](const quorlin::capture::CapturedScreenshot &shot) {
            screenshots->discard(shot);
        };
    // The view calls this from its own code, so the close is deferred until that code has
    // returned. The guarded pointer covers a call that comes after the controller is gone.
    view.model.dismiss = [self] {
        if (self)
            self->close(true);
    };
    view.model.saves = m_setup.saves;
    const PopupKind kind = screenshotKind();
    openPopup(new ScreenshotPopupView(repository, std::move(view)), kind,
              savedSize(kind.sizeKey, kind.defaultSize));
}

void CapturePopupController::showQuickNote(const std::optional<quorlin::capture::CapturedText> &quote,
                                           const storage::SourceRepository &repository,
                                           processing::ProcessingQueue *queue)
{
    Q_ASSERT(isGuiThread());
    close(false);
    m_escape = new DialogEscapeRelay(this);
    // A new id for each popup ties the draft to this one alone; isBusy() looks it up and close()
    // removes it.
    m_draftId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QPointer<CapturePopupController> self(this);
    MemoComposerModel::Setup setup;
    setup.chrome = ComposerChrome::popup;
    setup.draftId = *m_draftId;
    setup.quote = quote;
    setup.wakeQueue = quorlin::capture::wakeQueueOf(queue);
    setup.recordUsage = m_setup.recordUsage;
    setup.escape = m_escape;
    setup.drafts = m_setup.drafts;
    setup.delayedCalls = m_setup.delayedCalls;
    setup.saves = m_setup.saves;
    setup.onSaved = [](const std::optional<storage::Source> &) {};
    setup.dismiss = [self] {
        if (self)
            self->close(true);
    };
    const PopupKind kind = quickNoteKind(quote.has_value());
    openPopup(new MemoComposerView(repository, std::move(setup)), kind,
              savedSize(kind.sizeKey, kind.defaultSize));
}

void CapturePopupController::openPopup(QWidget *content, const PopupKind &kind, QSize size)
{
    auto *window = new CapturePopupWindow(content, m_escape, kind.minimum);
    m_sizeKey = kind.sizeKey;
    // The minimum applies to each side separately: a saved 500 x 600 with the minimum 520 x 400
    // opens at 520 x 600. The resize comes before the move because popupOrigin() needs the final
    // size.
    window->resize(size.expandedTo(kind.minimum));
    if (QScreen *screen = pointerScreen()) {
        window->setScreen(screen);
        window->move(popupOrigin(screen->availableGeometry(), window->size(), kind.topInset));
    }
    connect(window, &CapturePopupWindow::gone, this, [this, window] { popupGone(window); });
    // Closing can be reported by both signals. popupGone() copes with the second one, and only
    // compares the pointer, which must not be dereferenced once destroyed is emitted.
    connect(window, &QObject::destroyed, this, [this, window] { popupGone(window); });
    m_popup = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void CapturePopupController::saveSize()
{
    if (!m_popup || m_sizeKey.isEmpty())
        return;
    const QSize size = m_popup->size();
    platform::Settings::setValue(m_sizeKey, QVariantList{double(size.width()), double(size.height())});
}

void CapturePopupController::close(bool deferred)
{
    Q_ASSERT(isGuiThread());
    // The size has to be read first, while m_popup is still set.
    saveSize();
    if (m_draftId) {
        ComposerDrafts &drafts = m_setup.drafts ? *m_setup.drafts : ComposerDrafts::shared();
        drafts.removeDraft(*m_draftId);
    }
    // Copied because clearState() nulls m_popup. Clearing before the window closes means that
    // isBusy() is already false and that anything triggered by the closing finds no popup here.
    const QPointer<CapturePopupWindow> window = m_popup;
    clearState();
    if (!window)
        return;
    // The window stops reporting: its going is this close.
    window->disconnect(this);
    // The window is the timer's context, so nothing runs if it is destroyed before the next turn
    // of the event loop.
    if (deferred)
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->closeNow();
        });
    else
        window->closeNow();
}

void CapturePopupController::closeForQuit()
{
    Q_ASSERT(isGuiThread());
    if (!m_popup)
        return;
    // What the popup holds goes to the store first: closing removes the quick memo's draft.
    QWidget *content = m_popup->content();
    if (auto *composer = qobject_cast<MemoComposerView *>(content))
        composer->model().handOverAtQuit();
    else if (auto *screenshot = qobject_cast<ScreenshotPopupView *>(content))
        screenshot->model().handOverAtQuit();
    // Not deferred, as a quitting application may not return to the event loop.
    close(false);
}

void CapturePopupController::clearState()
{
    m_popup = nullptr;
    m_showingScreenshot = false;
    m_sizeKey.clear();
    m_draftId.reset();
    // Deleted later, because the close may have been reached through a call on the relay itself.
    if (m_escape)
        m_escape->deleteLater();
    m_escape = nullptr;
}

void CapturePopupController::popupGone(CapturePopupWindow *window)
{
    // A popup window that left the screen without close() (hidden or destroyed by someone
    // else) must not keep the controller busy: the next capture would be refused forever.
    if (m_popup.data() != window && m_popup)
        return;
    // All three are empty once close() has run, so a repeated signal ends here.
    if (!m_sizeKey.isEmpty() || m_draftId || m_showingScreenshot)
        close(true);
}

void CapturePopupController::showToast(const QString &text, ToastLevel level,
                                       std::optional<std::chrono::milliseconds> duration)
{
    Q_ASSERT(isGuiThread());
    // Also cancels the earlier toast's timer, which would otherwise hide the new one too soon.
    hideToast();
    m_shieldingToast = level == ToastLevel::shielding;
    QWidget *window = makeToastWindow(text, m_shieldingToast);
    if (QScreen *screen = pointerScreen()) {
        const QRect available = screen->availableGeometry();
        window->setScreen(screen);
        window->move(available.center().x() + 1 - window->width() / 2,
                     available.bottom() + 1 - toastBottomGap - window->height());
    }
    m_toast = window;
    window->show();
    window->raise();
    // Without a duration the toast stays until hideToast() or the next toast.
    if (duration) {
        platform::DelayedCalls &calls =
            m_setup.delayedCalls ? *m_setup.delayedCalls : platform::DelayedCalls::system();
        m_toastDismissal = calls.callLater(*duration, this, [this] { hideToast(); });
    }
}

void CapturePopupController::hideToast()
{
    if (m_toastDismissal)
        m_toastDismissal->cancel();
    m_toastDismissal.reset();
    m_shieldingToast = false;
    if (m_toast) {
        // m_toast is nulled only afterwards, so eventFilter() still recognises the toast's own
        // close event.
        m_toast->close();
        m_toast->deleteLater();
    }
    m_toast = nullptr;
}

void CapturePopupController::raiseToast()
{
    // Checked again here because the call comes one event loop turn late, when the toast may be
    // gone or replaced by a floating one.
    if (m_toast && m_shieldingToast)
        m_toast->raise();
}

bool CapturePopupController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget != m_popup && widget != m_toast)
            otherWindowClosing(widget);
    } else if (event->type() == QEvent::Show && m_shieldingToast && watched->isWindowType()) {
        // The region picker comes up after the hint: lift the hint above it again once the
        // picker is mapped.
        auto *window = static_cast<QWindow *>(watched);
        if (!m_toast || window != m_toast->windowHandle())
            QTimer::singleShot(0, this, [this] { raiseToast(); });
    }
    return QObject::eventFilter(watched, event);
}

void CapturePopupController::otherWindowClosing(QWidget *closing)
{
    // Only an ordinary window counts: a closing tooltip, menu or the popup's own confirmation
    // must not press Escape (the confirmation would come back at once).
    if (!m_popup || !m_escape || closing->windowType() != Qt::Window || !closing->isVisible())
        return;
    // The closing window is still visible at this point, so it has to be skipped by pointer. The
    // popup and the toast do not count as places to go back to either.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == closing || window == m_popup || window == m_toast || !window->isVisible())
            continue;
        // An ordinary window (not a tool, tooltip, popup or splash) can still be the user's
        // place to go back to.
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            return;
    }
    // Goes through the relay instead of close(), so the popup treats it like an Escape key press
    // and can still ask its question.
    m_escape->press();
}

} // namespace quorlin::ui::captureui
