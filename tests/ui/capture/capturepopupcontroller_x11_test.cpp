// The popup controller against a real X server: window flags, activation, placement, the
// remembered sizes, the toasts and their stacking, and a popup closed behind the controller's
// back.
#include "ui/capture/capturefixture_ui.h"

#include "capture/dialogescaperelay.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "ui/capture/capturepopupwindow.h"
#include "ui/capture/memocomposerview.h"
#include "ui/capture/screenshotpopupview.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/editors/dropignoringtextview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <limits>

namespace quorlin::ui::captureui {
namespace {

using quorlin::test::CapturePopupsFixture;

// The helpers look up the popup or toast afresh on each call, so none of them holds on to a widget
// that the controller has since replaced.
class CapturePopupControllerX11Test : public CapturePopupsFixture {
protected:
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    MemoComposerView *composer() const
    {
        // Null without a popup, and also when the popup holds other content such as the screenshot
        // view, because qobject_cast returns null on a type mismatch.
        return controller->popup() ? qobject_cast<MemoComposerView *>(controller->popup()->content())
                                   : nullptr;
    }
    void typeIntoComposer(const QString &text)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded and the calling test
        // runs on.
        ASSERT_NE(composer(), nullptr);
        composer()->editor()->setPlainText(text);
    }
    design::QuorlinToast *toastView() const
    {
        return controller->toast() ? controller->toast()->findChild<design::QuorlinToast *>() : nullptr;
    }
};

TEST_F(CapturePopupControllerX11Test, PopupsOpenActiveAtTheirSizeNearTheTopOfTheScreen)
{
    struct Case {
        const char *name;
        std::function<void()> open;
        QSize size;
        int inset;
    };
    const Case cases[] = {
        {"screenshot", [&] { controller->showScreenshot(screenshot(), *m_repository, nullptr); },
         {580, 520}, 96},
        {"quick note with quote", [&] { controller->showQuickNote(quote(), *m_repository, nullptr); },
         {640, 520}, 110},
        {"quick note", [&] { controller->showQuickNote(std::nullopt, *m_repository, nullptr); },
         {640, 460}, 110},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the previous popup remembers its size; these cases start with none.
        controller->close(false);
        platform::Settings::remove(CapturePopupController::screenshotKind().sizeKey);
        platform::Settings::remove(CapturePopupController::quickNoteKind(false).sizeKey);
        c.open();
        CapturePopupWindow *window = controller->popup();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->size(), c.size);
        // QRect::center() rounds down for an even width, hence the + 1. On an area 1280 pixels
        // wide from x = 0 the centre is 639, so a 580-pixel popup starts at 640 - 290 = 350.
        EXPECT_EQ(window->pos(), QPoint(available().center().x() + 1 - c.size.width() / 2,
                                        available().top() + c.inset));
        const Qt::WindowFlags flags = window->windowFlags();
        // Qt::Tool shares its bits with other window types, so the type is compared as a whole and
        // not tested like the flags below.
        EXPECT_EQ(window->windowType(), Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // X11 sends keys only to the active window: typing must work at once.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(qobject_cast<editors::DropIgnoringTextView *>(focused)) << "the note takes the keys";
        // The keys go to whichever widget has the focus, so the popup itself must have put it in
        // the note.
        QTest::keyClicks(focused, QStringLiteral("ab"));
        EXPECT_EQ(qobject_cast<editors::DropIgnoringTextView *>(focused)->toPlainText(), QStringLiteral("ab"));
    }
}

// Checks the reading of a stored size on its own first, then the round trip through a popup that
// is resized, closed and opened again.
TEST_F(CapturePopupControllerX11Test, AMalformedSavedSizeFallsBackAndAClosingSizeIsReused)
{
    const QString key = CapturePopupController::screenshotKind().sizeKey;
    const QSize fallback(580, 520);
    struct Case {
        const char *name;
        QVariant stored;
        QSize expected;
    };
    // Only a list of exactly two finite, positive numbers counts as a size. The texts "600" and
    // "500" are refused although QVariant could convert them.
    const Case cases[] = {
        {"none", QVariant(), fallback},
        {"zero width", QVariantList{0, 500}, fallback},
        {"three numbers", QVariantList{600, 500, 1}, fallback},
        {"texts", QVariantList{QStringLiteral("600"), QStringLiteral("500")}, fallback},
        {"a text", QStringLiteral("600,500"), fallback},
        {"not finite", QVariantList{std::numeric_limits<double>::infinity(), 500.0}, fallback},
        {"negative", QVariantList{-600.0, 500.0}, fallback},
        {"two numbers", QVariantList{700.0, 560.0}, QSize(700, 560)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant stands for "nothing stored", so the key is removed and no value from
        // an earlier case or test can answer for it.
        if (c.stored.isValid())
            platform::Settings::setValue(key, c.stored);
        else
            platform::Settings::remove(key);
        EXPECT_EQ(CapturePopupController::savedSize(key, fallback), c.expected);
    }

    // The last case leaves 700 x 560 under the key; the explicit resizes below keep the checks
    // independent of the size the popup opens with.
    controller->showScreenshot(screenshot(), *m_repository, nullptr);
    CapturePopupWindow *window = controller->popup();
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(520, 400)) << "never below the minimum";
    // Above the minimum in both directions and different from the fallback and from 700 x 560, so
    // the final check passes only if closing stored this very size.
    window->resize(610, 470);
    controller->close(false);
    EXPECT_EQ(platform::Settings::value(key).toList(), (QVariantList{610.0, 470.0}));
    controller->showScreenshot(screenshot(), *m_repository, nullptr);
    EXPECT_EQ(controller->popup()->size(), QSize(610, 470));
}

// A popup closed by the window manager (Alt+F4, a close button) used to leave the controller
// holding it: isBusy() stayed true and every later capture was refused with the busy toast.
TEST_F(CapturePopupControllerX11Test, AWindowManagerCloseCountsAsEscapeAndNeverLeavesThePopupBusy)
{
    // An empty quick note closes at once on Escape, so the window manager's close ends it.
    controller->showQuickNote(std::nullopt, *m_repository, nullptr);
    // A QPointer turns null when the window is destroyed, so it can be asked about a popup that
    // may already be gone.
    QPointer<CapturePopupWindow> window = controller->popup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Closes the QWindow under the widget, which bypasses the controller's own close() as a window
    // manager's request does.
    window->windowHandle()->close();
    EXPECT_EQ(controller->popup(), nullptr);
    EXPECT_FALSE(controller->isBusy());

    // With text it asks first; the popup stays, with its confirmation.
    controller->showQuickNote(std::nullopt, *m_repository, nullptr);
    typeIntoComposer(QStringLiteral("쓰던 메모"));
    EXPECT_TRUE(controller->isBusy());
    window = controller->popup();
    window->windowHandle()->close();
    EXPECT_EQ(controller->escapeRelay()->pressCount(), 1);
    // The same window must still be there, not a new one with the text copied over.
    EXPECT_EQ(controller->popup(), window.data());
    EXPECT_NE(composer()->discardConfirmation(), nullptr);

    // A window that leaves the screen any other way takes the state with it.
    const QString draftKey = composer()->model().draftId();
    // The key was read beforehand because composer() returns null once the popup is gone. Hiding
    // skips the question, so the draft goes without an answer to it.
    window->hide();
    EXPECT_EQ(controller->popup(), nullptr);
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(drafts.hasContent(draftKey));

    // The next capture opens.
    controller->showScreenshot(screenshot(), *m_repository, nullptr);
    ASSERT_NE(controller->popup(), nullptr);
    EXPECT_TRUE(controller->isBusy());
    // The hidden popup is destroyed only once events run, so its end is waited for and not checked
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
}

TEST_F(CapturePopupControllerX11Test, ANewPopupReplacesTheOldOneAndRemovesItsDraft)
{
    controller->showQuickNote(quote(), *m_repository, nullptr);
    typeIntoComposer(QStringLiteral("덧붙인 메모"));
    // Read while the note is still open: afterwards the popup holds a screenshot view and
    // composer() returns null.
    const QString draftKey = composer()->model().draftId();
    // Without this the later check that the draft is gone would also pass if it had never been
    // stored.
    ASSERT_TRUE(drafts.hasContent(draftKey));
    QPointer<CapturePopupWindow> old = controller->popup();

    controller->showScreenshot(screenshot(), *m_repository, nullptr);
    EXPECT_FALSE(drafts.hasContent(draftKey));
    EXPECT_NE(controller->popup(), old.data());
    EXPECT_TRUE(qobject_cast<ScreenshotPopupView *>(controller->popup()->content()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !old; }));
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    // Looks through every top-level widget and not just the controller's pointer, so an old popup
    // left visible on the screen would be counted too.
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget *w) { return qobject_cast<CapturePopupWindow *>(w) && w->isVisible(); }),
              1);
}

