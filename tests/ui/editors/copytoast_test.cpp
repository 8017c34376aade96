#include "editorsfixture.h"
#include "support/manualdelayedcalls.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/editors/copytoast.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace quorlin::ui::editors {
namespace {

class CopyToastTest : public test::EditorsFixture {};

TEST_F(CopyToastTest, ShowsAtTheBottomAndHidesAfterTheFirstMessage)
{
    quorlin::test::ManualDelayedCalls clock;
    QWidget host;
    host.resize(500, 300);
    host.show();
    CopyToast toast(&host, clock);
    EXPECT_EQ(toast.toast(), nullptr);

    toast.setMessage(QStringLiteral("복사되었어요"));
    ASSERT_NE(toast.toast(), nullptr);
    EXPECT_TRUE(toast.toast()->isVisible());
    EXPECT_EQ(toast.toast()->message(), "복사되었어요");
    EXPECT_TRUE(toast.toast()->showsCheck());
    EXPECT_EQ(toast.toast()->kind(), design::QuorlinToast::Kind::success);
    const QRect placed = toast.toast()->geometry();
    EXPECT_EQ(placed.bottom() + 1, 300 - 26);
    EXPECT_NEAR(placed.center().x(), 250, 1);
    // Its time starts once it is drawn.
    EXPECT_EQ(clock.waitingCount(), 0);
    host.grab();
    EXPECT_EQ(clock.waitingCount(), 1);

    // A later message replaces the text but not the hide; the same message changes nothing.
    clock.advance(1000ms);
    toast.setMessage(QStringLiteral("다시 복사되었어요"));
    toast.setMessage(QStringLiteral("다시 복사되었어요"));
    EXPECT_EQ(toast.toast()->message(), "다시 복사되었어요");
    EXPECT_EQ(clock.waitingCount(), 1);
    clock.advance(1399ms);
    EXPECT_NE(toast.toast(), nullptr);
    clock.advance(1ms);
    EXPECT_EQ(toast.toast(), nullptr);
    EXPECT_FALSE(toast.message());

    // It follows the host's size, and a new message after the hide waits afresh.
    toast.setMessage(QStringLiteral("복사되었어요"));
    host.resize(300, 200);
    EXPECT_EQ(toast.toast()->geometry().bottom() + 1, 200 - 26);
    host.grab();
    clock.advance(2400ms);
    EXPECT_EQ(toast.toast(), nullptr);
}

// The toast's time counts from when it is first drawn. A GUI thread busy past the toast's time
// (a large library's start-up work) used to let the hide come due before the toast was ever
// drawn: the confirmation never reached the screen. Grabbing the host draws it, as the screen's
// next paint would.
TEST_F(CopyToastTest, StaysItsWholeTimeFromWhenItIsFirstDrawn)
{
    quorlin::test::ManualDelayedCalls clock;
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(500, 300);
    host.show();
    CopyToast toast(&host, clock);
    const QImage before = host.grab().toImage();

    toast.setMessage(QStringLiteral("복사되었어요"));
    // Busy elsewhere for longer than the toast's time, before anything was drawn.
    clock.advance(std::chrono::milliseconds(CopyToast::hideAfterMs) + 2000ms);
    ASSERT_NE(toast.toast(), nullptr);
    const QImage up = host.grab().toImage();
    const QRect placed = toast.toast()->geometry();
    EXPECT_NE(up.copy(placed), before.copy(placed)) << "nothing of the toast was drawn";

    clock.advance(std::chrono::milliseconds(CopyToast::hideAfterMs) - 1ms);
    ASSERT_NE(toast.toast(), nullptr);
    EXPECT_NE(host.grab().toImage().copy(placed), before.copy(placed));
    clock.advance(1ms);
    EXPECT_EQ(toast.toast(), nullptr);
    EXPECT_EQ(host.grab().toImage(), before);
}

TEST_F(CopyToastTest, EntersAndLeavesFromTheBottomEdgeWhenAnimated)
{
    design::AppTheme::setInstantAnimations(false);
    quorlin::test::ManualDelayedCalls clock;
    QWidget host;
    host.resize(500, 300);
    host.show();
    CopyToast toast(&host, clock);
    toast.setMessage(QStringLiteral("복사되었어요"));
    ASSERT_NE(toast.toast(), nullptr);
    // It starts below the edge and has not yet moved up.
    EXPECT_EQ(toast.toast()->geometry().top(), 300);
    toast.setMessage(std::nullopt);
    // Leaving: still there until the fade ends.
    EXPECT_NE(toast.toast(), nullptr);
    EXPECT_FALSE(toast.message());
}

TEST_F(CopyToastTest, CopiesANoteAsPlainText)
{
    copyMarkdownAsPlainText(QStringLiteral("# 제목\n- [x] **끝** `__init__`\n| a | b |\n|---|---|"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "제목\n☑ 끝 __init__\na\tb");
}

} // namespace
} // namespace quorlin::ui::editors
