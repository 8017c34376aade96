/*
 * Drives a search field with simulated keys and clicks inside a small active window, and checks
 * its text, focus, clear button and size. Each test gets its field from make(), which builds a
 * fresh page, shows it, waits until it is active and then focuses the field. The page stands in
 * for a screen with its own Escape handling, so a test can tell whether the field consumed a press
 * or let it through.
 */
#include "ui/design/controls/quorlinsearchfield.h"

#include "controlsfixture.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

// A page that counts the Escape presses reaching it, by key press and by shortcut.
class Page : public QWidget {
public:
    int escapeKeys = 0;
    int escapeShortcuts = 0;

    Page()
    {
        // A shortcut has window context by default, so it fires only while this page's window is
        // active.
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { ++escapeShortcuts; });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A press taken by the shortcut does not arrive here as well, so the tests add the two
        // counters and accept either route.
        if (event->key() == Qt::Key_Escape)
            ++escapeKeys;
    }
};

class QuorlinSearchFieldTest : public test::ControlsFixture {
protected:
    QuorlinSearchField &make(qreal minWidth = 200)
    {
        // Replacing the page deletes the previous one together with its field, so a reference from
        // an earlier make() must not be used after this.
        m_page = std::make_unique<Page>();
        auto *layout = new QHBoxLayout(m_page.get());
        auto *field = new QuorlinSearchField(QStringLiteral("메모 검색"), minWidth);
        layout->addWidget(field);
        m_page->resize(400, 80);
        m_page->show();
        m_page->activateWindow();
        // This is EXPECT and not ASSERT because a fatal assertion cannot be used in a function
        // that returns a value. The wait comes before setFocused() since a widget gains real focus
        // only in an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        field->setFocused(true);
        return *field;
    }

    std::unique_ptr<Page> m_page;
};

TEST_F(QuorlinSearchFieldTest, EscapeEmptiesAFilledFieldAndPassesOnInAnEmptyOne)
{
    QuorlinSearchField &field = make();
    ASSERT_TRUE(field.isFocused());
    QTest::keyClicks(field.lineEdit(), QStringLiteral("wiki"));
    EXPECT_EQ(field.text(), QStringLiteral("wiki"));

    QTest::keyClick(field.lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(m_page->escapeKeys + m_page->escapeShortcuts, 0); // consumed

    QTest::keyClick(field.lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(m_page->escapeKeys + m_page->escapeShortcuts, 1); // the page's Escape works
}

TEST_F(QuorlinSearchFieldTest, ReturnRunsSubmitAndKeepsTheText)
{
    QuorlinSearchField &field = make();
    QTest::keyClick(field.lineEdit(), Qt::Key_Return); // no submit action: nothing happens
    int submitted = 0;
    field.setOnSubmit([&] { ++submitted; });
    field.lineEdit()->insert(QStringLiteral("검색")); // as an input method commits it
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    // The keypad's Enter has a key code of its own, apart from Return. Together with the Return
    // above it makes two submits; the first Return came before the action was set.
    QTest::keyClick(field.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(submitted, 2);
    EXPECT_EQ(field.text(), QStringLiteral("검색"));
}

TEST_F(QuorlinSearchFieldTest, ClearButtonShowsOnlyWithText)
{
    QuorlinSearchField &field = make();
    // isVisible() is true only when the ancestors are shown too, so these checks rely on make()
    // having shown the page.
    QAbstractButton *clear = field.clearButton();
    EXPECT_EQ(clear->accessibleName(), QStringLiteral("검색어 지우기"));
    EXPECT_FALSE(clear->isVisible());
    QSignalSpy changed(&field, &QuorlinSearchField::textChanged);

    QTest::keyClicks(field.lineEdit(), QStringLiteral("ab"));
    EXPECT_TRUE(clear->isVisible());
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(clear->isVisible()); // emptied by typing

    field.setText(QStringLiteral("노트"));
    EXPECT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(clear->isVisible()); // emptied by the button
    // Clearing by the button is reported like typing: the last textChanged carries the empty text.
    EXPECT_EQ(changed.last().at(0).toString(), QString());
}

TEST_F(QuorlinSearchFieldTest, ExactlyTwentyEightHighAndKeepsItsMinimumWidth)
{
    QuorlinSearchField &field = make(600); // wider than the 400-wide page
    QCoreApplication::processEvents();
    EXPECT_EQ(field.height(), 28);
    EXPECT_GE(field.width(), 600);

    QuorlinSearchField &roomy = make(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(roomy.height(), 28);
    // The limit of 300 leaves up to 100 of the page's 400 for the layout's margins, yet is far
    // above the minimum of 100, so the field must have grown.
    EXPECT_GT(roomy.width(), 300); // takes the room the row offers
    EXPECT_TRUE(near(image(roomy).pixelColor(3, 14), AppTheme::subtleFill.current()));
}

TEST_F(QuorlinSearchFieldTest, FocusBindingMovesAndReportsFocus)
{
    QuorlinSearchField &field = make();
    // The spy starts after make(), so the focus set there is not counted and exactly the two
    // changes below are expected.
    QSignalSpy focused(&field, &QuorlinSearchField::focusedChanged);
    field.setFocused(false);
    EXPECT_FALSE(field.isFocused());
    field.setFocused(true);
    EXPECT_TRUE(field.isFocused());
    ASSERT_EQ(focused.count(), 2);
    EXPECT_FALSE(focused.at(0).at(0).toBool());
    EXPECT_TRUE(focused.at(1).at(0).toBool());
}

} // namespace
} // namespace quorlin::ui::design
