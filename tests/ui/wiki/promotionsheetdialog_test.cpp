/*
 * Runs the whole promotion sheet on prepared routing answers, from the loading page through
 * moving, dragging and excluding memos to a finished, cancelled or failed run. Routing and
 * promotion end later than the call that starts them, so the tests wait on the model's
 * isComputing() and isExecuting() before reading the widgets. Moving memos can replace the group
 * cards. Cards are therefore looked up by key, and widgets waiting for deletion are flushed before
 * the new state is read.
 */
#include "ui/wiki/promotionsheetdialog.h"

#include "sheetfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/painted/symbolview.h"
#include "ui/wiki/destinationpickerbutton.h"
#include "ui/wiki/newwikinameeditor.h"
#include "ui/wiki/promotionexcludedcard.h"
#include "ui/wiki/promotiondragrow.h"
#include "ui/wiki/promotiongroupcard.h"
#include "ui/wiki/promotionmemorow.h"
#include "ui/wiki/smallspinner.h"
#include "ui/wiki/wikidestinationpicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using Mode = quorlin::wiki::PromotionChoices::Mode;

// Generous: the waits end as soon as the condition holds.
constexpr int patience = 20000;

// Adds to the shared sheet fixture a standard routing with three memos, helpers to open a sheet
// and find its cards, and hand-made drag events that need no real pointer.
class PromotionSheetDialogTest : public test::SheetFixture {
protected:
    // Three memos: m1 surely in Alpha, m3 surely in Beta, m2 only possibly in Beta (routing
    // proposes a new page for it; settle() moves it into Beta, where it shows as uncertain).
    QList<quorlin::wiki::WikiRoutingSuggestion> twoGroups()
    {
        m1 = memo(QStringLiteral("m1"), QStringLiteral("첫 메모"));
        m2 = memo(QStringLiteral("m2"), QStringLiteral("둘째 메모"), storage::SourceType::screenshot);
        m3 = memo(QStringLiteral("m3"), QStringLiteral("셋째 메모"), storage::SourceType::selectedText);
        return {routed(m1, {{alpha, true}}), routed(m2, {{beta, false}}), routed(m3, {{beta, true}})};
    }