// Two ordinary windows are open beside the popup. Closing the first leaves the press count at 0,
// closing the second raises it to 1, and nothing after that may raise it again.
TEST_F(CapturePopupControllerX11Test, ClosingTheLastOrdinaryWindowPressesEscapeOnce)
{
    QWidget main;
    main.setObjectName(QStringLiteral("mainWindow"));
    QWidget other;
    main.show();
    other.show();
    controller->showQuickNote(std::nullopt, *m_repository, nullptr);
    typeIntoComposer(QStringLiteral("쓰던 메모"));

    other.close();
    EXPECT_EQ(controller->escapeRelay()->pressCount(), 0) << "another ordinary window is left";
    main.close();
    EXPECT_EQ(controller->escapeRelay()->pressCount(), 1);
    ASSERT_NE(composer()->discardConfirmation(), nullptr);

    // Closing the confirmation (계속 쓰기) with no ordinary window left is no further press.
    composer()->discardConfirmation()->reject();
    // A tooltip is a top-level window too, but no ordinary one: closing it while no ordinary
    // window is left must not count as another press.
    QWidget tip(nullptr, Qt::ToolTip);
    tip.show();
    tip.close();
    EXPECT_EQ(controller->escapeRelay()->pressCount(), 1);
    EXPECT_FALSE(composer()->model().showsDiscardConfirm());
    EXPECT_NE(controller->popup(), nullptr);
}

