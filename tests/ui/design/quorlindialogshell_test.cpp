/*
 * Checks a dialog shell that stacks a header row, a content area and a footer: which parts start a
 * window move, how the three share a fixed size, what is painted, and how the footer shows an
 * error. The fixture builds the shell around the given content and footer, swaps the system's
 * window move for a recorder, then shows the shell and runs pending events so that the layout is
 * settled before a test reads it. Presses are sent in shell coordinates, and the recorded moves
 * tell whether they reached the header's handling. Building a second shell destroys the first.
 */
#include "ui/design/containers/quorlindialogshell.h"

#include "controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolview.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

class QuorlinDialogShellTest : public test::ControlsFixture {
protected:
    // A shell of 360 × 240 as the top-level window, with the move recorded instead of started.
    QuorlinDialogShell &make(QWidget *content,
                             const QString &keycap = QStringLiteral("Ctrl+Shift+M"),
                             QuorlinDialogFooter *footer = nullptr)
    {
        if (!footer)
            footer = new QuorlinDialogFooter(
                QStringLiteral("Enter로 저장"), false,
                new QuorlinButton(QStringLiteral("저장"), QuorlinButtonStyle::solid(12.5)));
        // The tests reach the footer through this bare pointer. The fixture does not delete it,
        // and it follows the latest shell.
        m_footer = footer;
        m_shell = std::make_unique<QuorlinDialogShell>(
            QStringLiteral("note.text"), QStringLiteral("새 메모"), keycap, content, footer);
        // Storing the window handle and returning true stands for a move that started, so a
        // synthetic press sets off no real window drag.
        m_shell->setSystemMove([this](QWindow *window) {
            m_moves.push_back(window);
            return true;
        });
        m_shell->resize(360, 240);
        m_shell->show();
        QCoreApplication::processEvents();
        return *m_shell;
    }
    static QPoint centreIn(QWidget *shell, QWidget *child)
    {
        return child->mapTo(shell, child->rect().center());
    }
    // Sends the press to the innermost child under the point, as a real click would go, so that it
    // travels up through the parents if the child ignores it. Where no child covers the point, the
    // shell itself gets it. The point is in shell coordinates and is mapped into the target's own.
    void pressAt(QPoint point)
    {
        QWidget *target = m_shell->childAt(point);
        if (!target)
            target = m_shell.get();
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(m_shell.get(), point));
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(m_shell.get(), point));
    }

    std::unique_ptr<QuorlinDialogShell> m_shell;
    QuorlinDialogFooter *m_footer = nullptr;
    std::vector<QWindow *> m_moves;
};

TEST_F(QuorlinDialogShellTest, OnlyTheHeaderRowMovesTheWindow)
{
    auto *content = new QWidget;
    content->setMinimumHeight(80);
    QuorlinDialogShell &shell = make(content);
    EXPECT_EQ(shell.headerRow()->cursor().shape(), Qt::OpenHandCursor);

    const QWidget *header = shell.headerRow();
    // The points cover bare header padding as well as the widgets lying on the header, because a
    // press on the title or keycap must move the window too.
    const struct {
        const char *where;
        QPoint point;
        bool moves;
    } cases[] = {
        {"header padding", header->mapTo(&shell, QPoint(3, 3)), true},
        {"title", header->mapTo(&shell, QPoint(60, header->height() / 2)), true},
        {"keycap", centreIn(&shell, shell.keycap()), true},
        {"content", centreIn(&shell, shell.contentArea()), false},
        {"footer hint", centreIn(&shell, m_footer->hintLabel()), false},
        {"footer button", centreIn(&shell, m_footer->buttons()), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        // The recorder adds to its list, so it is emptied for each case. A size of 1 then also
        // shows that one press asks for one move, not several.
        m_moves.clear();
        pressAt(c.point);
        ASSERT_EQ(m_moves.size(), c.moves ? 1u : 0u);
        if (c.moves) {
            EXPECT_EQ(m_moves.front(), shell.windowHandle());
        }
    }
}

TEST_F(QuorlinDialogShellTest, ShortContentSitsAtTheTopAndTallContentIsClipped)
{
    auto *shortContent = new QWidget;
    shortContent->setFixedHeight(30);
    QuorlinDialogShell &shell = make(shortContent);
    const QRect area = shell.contentArea()->geometry();
    // The header fills rows 0 to height − 1 and the hairline takes the next one, so the content
    // starts at height + 1.
    EXPECT_EQ(area.top(), shell.headerRow()->height() + 1);
    EXPECT_EQ(shortContent->geometry(), QRect(0, 0, area.width(), 30));
    EXPECT_GT(area.height(), 30);
    // The footer stays at the bottom under its hairline.
    EXPECT_EQ(m_footer->geometry().bottom(), 239);
    // QRect's bottom() is the last row inside, so the first 1 steps past the content area and the
    // second past the hairline.
    EXPECT_EQ(m_footer->geometry().top(), area.bottom() + 1 + 1);

    auto *tall = new QWidget;
    tall->setMinimumHeight(600);
    // This replaces the first shell, so its reference is not used from here on.
    QuorlinDialogShell &clipped = make(tall);
    // Content with a minimum height of 600 must not push the shell beyond 240. It keeps its full
    // height, and the area shows the part that fits, with the header still at the top.
    EXPECT_EQ(clipped.size(), QSize(360, 240));
    EXPECT_EQ(tall->height(), 600);
    EXPECT_LT(clipped.contentArea()->height(), 600);
    EXPECT_EQ(clipped.headerRow()->geometry().top(), 0);
}

TEST_F(QuorlinDialogShellTest, RoundedCardOnRaisedSurface)
{
    QuorlinDialogShell &shell = make(new QWidget);
    const QImage drawn = image(shell);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0); // outside the 14-point corner
    EXPECT_EQ(drawn.pixelColor(359, 239).alpha(), 0);
    EXPECT_TRUE(near(drawn.pixelColor(180, 120), AppTheme::raisedSurface.current()));
    // The hairline under the header row.
    const int hairline = shell.headerRow()->height();
    EXPECT_FALSE(near(drawn.pixelColor(180, hairline), AppTheme::raisedSurface.current(), 1));
}