    // Returns a sheet that is shown and has finished routing. An empty source list still gives a
    // filled sheet, as the memos then come from the routing. A timeout is reported as a failure,
    // but the sheet is returned all the same.
    std::unique_ptr<PromotionSheetDialog> openSheet(const QList<storage::Source> &sources,
                                                    const QList<quorlin::wiki::WikiRoutingSuggestion> &routing,
                                                    bool gated = false)
    {
        auto dialog = std::make_unique<PromotionSheetDialog>(sources, services(routing, gated));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->model().isComputing(); }, patience));
        return dialog;
    }

    // Static, so the Beta page has to be passed in. Afterwards Alpha holds m1 and Beta holds m2
    // and m3, which the counts in the tests build on.
    static void settle(PromotionSheetDialog &dialog, const storage::Wiki &beta)
    {
        for (const auto &group : dialog.model().choices().groups()) {
            if (group.isNew)
                dialog.model().moveMemo(QStringLiteral("m2"), group.key, quorlin::wiki::DestinationChoice::existing(beta));
        }
        // Objects given up with deleteLater() live until this event is handled, and a test body
        // does not return to an event loop that would do it. Without the flush, replaced widgets
        // could still be around during later lookups.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Gives null when no card has the key, so callers check it first. The pointer is good until
    // the cards are next rebuilt; after a move the card must be looked up again.
    static PromotionGroupCard *card(PromotionSheetDialog &dialog, const QString &key)
    {
        for (PromotionGroupCard *card : dialog.groupCards()) {
            if (card->key() == key)
                return card;
        }
        return nullptr;
    }

    // A drag of text entering, leaving or dropping on a card, as the window system delivers it.
    static bool dragEnter(QWidget *target, const QString &text)
    {
        // The event keeps a pointer to this data, not a copy. sendEvent() returns after the
        // handlers have run, so a local is enough.
        QMimeData data;
        data.setText(text);
        // Drop events start out ignored, so a true result means that a handler accepted the text.
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }
    static void dragLeave(QWidget *target)
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
    }
    static bool drop(QWidget *target, const QString &text)
    {
        QMimeData data;
        data.setText(text);
        QDropEvent event(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Filled by twoGroups(); a test that passes them as sources must call it first.
    storage::Source m1, m2, m3;
};

TEST_F(PromotionSheetDialogTest, SplitSheetShowsHeaderCardsAndFooter)
{
    // Kept in a variable so that the memos are filled before the next line copies them. Within one
    // call the order in which arguments are evaluated would not be certain.
    const auto routing = twoGroups();
    // Built without openSheet(), which would already have waited past the loading state checked
    // below.
    auto dialog = std::make_unique<PromotionSheetDialog>(QList<storage::Source>{m1, m2, m3}, services(routing));
    EXPECT_EQ(dialog->size(), QSize(600, 640));
    EXPECT_EQ(dialog->content()->currentWidget(), dialog->loadingPage());
    // isVisible() is false for every child before the sheet is shown. isVisibleTo() tells whether
    // the control would appear along with the sheet.
    EXPECT_FALSE(dialog->modeControl()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->executeButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->statusLabel()->text().isEmpty());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->model().isComputing(); }, patience));
    settle(*dialog, beta);

    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("메모 3개"));
    EXPECT_TRUE(dialog->modeControl()->isVisible());
    ASSERT_EQ(dialog->modeControl()->segments().size(), 2);
    EXPECT_EQ(dialog->modeControl()->segments()[0].label, QStringLiteral("한 위키에 모두"));
    EXPECT_EQ(dialog->modeControl()->segments()[1].label, QStringLiteral("추천대로 나누기"));
    EXPECT_EQ(dialog->content()->currentWidget(), dialog->splitPage());
    // m1 goes to Alpha, m2 and m3 to Beta: three memos, two pages.
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("메모 3개 → 위키 2곳"));
    EXPECT_TRUE(dialog->executeButton()->isEnabled());
    EXPECT_EQ(dialog->executeButton()->text(), QStringLiteral("정리하기"));

    PromotionGroupCard *betaCard = card(*dialog, QStringLiteral("wiki:b"));
    ASSERT_TRUE(betaCard);
    const QList<PromotionMemoRow *> rows = betaCard->findChildren<PromotionMemoRow *>();
    // Guards the indexing below. The rows are expected in memo order, m2 and then m3.
    ASSERT_EQ(rows.size(), 2);
    // Only the guess routing was not sure of carries the badge.
    EXPECT_TRUE(rows[0]->badge());
    EXPECT_FALSE(rows[1]->badge());
    // The key after the bar is the group the memo is in now, Beta, not the new page that routing
    // proposed.
    EXPECT_EQ(rows[0]->dragPayload(), QStringLiteral("quorlin-promo:m2|wiki:b"));
    EXPECT_EQ(betaCard->moveButton()->text(), QStringLiteral("다른 위키로"));
    EXPECT_EQ(betaCard->moveButton()->toolTip(), QStringLiteral("이 묶음을 통째로 다른 위키로 — 다른 묶음과 합칠 수 있어요"));
    // The cards sit side by side in the column, none overlapping another or the sheet's edge.
    const QList<PromotionGroupCard *> cards = dialog->groupCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_FALSE(cards[0]->geometry().intersects(cards[1]->geometry()));
    EXPECT_EQ(cards[0]->geometry().left(), 20);
    // There is no excluded card while each memo has a page.
    EXPECT_FALSE(dialog->excludedCard());

    // Removing m1 from Alpha leaves it nowhere: the dashed card appears.
    PromotionGroupCard *alphaCard = card(*dialog, QStringLiteral("wiki:a"));
    ASSERT_TRUE(alphaCard);
    QTest::mouseClick(alphaCard->findChild<PromotionMemoRow *>()->removeButton(), Qt::LeftButton);
    // From here on alphaCard must not be used: m1 was its one memo, and the click changed the
    // groups.
    ASSERT_TRUE(dialog->excludedCard());
    EXPECT_EQ(dialog->excludedCard()->findChild<design::PaddedLabel *>()->text(), QStringLiteral("넣지 않을 메모 1개"));
    // Its row is dragged with an empty group key and offers "위키에 넣기".
    const auto *excludedRow = dialog->excludedCard()->findChild<PromotionDragRow *>();
    ASSERT_TRUE(excludedRow);
    EXPECT_EQ(excludedRow->dragPayload(), QStringLiteral("quorlin-promo:m1|"));
    EXPECT_EQ(excludedRow->findChild<DestinationPickerButton *>()->text(), QStringLiteral("위키에 넣기"));
    // m2 and m3 remain in Beta. Alpha has no memo left and drops out of the count, so two memos go
    // to one page and one is left out.
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("메모 2개 → 위키 1곳 · 1개는 넣지 않아요"));
}