TEST_F(CapturePopupControllerX11Test, ToastsReplaceEachOtherAndNeverTakeFocusOrClicks)
{
    platform::EventBus::instance().post(events::captureSaved);
    // The posted event has to be handled before there is a toast to look at.
    ASSERT_TRUE(quorlin::test::drainPostedEvents());
    ASSERT_NE(toastView(), nullptr);
    // The event carried no message, so the toast shows its default text.
    EXPECT_EQ(toastView()->message(), QStringLiteral("저장했어요"));
    QPointer<QWidget> first = controller->toast();

    platform::EventBus::instance().post(events::captureSaved,
                                        {{events::keys::message, QStringLiteral("저장했어요 · 스크린샷")}});
    // Both events are posted before the queue is drained, so the check sees the toast of the
    // second. Its message is the number 42, which gives the default text and not "42".
    platform::EventBus::instance().post(events::captureSaved, {{events::keys::message, 42}});
    ASSERT_TRUE(quorlin::test::drainPostedEvents());
    EXPECT_EQ(toastView()->message(), QStringLiteral("저장했어요")) << "a message that is no text";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }));

    QWidget *toast = controller->toast();
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(toast->isActiveWindow());
    // QRect::bottom() is the last row inside the rectangle, so both sides add 1 to get the edge.
    // With an area ending at row 799 the toast's edge lies at 800 - 26 = 774.
    EXPECT_EQ(toast->geometry().bottom() + 1, available().bottom() + 1 - 26);
    EXPECT_EQ(toast->geometry().center().x(), available().center().x());

    // The clock is moved by hand, so 2399 ms and then 1 ms pin the limit at exactly 2400 ms
    // without any real waiting.
    delayedCalls.advance(std::chrono::milliseconds(2399));
    EXPECT_NE(controller->toast(), nullptr);
    delayedCalls.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(controller->toast(), nullptr) << "gone after 2.4 s";

    // A persistent toast stays until it is hidden or replaced.
    controller->showToast(QStringLiteral("끌어서 캡처할 영역을 고르세요"),
                          quorlin::capture::CapturePopups::ToastLevel::shielding, std::nullopt);
    // No duration was given (std::nullopt), so even five minutes, far beyond the 2.4 s above, must
    // not end this toast.
    delayedCalls.advance(std::chrono::minutes(5));
    ASSERT_NE(toastView(), nullptr);
    EXPECT_EQ(toastView()->message(), QStringLiteral("끌어서 캡처할 영역을 고르세요"));
    controller->hideToast();
    EXPECT_EQ(controller->toast(), nullptr);
}

// The picker's overlay comes up after the hint and covers the whole screen: the hint must be
// lifted above it, or the user never reads it.
TEST_F(CapturePopupControllerX11Test, TheShieldingHintStaysAboveTheRegionPicker)
{
    controller->showToast(QStringLiteral("끌어서 캡처할 영역을 고르세요"),
                          quorlin::capture::CapturePopups::ToastLevel::shielding, std::nullopt);
    QWidget *toast = controller->toast();
    // The hint has to be on the screen before the overlay is shown; otherwise it could end up on
    // top merely by coming later.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast));

    // Bypassing the window manager leaves the stacking to the X server, which puts a newly shown
    // window above the others, so the hint has to be raised again to be seen.
    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                 | Qt::BypassWindowManagerHint);
    overlay.setGeometry(QGuiApplication::primaryScreen()->geometry());
    overlay.setStyleSheet(QStringLiteral("background: rgb(255, 0, 255)"));
    overlay.setAutoFillBackground(true);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));

    const QPoint probe = toast->geometry().center();
    // Grabs window 0, the whole screen, so the pixel shows what is really on top there and not
    // what a widget would paint by itself. Events are processed first to let a pending raise or
    // repaint happen.
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return shot.pixelColor(probe);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() != QColor(255, 0, 255); }));
    // The overlay itself is drawn: the probe only differs because the hint lies above it.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The corner lies far from the hint at the bottom centre. An overlay that was never painted
    // would let the probe above pass for the wrong reason.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 255));
}

} // namespace
} // namespace quorlin::ui::captureui
