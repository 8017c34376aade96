/*
 * Drives the overlay region picker with synthetic mouse and key events on an X11 display, then
 * checks what it reports and what it leaves on disk. The fixture opens one pick before each test
 * body, so a test starts with an exposed overlay and an unset result. The callback gives result
 * three states: unset while the choice is open, true once the image is written, false when the
 * choice ended without one. A test that needs the overlay to see later state ends that first pick
 * with Escape and starts another.
 */
#include "capture/regionpicker.h"

#include "support/x11testclient.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QRasterWindow>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using quorlin::capture::OverlayRegionPicker;
using quorlin::test::X11TestClient;

namespace {

class RegionPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("pick.png"));
        picker.pick(path, &context, [this](bool written) { result = written; });
        overlay = picker.overlay();
        // A fatal failure in SetUp keeps the test body from running, so the tests use overlay
        // without checking it again.
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    }

    QTemporaryDir dir;
    QString path;
    QObject context;
    OverlayRegionPicker picker;
    QWindow *overlay = nullptr;
    std::optional<bool> result;
};

} // namespace

TEST_F(RegionPickerTest, DraggingWritesTheRegionInDevicePixels)
{
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1280, 800));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(overlay, QPoint(200, 120));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(260, 170));
    ASSERT_EQ(result, std::optional<bool>(true));
    // The region runs from press to release: 260 - 100 = 160 wide and 170 - 50 = 120 high.
    // Stopping at the last move to (200, 120) would give 100 by 70.
    EXPECT_EQ(QImage(path).size(), QSize(160, 120));
    EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return picker.overlay() == nullptr; }));
}

TEST_F(RegionPickerTest, EscapeCancelsAndAClickAloneChoosesNothing)
{
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    // Press and release at one point leave the choice open, so the callback has not run yet.
    EXPECT_FALSE(result.has_value());
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RegionPickerTest, SpaceSwitchesToTheWindowUnderThePointer)
{
    X11TestClient client;
    const quint32 window = client.createWindow({QRect(300, 200, 240, 180), QStringLiteral("Notes"),
                                                {}, QStringLiteral("Editor"), {}, true});
    const quint32 untitled =
        client.createWindow({QRect(280, 180, 400, 300), {}, {}, QStringLiteral("Dock"), {}, true});
    // The list runs bottom to top, so the untitled window lies above the titled one. Both cover
    // (320, 220); a result of 240 by 180 rather than 400 by 300 shows that the untitled one was
    // passed over.
    client.setClientListStacking({window, untitled});
    // The picker read the window list when it opened; open a new one now that it exists.
    QTest::keyClick(overlay, Qt::Key_Escape);
    // Escape has just stored false here, which would hide a second pick that never reports.
    result.reset();
    picker.pick(path, &context, [this](bool written) { result = written; });
    overlay = picker.overlay();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));

    QTest::keyClick(overlay, Qt::Key_Space);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(320, 220));
    ASSERT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(QImage(path).size(), QSize(240, 180));
}

// However a choice ends without a region, done(false) runs once and the overlay's window is gone:
// a full-screen window left behind would take every click on the desktop.
TEST_F(RegionPickerTest, EscapeFocusLossAndASecondStartEachEndTheChoiceWithItsWindowGone)
{
    QRasterWindow elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::keyClick(overlay, Qt::Key_Escape);

    std::optional<bool> second;
    const struct {
        const char *name;
        std::function<void()> end;
    } cases[] = {
        {"Escape", [&] { QTest::keyClick(picker.overlay(), Qt::Key_Escape); }},
        {"FocusLoss", [&] { elsewhere.requestActivate(); }},
        // The capture shortcut pressed again while the overlay is up ends it and opens none.
        {"SecondStart", [&] { picker.pick(path, &context, [&](bool written) { second = written; }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        result.reset();
        picker.pick(path, &context, [this](bool written) { result = written; });
        // QPointer turns null when the window is destroyed, so waiting for !shown proves more than
        // hiding.
        const QPointer<QWindow> shown = picker.overlay();
        ASSERT_TRUE(shown);
        // Only a window that holds the focus can lose it, so the FocusLoss case depends on this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        c.end();
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return result.has_value() && !shown; }));
        EXPECT_EQ(result, std::optional<bool>(false));
        EXPECT_EQ(picker.overlay(), nullptr);
        // Searching by object name also finds an overlay that the picker itself no longer points
        // to.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            EXPECT_FALSE(window->isVisible() && window->objectName() == QLatin1String("regionOverlay"));
    }
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(path));
}