TEST_F(PromotionSheetDialogTest, DropsHighlightTheCardUnderThePointerAndMoveMemos)
{
    auto dialog = openSheet({}, twoGroups());
    settle(*dialog, beta);
    PromotionGroupCard *alphaCard = card(*dialog, QStringLiteral("wiki:a"));
    PromotionGroupCard *betaCard = card(*dialog, QStringLiteral("wiki:b"));
    ASSERT_TRUE(alphaCard && betaCard);

    // Text from another program lights nothing and is refused.
    EXPECT_FALSE(dragEnter(alphaCard, QStringLiteral("plain words from a browser")));
    EXPECT_FALSE(alphaCard->isDropTarget());
    // The model has no drop key while no card is lit.
    EXPECT_FALSE(dialog->model().dropKey());

    // The card under the pointer is lit, and only that one. (Qt hands a leave to the card
    // that accepted the last enter.)
    EXPECT_TRUE(dragEnter(alphaCard, QStringLiteral("quorlin-promo:m3|wiki:b")));
    EXPECT_TRUE(alphaCard->isDropTarget());
    EXPECT_FALSE(betaCard->isDropTarget());
    dragLeave(alphaCard);
    EXPECT_FALSE(alphaCard->isDropTarget());
    EXPECT_TRUE(dragEnter(betaCard, QStringLiteral("quorlin-promo:m3|wiki:b")));
    EXPECT_TRUE(betaCard->isDropTarget());
    // A late report that the drag left A, after it entered B, keeps B lit.
    dialog->model().dragLeft(QStringLiteral("wiki:a"));
    EXPECT_FALSE(alphaCard->isDropTarget());
    // The late report names wiki:a, which is no longer the lit key, so it must not put out Beta.
    EXPECT_TRUE(betaCard->isDropTarget());
    dragLeave(betaCard);
    EXPECT_FALSE(betaCard->isDropTarget());

    // Dropping m3 from Beta onto Alpha moves it; the cards are rebuilt after the drop.
    dragEnter(alphaCard, QStringLiteral("quorlin-promo:m3|wiki:b"));
    EXPECT_TRUE(drop(alphaCard, QStringLiteral("quorlin-promo:m3|wiki:b")));
    EXPECT_FALSE(dialog->model().dropKey());
    // The old card pointers may be gone after this flush, which is why the lines below look Alpha
    // up by key.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card(*dialog, QStringLiteral("wiki:a")));
    // Alpha's own m1 and the dropped m3.
    EXPECT_EQ(card(*dialog, QStringLiteral("wiki:a"))->findChildren<PromotionMemoRow *>().size(), 2);
    for (PromotionGroupCard *each : dialog->groupCards())
        EXPECT_FALSE(each->isDropTarget());
    // A memo that is not on the sheet changes nothing.
    EXPECT_FALSE(drop(card(*dialog, QStringLiteral("wiki:a")), QStringLiteral("quorlin-promo:stranger|wiki:b")));
}

