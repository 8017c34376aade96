/*
 * Takes one TabGhost through show, move, hide and show again beside an active window. The first
 * show creates the panel, the second moves it and hide destroys it, so the next show can take a
 * new width.
 */
#include "ui/window/tabs/tabghost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace quorlin::ui::window {
namespace {

TEST(TabGhostX11, FloatsCentredOnThePointerWithoutTakingFocusAndGoesAwayOnHide)
{
    QWidget active;
    active.resize(300, 200);
    active.show();
    active.activateWindow();
    // Unless this window is active first, the focus check further down proves nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));

    TabGhost ghost;
    EXPECT_FALSE(ghost.panel());
    ghost.show(QStringLiteral("회의 메모"), 180, QPoint(400, 300));
    // QPointer turns null when the widget is destroyed, which the check after hide relies on.
    QPointer<QWidget> panel = ghost.panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // That is 224 by 82; half of each gives the 112 and 41 subtracted from the pointer below.
    EXPECT_EQ(panel->size(), QSize(180 + 44, 38 + 44));
    EXPECT_EQ(panel->pos(), QPoint(400 - 112, 300 - 41)); // centred on the pointer
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::ToolTip));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    // For example 242 / 255 is about 0.949, inside the tolerance.
    EXPECT_NEAR(panel->windowOpacity(), 0.95, 0.005); // kept in 8 bits
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &active);

    // Moving keeps the same window and its size, even for a wider label.
    ghost.show(QStringLiteral("다른 제목"), 220, QPoint(600, 500));
    EXPECT_EQ(ghost.panel(), panel.data());
    // A width of 220 would give 264, but the panel stays 224 wide.
    EXPECT_EQ(panel->size(), QSize(180 + 44, 38 + 44));
    EXPECT_EQ(panel->pos(), QPoint(600 - 112, 500 - 41));

    ghost.hide();
    EXPECT_FALSE(ghost.panel());
    EXPECT_FALSE(panel); // destroyed, not only hidden
    ghost.hide();        // nothing to hide: harmless

    ghost.show(QStringLiteral("다시"), 150, QPoint(100, 100));
    ASSERT_TRUE(ghost.panel());
    EXPECT_EQ(ghost.panel()->size(), QSize(150 + 44, 38 + 44));
}

} // namespace
} // namespace quorlin::ui::window
