/*
 * Drives the destination picker through its search field and rows, first alone, then inside a
 * parent widget and behind its button. Tests compare the listed texts with a fixed offer of three
 * pages, then read each choice from the picked signal. Where a key or click must not choose
 * anything, they check that the number of picks has not grown. Keyboard focus and keys that might
 * leak to a surrounding dialog are checked as well, since the picker is embedded in windows that
 * have fields and default buttons of their own.
 */
#include "ui/wiki/wikidestinationpicker.h"

#include "../../wiki/pickerpages.h"
#include "ui/design/controlsfixture.h"
#include "ui/wiki/destinationpickerbutton.h"
#include "ui/wiki/destinationpickerrow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using quorlin::wiki::DestinationChoice;
using quorlin::wiki::DestinationPickerOffer;
using storage::Wiki;
using namespace quorlin::wiki::test;

// Three pages, of which trip is recommended by two memos and rust by one, so rustBook is the only
// one left for the section of all pages. `excluding` takes a key such as "wiki:t" and keeps that
// page out of the list.
DestinationPickerOffer offer(std::optional<QString> excluding = std::nullopt)
{
    return {{rust, rustBook, trip}, {{trip, 2}, {rust, 1}}, QStringLiteral("독서"), excluding};
}

DestinationChoice choiceAt(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<DestinationChoice>();
}

// Records the keys that reach it, as a dialog would see them.
class KeySink : public QWidget {
public:
    QList<int> keys;

protected:
    // The base handler is not called, so a recorded key stops here.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

class WikiDestinationPickerTest : public design::test::ControlsFixture {};

TEST_F(WikiDestinationPickerTest, ListsSectionsAndFollowsTheQuery)
{
    WikiDestinationPicker picker({offer(), std::nullopt, {}, QSize(300, 340)});
    picker.show();
    EXPECT_EQ(picker.size(), QSize(300, 340));
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("위키 찾기 · 새 이름 입력"));
    EXPECT_EQ(picker.searchField()->parentWidget()->height(), 36);
    // Section headings count among the listed texts but not among the rows: six texts here, two of
    // them headings, leave the four rows checked below. Recommended pages are not repeated under
    // "모든 위키".
    EXPECT_EQ(picker.listedTexts(),
              (QStringList{QStringLiteral("\u2018독서\u2019 새 위키로"), QStringLiteral("추천"),
                           QStringLiteral("여행"), QStringLiteral("Rust"), QStringLiteral("모든 위키"),
                           QStringLiteral("Rust Book")}));
    const QList<DestinationPickerRow *> rows = picker.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->caption(), QStringLiteral("추천 이름"));
    // The caption gives a number only for the page with two memos; a single memo gets the plain
    // wording.
    EXPECT_EQ(rows[1]->caption(), QStringLiteral("메모 2개와 가까워요"));
    EXPECT_EQ(rows[2]->caption(), QStringLiteral("가까워요"));
    EXPECT_EQ(rows[1]->symbol(), QStringLiteral("books.vertical"));
    EXPECT_EQ(rows[0]->symbol(), QStringLiteral("plus.circle.fill"));

    // Typing hides the recommendations; a part of a title brings the typed row.
    QTest::keyClicks(picker.searchField(), QStringLiteral(" Boo "));
    // The blanks typed around "Boo" are dropped from the row's text, and the chosen title further
    // down is trimmed as well.
    EXPECT_EQ(picker.listedTexts(),
              (QStringList{QStringLiteral("\u2018Boo\u2019 새 위키로"), QStringLiteral("위키"),
                           QStringLiteral("Rust Book")}));
    // The list stays inside the panel, each row inside the list's width.
    for (DestinationPickerRow *row : picker.rows())
        EXPECT_LE(row->geometry().right(), picker.scrollArea()->viewport()->width());

    QSignalSpy picked(&picker, &WikiDestinationPicker::picked);
    // Return takes the first row, which is the typed one, so the choice is a new page even though
    // "Rust Book" matches.
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(choiceAt(picked, 0).kind, DestinationChoice::Kind::newPage);
    EXPECT_EQ(choiceAt(picked, 0).title, QStringLiteral("Boo"));

    // A click on a row picks its page.
    picker.searchField()->clear();
    // Clearing the field brings the opening list back, where row 0 is the suggested name and row 1
    // is trip, whose id is "t".
    QTest::mouseClick(picker.rows()[1], Qt::LeftButton);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(choiceAt(picked, 1).wiki.id, QStringLiteral("t"));
}

