/*
 * Runs the find bar against real Qt text widgets: keys go in through the bar's field, and results
 * are read back from the count label and the widgets' extra selections. collectFindTargets picks
 * the views under a root widget that belong to a scope, so the fixture mixes two views of the
 * searched pane with one of another pane and one without a scope. Later tests hide and show views,
 * read the focused selection, and check that a revealed match scrolls into sight, both in a long
 * text and on a page inside a scroll area.
 */
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/editors/findscope.h"
#include "ui/palette/panefind.h"
#include "ui/palette/panefindbar.h"
#include "ui/palette/textviewfindtarget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace quorlin::ui::palette {
namespace {

const QString scope = QStringLiteral("PANE-A");

// A window with text views of two panes side by side, and the find of pane A with its bar.
class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(900, 400);
        auto *row = new QHBoxLayout(&m_window);
        m_left = new QTextEdit(&m_window);
        m_right = new QPlainTextEdit(&m_window);
        m_other = new QTextEdit(&m_window);
        m_unscoped = new QTextEdit(&m_window);
        // The braced list needs one element type, hence the casts. The row puts m_left before
        // m_right, and the tests expect matches to be numbered in that order.
        for (QWidget *view : {static_cast<QWidget *>(m_left), static_cast<QWidget *>(m_right),
                              static_cast<QWidget *>(m_other), static_cast<QWidget *>(m_unscoped)})
            row->addWidget(view);
        m_left->setPlainText(QStringLiteral("Plan one\nplan two"));
        m_right->setPlainText(QStringLiteral("the plan"));
        m_other->setPlainText(QStringLiteral("plan elsewhere"));
        m_unscoped->setPlainText(QStringLiteral("plan unscoped"));
        editors::setFindScope(m_left, scope);
        editors::setFindScope(m_right, scope);
        editors::setFindScope(m_other, QStringLiteral("PANE-B"));
        m_find = std::make_unique<PaneFind>([this] { return collectFindTargets(&m_window, scope); });
        m_bar = new PaneFindBar(*m_find, &m_window);
        // The search skips hidden views, so the window must be shown before a test searches. The
        // zero wait lets pending events run first.
        m_window.show();
        QTest::qWait(0);
    }

    // The two editor classes share no base that declares extraSelections(), so the type is tried
    // at run time. view must be one of the two, because the second cast is not checked.
    static QList<QTextEdit::ExtraSelection> paintOf(QWidget *view)
    {
        if (auto *rich = qobject_cast<QTextEdit *>(view))
            return rich->extraSelections();
        return static_cast<QPlainTextEdit *>(view)->extraSelections();
    }

    // Owns the views and the bar as child widgets, which is why those are held as plain pointers.
    QWidget m_window;
    QTextEdit *m_left = nullptr;
    QPlainTextEdit *m_right = nullptr;
    QTextEdit *m_other = nullptr;
    QTextEdit *m_unscoped = nullptr;
    std::unique_ptr<PaneFind> m_find;
    PaneFindBar *m_bar = nullptr;
};