TEST_F(QuorlinDialogShellTest, EmptyKeycapKeepsItsPlace)
{
    QuorlinDialogShell &shell = make(new QWidget, QString());
    EXPECT_TRUE(shell.keycap()->isVisible());
    EXPECT_GT(shell.keycap()->width(), 0);
    // The keycap ends 14 points before the header's right edge. The further 1 is there because
    // right() names the last column inside: in a header 360 wide that is column 345.
    EXPECT_EQ(shell.keycap()->geometry().right(), shell.headerRow()->width() - 14 - 1);
}

TEST_F(QuorlinDialogShellTest, FooterErrorSwapsIconWeightAndColourTogether)
{
    // The second round has no hint text, so the icon and the buttons must find their places
    // without a label between them to take up width.
    for (const QString &hint : {QStringLiteral("저장하지 못했어요"), QString()}) {
        SCOPED_TRACE(hint.toStdString());
        auto *footer = new QuorlinDialogFooter(
            hint, false,
            new QuorlinButton(QStringLiteral("닫기"), QuorlinButtonStyle::outline(12.5)));
        make(new QWidget, QStringLiteral("단축키 없음"), footer);
        // Taken before the error is set, to show later that the icon's arrival does not shift the
        // buttons.
        const int buttonsRight = footer->buttons()->geometry().right();
        EXPECT_EQ(buttonsRight, footer->width() - 14 - 1);

        EXPECT_FALSE(footer->errorIcon()->isVisible());
        EXPECT_EQ(footer->hintLabel()->look().weight, AppTheme::bodyWeight);
        EXPECT_EQ(footer->hintLabel()->look().textColor(), AppTheme::textTertiary.current());
        EXPECT_EQ(footer->hintLabel()->look().fontSize, 11.5);

        footer->setError(true);
        // Showing the icon changes the layout through posted events, so they have to run before
        // the geometry is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(footer->errorIcon()->isVisible());
        EXPECT_EQ(footer->errorIcon()->symbol(), QStringLiteral("exclamationmark.circle.fill"));
        EXPECT_EQ(footer->hintLabel()->look().weight, AppTheme::emphasisWeight);
        EXPECT_EQ(footer->hintLabel()->look().textColor(), AppTheme::danger.toColor());
        EXPECT_EQ(footer->buttons()->geometry().right(), buttonsRight);
        EXPECT_EQ(footer->errorIcon()->geometry().left(), 14);

        // Clearing the error must undo the change, so that a footer can be used again after a
        // failed attempt.
        footer->setError(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(footer->errorIcon()->isVisible());
        EXPECT_EQ(footer->hintLabel()->look().weight, AppTheme::bodyWeight);
    }
}

} // namespace
} // namespace quorlin::ui::design
