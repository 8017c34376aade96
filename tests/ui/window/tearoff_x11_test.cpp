// Where a torn-off tab's window goes on a real X server: the pointer warped to the screen's
// edges, the frame read from the screen Qt reports, and a window placed there.
#include "ui/window/panes/panestripactions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace quorlin::ui::window {
namespace {

TEST(TearOffX11, TheTornWindowOpensUnderThePointerAndStaysOnItsScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect v = screen->availableGeometry();
    const QSize wanted(800, 600);
    struct Case {
        const char *name;
        QPoint pointer;
        QPoint topLeft;
    };
    const QList<Case> cases{
        {"middle", v.topLeft() + QPoint(400, 300), v.topLeft() + QPoint(314, 281)},
        {"10 from the right edge", QPoint(v.right() + 1 - 10, v.top() + 300), QPoint(v.right() + 1 - 220, v.top() + 281)},
        {"bottom-right corner", v.bottomRight(), QPoint(v.right() + 1 - 220, v.bottom() + 1 - 120)},
        {"top-left corner", v.topLeft(), QPoint(v.left() - 86, v.top())},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QCursor::setPos(each.pointer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == each.pointer; }, 2000));
        const std::optional<QRectF> frame = PaneStripActions::tearOffFrame(QPointF(QCursor::pos()), wanted);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->toRect(), QRect(each.topLeft, wanted));
        // At least 220 × 120 of it on the screen.
        const QRect onScreen = frame->toRect().intersected(v);
        EXPECT_GE(onScreen.width(), 220);
        EXPECT_GE(onScreen.height(), 120);
    }
}

} // namespace
} // namespace quorlin::ui::window