TEST_F(WikiDestinationPickerTest, ReturnWithNothingListedPicksNothingAndNeverReachesTheDialog)
{
    KeySink dialog;
    auto *column = new QVBoxLayout(&dialog);
    // The picker sits inside a KeySink because Qt passes a key event that a child ignores on to
    // its parent; a Return that escaped would be recorded there.
    auto *picker = new WikiDestinationPicker({offer(QStringLiteral("wiki:t")), std::nullopt, {}, QSize(300, 340)});
    column->addWidget(picker);
    dialog.show();
    QSignalSpy picked(picker, &WikiDestinationPicker::picked);

    // The excluded page's title: no typed row, no rows.
    picker->searchField()->setText(QStringLiteral("여행"));
    // The text equals the title of the excluded page. Offering it as a new page would make a
    // second page of that name, so only the notice is listed.
    EXPECT_EQ(picker->listedTexts(), QStringList{QStringLiteral("맞는 위키가 없어요")});
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    EXPECT_EQ(picked.size(), 0);

    // Blanks only: Return takes the first recommended page.
    picker->searchField()->setText(QStringLiteral("   "));
    // Key_Enter is the keypad's key, so both forms of Return are covered. With trip excluded, rust
    // is the first recommendation; the suggested new name is passed over although nothing was
    // typed.
    QTest::keyClick(picker->searchField(), Qt::Key_Enter);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(choiceAt(picked, 0).wiki.id, QStringLiteral("r"));
    // Neither Return went on to the dialog, whose default button would run as well.
    EXPECT_TRUE(dialog.keys.isEmpty());
}

TEST_F(WikiDestinationPickerTest, SelectionMarksRowsAndKeepsFocusWhereItWas)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit;
    column->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    elsewhere->setFocus();
    // Two things can mark a row: the key of a chosen page, here "wiki:rb", and a function that is
    // asked whether a new-page title is already chosen.
    auto *picker = new WikiDestinationPicker(
        {offer(), QStringLiteral("wiki:rb"), [](const QString &title) { return title == QStringLiteral("독서"); },
         QSize(300, 340)});
    column->addWidget(picker);
    picker->show();
    QCoreApplication::processEvents();
    // The picker was added to a window where another field had been given focus, so it must not
    // pull focus to its search field.
    EXPECT_FALSE(picker->searchField()->hasFocus());
    int selected = 0;
    for (DestinationPickerRow *row : picker->rows()) {
        if (row->isSelected()) {
            ++selected;
            EXPECT_EQ(row->symbol(), QStringLiteral("checkmark.circle.fill"));
        }
    }
    EXPECT_EQ(selected, 2); // "Rust Book" and the suggested "독서"

    WikiDestinationPicker fresh({offer(), std::nullopt, {}, QSize(300, 340)});
    fresh.show();
    fresh.activateWindow();
    QCoreApplication::processEvents();
    // A picker that is a window of its own does focus its search field. focusWidget() is asked
    // instead of hasFocus() because it answers even when the window system has not made the window
    // active.
    EXPECT_EQ(fresh.focusWidget(), fresh.searchField());
}

TEST_F(WikiDestinationPickerTest, ButtonOpensAFreshPickerAndClosesBeforeThePickArrives)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *button = new DestinationPickerButton(QStringLiteral("옮기기"), {}, DestinationPickerButton::Style::quiet,
                                               offer());
    column->addWidget(button);
    window.show();
    // Starts as true so that the later check passes only if the handler ran and found the picker
    // already closed.
    bool openAtPick = true;
    QList<DestinationChoice> picks;
    QObject::connect(button, &DestinationPickerButton::picked, button, [&](const DestinationChoice &choice) {
        openAtPick = button->isOpen();
        picks.append(choice);
    });

    QTest::mouseClick(button, Qt::LeftButton);
    // This pointer serves the first opening only; after reopening, the test asks the button again.
    WikiDestinationPicker *picker = button->openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->size(), QSize(300, 340));
    // Both points are compared in global coordinates because the picker is not laid out inside the
    // button's window. Its top must lie at or below the button's lower edge.
    EXPECT_GE(picker->mapToGlobal(QPoint(0, 0)).y(), button->mapToGlobal(QPoint(0, button->height())).y());
    for (DestinationPickerRow *row : picker->rows())
        EXPECT_FALSE(row->isSelected());
    picker->searchField()->setText(QStringLiteral("새 주제"));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].title, QStringLiteral("새 주제"));
    EXPECT_FALSE(openAtPick);
    EXPECT_FALSE(button->isOpen());

    // Reopened, the search starts empty; Escape closes without a choice.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->openPicker());
    EXPECT_TRUE(button->openPicker()->searchField()->text().isEmpty());
    QTest::keyClick(button->openPicker()->searchField(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isOpen());

    // A click outside closes it too, without a choice.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isOpen());
    QWidget *popup = button->openPicker()->window();
    // The position is relative to the popup, so -20, -20 falls outside its upper left corner.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isOpen());
    // Still the one pick from the first opening: neither Escape nor the outside click added
    // another.
    EXPECT_EQ(picks.size(), 1);
}

} // namespace
} // namespace quorlin::ui::wiki