TEST_F(FindBarTest, PaintsOnlyThePaneViewsAndShowsTheCount)
{
    EXPECT_EQ(m_bar->closeButton()->accessibleName(), QStringLiteral("닫기 (Esc)"));
    EXPECT_EQ(m_bar->field()->placeholderText(), QStringLiteral("찾기"));
    // An empty query leaves the label blank, unlike a query without a match, which shows a word
    // there.
    EXPECT_TRUE(m_bar->countLabel()->text().isEmpty());
    EXPECT_FALSE(m_bar->nextButton()->isEnabled());

    m_find->show();
    QTest::keyClicks(m_bar->field(), QStringLiteral("plan"));
    // Two matches in m_left and one in m_right; counting the other two views as well would give 5.
    EXPECT_EQ(m_find->total(), 3);
    EXPECT_EQ(m_bar->countLabel()->text(), QStringLiteral("1/3"));
    EXPECT_TRUE(m_bar->previousButton()->isEnabled());
    // The other pane's view and the view without a scope are neither counted nor painted.
    EXPECT_TRUE(paintOf(m_other).isEmpty());
    EXPECT_TRUE(paintOf(m_unscoped).isEmpty());
    const auto left = paintOf(m_left);
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].format.background().color(), TextViewFindTarget::currentMatchColor());
    EXPECT_EQ(left[1].format.background().color(), TextViewFindTarget::otherMatchColor());
    // "Plan one" takes positions 0 to 7 and the line break takes 8, so the second line and its
    // match start at 9.
    EXPECT_EQ(left[1].cursor.selectionStart(), 9);
    // Finding leaves the text and its undo history alone.
    EXPECT_FALSE(m_left->document()->isUndoAvailable());

    // Return moves on, Shift+Return back (wrapping).
    QTest::keyClick(m_bar->field(), Qt::Key_Return);
    // Two Returns lead from 1/3 to 3/3, and match 3 is the one in m_right.
    QTest::keyClick(m_bar->field(), Qt::Key_Return);
    EXPECT_EQ(m_bar->countLabel()->text(), QStringLiteral("3/3"));
    EXPECT_EQ(paintOf(m_right)[0].format.background().color(), TextViewFindTarget::currentMatchColor());
    QTest::keyClick(m_bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(m_bar->countLabel()->text(), QStringLiteral("2/3"));

    // No match: "없음" in the warning colour, stepping disabled.
    QTest::keyClicks(m_bar->field(), QStringLiteral("zzz"));
    // The typed keys were added to the text already in the field, so the query is now "planzzz".
    EXPECT_EQ(m_bar->countLabel()->text(), QStringLiteral("없음"));
    EXPECT_EQ(m_bar->countLabel()->palette().color(QPalette::WindowText), design::AppTheme::warning.toColor());
    EXPECT_FALSE(m_bar->nextButton()->isEnabled());
    EXPECT_TRUE(paintOf(m_left).isEmpty());

    // Escape closes the bar and clears every highlight; the view's own extra selections stay.
    m_bar->field()->setText(QString());
    // "one" occurs once in m_left, so the view carries a single painted range when its own
    // selection is added.
    QTest::keyClicks(m_bar->field(), QStringLiteral("one"));
    QTextEdit::ExtraSelection own;
    own.cursor = QTextCursor(m_left->document());
    own.format.setBackground(Qt::green);
    // setExtraSelections replaces the whole list, so the find's paint is read back and written
    // again together with own. Of these two entries, Escape must remove just the first.
    m_left->setExtraSelections(paintOf(m_left) << own);
    QTest::keyClick(m_bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(m_find->isVisible());
    ASSERT_EQ(paintOf(m_left).size(), 1);
    EXPECT_EQ(paintOf(m_left)[0].format.background().color(), QColor(Qt::green));
}

TEST_F(FindBarTest, HiddenViewsAreSkippedAndSelectionBecomesTheQuery)
{
    // A view without a scope of its own takes its container's.
    auto *page = new QWidget(&m_window);
    editors::setFindScope(page, scope);
    auto *inherited = new QTextEdit(page);
    inherited->setPlainText(QStringLiteral("plan inside"));
    m_window.layout()->addWidget(page);
    // A widget added to a window that is already visible does not appear at once, and a hidden one
    // would be skipped by the search.
    page->show();
    m_find->show(QStringLiteral("plan"));
    // Two matches in m_left, one in m_right and one in the view inside page.
    EXPECT_EQ(m_find->total(), 4);
    page->hide();

    m_right->hide();
    m_find->show(QStringLiteral("plan"));
    // Just m_left's two remain. Hiding page also drops the view inside it, though that view was
    // not hidden itself.
    EXPECT_EQ(m_find->total(), 2);
    m_right->show();
    m_find->search(false);
    // m_right counts again while page stays hidden: 2 + 1.
    EXPECT_EQ(m_find->total(), 3);

    QTextCursor cursor = m_right->textCursor();
    // The anchor stays at 4 while the position moves to 8, which selects "plan" in "the plan".
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    m_right->setTextCursor(cursor);
    m_right->setFocus();
    EXPECT_EQ(focusedSelection(&m_window), QStringLiteral("plan"));
    // The caret and the focus stay where they are, so the missing selection alone accounts for the
    // empty result.
    cursor.clearSelection();
    m_right->setTextCursor(cursor);
    EXPECT_FALSE(focusedSelection(&m_window).has_value());
}

TEST_F(FindBarTest, RevealScrollsTheMatchIntoView)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    // Two hundred lines do not fit into a window 400 pixels high, so the last line starts out of
    // sight. setPlainText leaves the caret at 0, the position compared at the end.
    m_left->setPlainText(text + QStringLiteral("needle"));
    m_find->show(QStringLiteral("needle"));
    ASSERT_EQ(m_find->total(), 1);
    EXPECT_GT(m_left->verticalScrollBar()->value(), 0);
    // The caret stays where it was.
    EXPECT_EQ(m_left->textCursor().position(), 0);
}

TEST(FindRevealTest, AViewInsideAScrollingPageBringsThePageAlong)
{
    // A page taller than its scroll area, the text view at its bottom, sized to its text.
    QScrollArea area;
    area.resize(400, 300);
    auto *page = new QWidget;
    page->setFixedSize(380, 2000);
    auto *view = new QTextEdit(page);
    view->setGeometry(0, 1800, 380, 120);
    view->setPlainText(QStringLiteral("the needle"));
    editors::setFindScope(view, scope);
    // The scroll area takes ownership of page, and with it of view, so neither is deleted here.
    area.setWidget(page);
    area.show();
    QTest::qWait(0);
    // The callback refers to area, which is declared earlier and therefore outlives find.
    PaneFind find([&area] { return collectFindTargets(&area, scope); });
    find.show(QStringLiteral("needle"));
    ASSERT_EQ(find.total(), 1);
    const int shownTop = area.verticalScrollBar()->value();
    // The area shows at most 300 pixels and the view starts at 1800. With the bar at 1500 the
    // visible part would end where the view begins, so a larger value is needed; beyond 1800 the
    // view's top would be cut off.
    EXPECT_GT(shownTop, 1500);
    EXPECT_LE(shownTop, 1800);
}

} // namespace
} // namespace quorlin::ui::palette
