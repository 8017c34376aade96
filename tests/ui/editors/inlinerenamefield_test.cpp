/*
 * Drives a rename field inside an active window and checks how a rename ends: Return, keypad Enter
 * and focus moving to another widget commit the typed text, Escape cancels it, and a popup or
 * window switch ends nothing. Each test gets its field from make, which leaves the focus on a
 * sibling line edit, and runs the event loop before relying on the field's focus. Signal spies
 * then count what the field reports.
 */
#include "ui/editors/inlinerenamefield.h"

#include "editorsfixture.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::ui::editors {
namespace {

class InlineRenameFieldTest : public test::EditorsFixture {
protected:
    // A window with the field and another focusable widget, active; the field as it starts.
    InlineRenameField &make(const QString &initial)
    {
        // Replacing the page deletes the previous window with its line edit and field, so a
        // reference from an earlier make must not be used after this.
        m_page = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_page.get());
        m_other = new QLineEdit;
        column->addWidget(m_other);
        m_page->resize(300, 100);
        m_page->show();
        m_page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        // The focus starts on the sibling, so a test can see the field take it later.
        m_other->setFocus();
        auto *field = new InlineRenameField(initial, 13, QFont::DemiBold);
        column->addWidget(field);
        return *field;
    }

    std::unique_ptr<QWidget> m_page;
    QLineEdit *m_other = nullptr;
};

TEST_F(InlineRenameFieldTest, StartsWithTheTitleAndTakesTheFocusOnTheNextTurn)
{
    InlineRenameField &field = make(QStringLiteral("장보기"));
    EXPECT_EQ(field.text(), QStringLiteral("장보기"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("제목"));
    EXPECT_FALSE(field.hasFrame());
    EXPECT_EQ(points(field.font()), 13);
    EXPECT_EQ(field.font().weight(), QFont::DemiBold);
    EXPECT_FALSE(field.hasFocus());
    QCoreApplication::processEvents();
    EXPECT_TRUE(field.hasFocus());
}

// Every ending reports once; nothing after it reports again.
TEST_F(InlineRenameFieldTest, ReportsOnceForEachWayOfEnding)
{
    const struct {
        const char *name;
        std::function<void(InlineRenameField &, QLineEdit &)> end;
        bool commits;
    } cases[] = {
        {"Return", [](InlineRenameField &f, QLineEdit &) { QTest::keyClick(&f, Qt::Key_Return); },
         true},
        {"keypad Enter", [](InlineRenameField &f, QLineEdit &) { QTest::keyClick(&f, Qt::Key_Enter); },
         true},
        {"Escape", [](InlineRenameField &f, QLineEdit &) { QTest::keyClick(&f, Qt::Key_Escape); },
         false},
        {"focus moves on", [](InlineRenameField &, QLineEdit &other) { other.setFocus(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InlineRenameField &field = make(QStringLiteral("장보기"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(field.hasFocus());
        // The spies start only after the field has its focus, so they count just this case's
        // ending.
        QSignalSpy committed(&field, &InlineRenameField::committed);
        QSignalSpy cancelled(&field, &InlineRenameField::cancelled);
        // With everything selected, the typed text replaces the initial title instead of joining
        // it.
        field.selectAll();
        typeText(&field, QStringLiteral("  새 제목 "));
        c.end(field, *m_other);
        ASSERT_EQ(committed.size(), c.commits ? 1 : 0);
        ASSERT_EQ(cancelled.size(), c.commits ? 0 : 1);
        if (c.commits) {
            EXPECT_EQ(committed.at(0).at(0).toString(), QStringLiteral("  새 제목 ")); // untrimmed
        }
        EXPECT_TRUE(field.isFinished());

        // Goes through the endings again on the finished field; a sum of 1 rules out both a second
        // report and one of the other kind.
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_Return);
        QTest::keyClick(&field, Qt::Key_Escape);
        m_other->setFocus();
        EXPECT_EQ(committed.size() + cancelled.size(), 1);
    }
}

// A context menu or another window taking the focus leaves the user in the field.
TEST_F(InlineRenameFieldTest, PopupsAndOtherWindowsDoNotEndTheRename)
{
    InlineRenameField &field = make(QStringLiteral("장보기"));
    QCoreApplication::processEvents();
    QSignalSpy committed(&field, &InlineRenameField::committed);
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        // The event is sent straight to the field, so the reason is exactly the one under test and
        // the real focus stays put.
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(&field, &out);
    }
    EXPECT_EQ(committed.size(), 0);
    EXPECT_FALSE(field.isFinished());
}

} // namespace
} // namespace quorlin::ui::editors