TEST_F(PromotionSheetDialogTest, CancelDuringExecutionClosesOnce)
{
    // The gate holds the promotion back until release(), so the running state can be examined for
    // as long as needed.
    auto dialog = openSheet({}, twoGroups(), true);
    settle(*dialog, beta);
    // Two signals are counted: the sheet's own closed, whose argument is true after a promotion
    // and false after a cancel, and the finished signal of QDialog.
    QSignalSpy closed(dialog.get(), &PromotionSheetDialog::closed);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    // Return starts the promotion just as the button does.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    ASSERT_TRUE(dialog->model().isExecuting());
    EXPECT_FALSE(dialog->executeButton()->isEnabled());
    // The caption gives way to the spinner while the promotion runs. Cancel stays usable.
    EXPECT_TRUE(dialog->executeButton()->text().isEmpty());
    EXPECT_TRUE(dialog->executeSpinner()->isVisible());
    EXPECT_TRUE(dialog->executeSpinner()->isSpinning());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Stops here if the signal did not come, since the next line reads its first argument.
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed.at(0).at(0).toBool());
    EXPECT_FALSE(dialog->isVisible());

    // The promotion still finishes and files the memos, but closes nothing a second time.
    release();
    // The sheet is hidden but still owned by this test, so its model can be watched until the
    // promotion ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->model().isExecuting(); }, patience));
    // Lets anything still queued arrive, so that a second close would be counted below.
    QCoreApplication::processEvents();
    // m2 and m3 were filed in Beta although the sheet was cancelled: closing does not stop a
    // promotion that has begun.
    EXPECT_EQ(memberships(QStringLiteral("b")), 2);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(finished.size(), 1);
    // Escape after closing does nothing either.
    dialog->reject();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(PromotionSheetDialogTest, EscapeCancelsAndPromotionClosesWithTrue)
{
    {
        // The inner block destroys this sheet before the second one is opened.
        auto dialog = openSheet({}, twoGroups());
        QSignalSpy closed(dialog.get(), &PromotionSheetDialog::closed);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        ASSERT_EQ(closed.size(), 1);
        EXPECT_FALSE(closed.at(0).at(0).toBool());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    // One memo with a sure page needs no settling, so the sheet can be executed as it opens.
    auto dialog = openSheet({}, {routed(memo(QStringLiteral("m9"), QStringLiteral("메모")), {{alpha, true}})});
    QSignalSpy closed(dialog.get(), &PromotionSheetDialog::closed);
    QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);
    // wait() counts signals that arrive after it starts. It works here because the sheet closes
    // later, from the event loop, and not within the click itself.
    ASSERT_TRUE(closed.wait(patience));
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(memberships(QStringLiteral("a")), 1);
}

TEST_F(PromotionSheetDialogTest, SingleMemoSheetHasNoModeControlAndTheChecklistGatesExecution)
{
    const storage::Source only = memo(QStringLiteral("m1"), QStringLiteral("하나뿐인 메모"));
    // The memo is routed to the page with the long title, so the footer has more text than fits.
    auto dialog = openSheet({only}, {routed(only, {{longPage, true}})});
    EXPECT_FALSE(dialog->modeControl()->isVisible());
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("메모 1개"));
    EXPECT_EQ(dialog->content()->currentWidget(), dialog->singlePage());
    EXPECT_EQ(dialog->singlePicker()->size(), QSize(600, 250));
    // With every memo ticked the button offers to untick them all; once the one memo is unticked
    // it offers the opposite.
    EXPECT_EQ(dialog->toggleAllButton()->text(), QStringLiteral("모두 해제"));
    ASSERT_EQ(dialog->checkboxes().size(), 1);
    EXPECT_TRUE(dialog->checkboxes()[0]->isChecked());
    // The long title fits the footer on one line, elided.
    EXPECT_TRUE(dialog->statusLabel()->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(dialog->statusLabel()->geometry().right(), dialog->cancelButton()->geometry().left());

    QTest::mouseClick(dialog->checkboxes()[0], Qt::LeftButton);
    EXPECT_FALSE(dialog->model().choices().included.contains(QStringLiteral("m1")));
    EXPECT_FALSE(dialog->executeButton()->isEnabled());
    EXPECT_EQ(dialog->toggleAllButton()->text(), QStringLiteral("모두 선택"));
    // The key has to respect the same condition as the disabled button, or it would start a
    // promotion with no memos.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog->model().isExecuting());

    // Picking a new page brings its name editor; typing renames it without a new key.
    // The title is the checkbox's label: clicking it ticks the memo again.
    QWidget *line = dialog->checkboxes()[0]->parentWidget();
    // The box's parent is the whole line, and its middle falls on the title rather than on the
    // box.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() / 2));
    EXPECT_TRUE(dialog->checkboxes()[0]->isChecked());
    EXPECT_TRUE(dialog->executeButton()->isEnabled());
    // Unticks the memo once more, so that the toggle button has something to tick.
    QTest::mouseClick(dialog->checkboxes()[0], Qt::LeftButton);
    QTest::mouseClick(dialog->toggleAllButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->checkboxes()[0]->isChecked());
    dialog->singlePicker()->searchField()->setText(QStringLiteral("새 주제"));
    // Return in the search field picks the new page and must not travel on to the sheet, where it
    // would start the promotion.
    QTest::keyClick(dialog->singlePicker()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(dialog->model().isExecuting());
    ASSERT_TRUE(dialog->singleNameEditor());
    // Remembered before typing, to show below that renaming the page leaves its key alone.
    const QString key = dialog->singleNameEditor()->key();
    EXPECT_TRUE(key.startsWith(QStringLiteral("new:")));
    NewWikiNameEditor *editor = dialog->singleNameEditor();
    QTest::keyClicks(editor->field(), QStringLiteral("s"));
    // The same editor object must survive the typing. A rebuilt one would lose the focus and the
    // cursor in the middle of a word.
    EXPECT_EQ(dialog->singleNameEditor(), editor);
    EXPECT_EQ(dialog->model().choices().singleKey, key);
    // The typed letter lands at the end of the name: "새 주제" becomes "새 주제s".
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("메모 1개 → 새 주제s"));
}

