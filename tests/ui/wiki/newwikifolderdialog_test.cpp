/*
 * Drives the new folder sheet by typing, ticking and key presses, and checks when a folder may be
 * created. Creation needs a usable name and at least one ticked page together, so the main test
 * changes one condition at a time and reads the button after each step. The other tests cover the
 * two ways of cancelling and the layout of the button row.
 */
#include "ui/wiki/newwikifolderdialog.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

class NewWikiFolderDialogTest : public design::test::ControlsFixture {
protected:
    // A page without the third argument is in no folder. The title goes through fromUtf8 because
    // the Korean text takes several bytes per character, which fromLatin1 would split into
    // separate characters.
    static storage::Wiki page(const char *id, const char *title,
                              std::optional<QString> folder = std::nullopt)
    {
        storage::Wiki wiki;
        wiki.id = QString::fromLatin1(id);
        wiki.title = QString::fromUtf8(title);
        wiki.folder = std::move(folder);
        return wiki;
    }

    // The order matters, since the tests pick checkboxes by position: 1 is the page already in a
    // folder, 2 is page c.
    static QList<storage::Wiki> pages()
    {
        return {page("a", "여행 계획"), page("b", "독서 노트", QStringLiteral("취미")),
                page("c", "회의록")};
    }
};

TEST_F(NewWikiFolderDialogTest, CreateNeedsATickAndAUsableName)
{
    NewWikiFolderDialog dialog(pages());
    dialog.show();
    // Stops the test here if a box is missing, because the lines below index into the list.
    ASSERT_EQ(dialog.checkboxes().size(), 3);
    EXPECT_EQ(dialog.checkboxes()[1]->text(), QStringLiteral("독서 노트"));
    EXPECT_EQ(dialog.nameField()->placeholderText(), QStringLiteral("폴더 이름"));
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("고른 위키 없음"));
    EXPECT_FALSE(dialog.createButton()->isEnabled());

    dialog.nameField()->setText(QStringLiteral("  여행 "));
    EXPECT_FALSE(dialog.createButton()->isEnabled()); // nothing ticked

    for (QCheckBox *check : dialog.checkboxes())
        check->setChecked(true);
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("위키 3개"));
    EXPECT_TRUE(dialog.createButton()->isEnabled());
    // Takes page c out again, leaving a and b, the set that pickedIds() must return at the end.
    dialog.checkboxes()[2]->setChecked(false);
    EXPECT_EQ(dialog.countLabel()->text(), QStringLiteral("위키 2개"));

    // A name of blanks counts as no name: the button goes off, but no problem is reported. The
    // slash below is refused with a message.
    dialog.nameField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(dialog.createButton()->isEnabled());
    EXPECT_FALSE(dialog.problemLabel()->isVisible());

    dialog.nameField()->setText(QStringLiteral("a/b"));
    EXPECT_FALSE(dialog.createButton()->isEnabled());
    EXPECT_TRUE(dialog.problemLabel()->isVisible());
    EXPECT_FALSE(dialog.problemLabel()->text().isEmpty());
    // Return with a refused name keeps the sheet open.
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    // The ticks were not touched meanwhile, so a good name alone is enough to clear the message
    // and let Return through.
    dialog.nameField()->setText(QStringLiteral("  여행 "));
    EXPECT_FALSE(dialog.problemLabel()->isVisible());
    // The spy has to exist before the key press, as it records just the signals sent after it is
    // attached.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1);
    // The blanks around the typed name are gone: "  여행 " comes back as "여행".
    EXPECT_EQ(dialog.name(), QStringLiteral("여행"));
    EXPECT_EQ(dialog.pickedIds(), (QSet<QString>{"a", "b"}));
}

TEST_F(NewWikiFolderDialogTest, EscapeAndCancelCloseWithoutCreating)
{
    NewWikiFolderDialog dialog(pages());
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The first sheet is already closed with a result, so Escape is tried on a fresh one.
    NewWikiFolderDialog second(pages());
    second.show();
    QSignalSpy rejectedAgain(&second, &QDialog::rejected);
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_EQ(rejectedAgain.size(), 1);
}

TEST_F(NewWikiFolderDialogTest, SheetFitsItsWidthWithoutOverlaps)
{
    NewWikiFolderDialog dialog(pages());
    dialog.show();
    EXPECT_EQ(dialog.width(), NewWikiFolderDialog::sheetWidth);
    // geometry() is relative to the parent widget, so comparing the two rectangles means something
    // while both buttons share a parent.
    const QRect cancel = dialog.cancelButton()->geometry();
    const QRect create = dialog.createButton()->geometry();
    EXPECT_FALSE(cancel.intersects(create));
    EXPECT_LE(create.right(), dialog.width());
    // A button narrower than its hint would cut its text.
    EXPECT_GE(dialog.cancelButton()->width(), dialog.cancelButton()->sizeHint().width());
    EXPECT_GE(dialog.createButton()->width(), dialog.createButton()->sizeHint().width());
}

} // namespace
} // namespace quorlin::ui::wiki