TEST_F(PromotionSheetDialogTest, EveryMemoExcludedKeepsExecuteDisabledAndFailureWraps)
{
    auto dialog = openSheet({}, twoGroups());
    settle(*dialog, beta);
    // A long page title stays on one line in its card's header, elided before the count.
    dialog->model().moveGroup(QStringLiteral("wiki:a"), quorlin::wiki::DestinationChoice::existing(longPage));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Alpha's memo now sits under the long page, so the card is found by that page's key.
    PromotionGroupCard *longCard = card(*dialog, QStringLiteral("wiki:l"));
    ASSERT_TRUE(longCard);
    // shownText() belongs to PaddedLabel, hence the cast. It is unchecked, so titleLabel() must
    // really return such a label.
    auto *longTitleLabel = static_cast<design::PaddedLabel *>(longCard->titleLabel());
    EXPECT_EQ(longTitleLabel->text(), longTitle);
    EXPECT_TRUE(longTitleLabel->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(longTitleLabel->height(), longTitleLabel->sizeHint().height());
    EXPECT_LE(longTitleLabel->geometry().right(), longCard->moveButton()->geometry().left());
    EXPECT_LE(longCard->geometry().right(), dialog->width());

    // Dropping both groups leaves all three memos without a page.
    dialog->model().removeGroup(QStringLiteral("wiki:l"));
    dialog->model().removeGroup(QStringLiteral("wiki:b"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog->groupCards().isEmpty());
    ASSERT_TRUE(dialog->excludedCard());
    EXPECT_FALSE(dialog->executeButton()->isEnabled());
    // Return is tried as well as the button, as both lead to the same promotion.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog->model().isExecuting());
    // Leaving out every memo is a choice, not a failure, so there is no warning symbol.
    EXPECT_FALSE(dialog->statusIcon()->isVisible());

    // A routing failure shows its text with the warning symbol, wrapped rather than cut.
    auto given = services({});
    // Replaces just the routing step, with one that reports a closed database whatever memos it is
    // given.
    given.route = [](const QList<storage::Source> &) {
        return Result<QList<quorlin::wiki::WikiRoutingSuggestion>, storage::DatabaseError>(
            fail(storage::DatabaseError::closed()));
    };
    PromotionSheetDialog failing({m1}, given);
    failing.show();
    // Computing has to end after a failure too, or the sheet would stay on its loading page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.model().isComputing(); }, patience));
    EXPECT_TRUE(failing.statusIcon()->isVisible());
    EXPECT_EQ(failing.statusLabel()->text(), QStringLiteral("어울리는 위키를 찾지 못했어요. 창을 닫고 다시 시도해 주세요."));
    // Equal texts mean that nothing was elided, unlike the long page title in the footer of the
    // single memo sheet.
    EXPECT_EQ(failing.statusLabel()->shownText(), failing.statusLabel()->text());
    EXPECT_FALSE(failing.executeButton()->isEnabled());
}

} // namespace
} // namespace quorlin::ui::wiki
