// The thin views over the memo page's model: the two editors with their footers and Ctrl+S, the
// history list and the two questions.
#include "detailfixture.h"

#include "ui/design/containers/destructivequestion.h"

#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/editfooter.h"
#include "ui/design/revision/revisiontimeline.h"
#include "ui/detail/noteeditorview.h"
#include "ui/detail/originaleditorview.h"
#include "ui/detail/revisionhistoryview.h"
#include "ui/detail/sourcedetailalerts.h"
#include "ui/editors/dropignoringtextview.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

namespace quorlin::ui::detail::test {
namespace {

using storage::Source;
using storage::SourceRevisionReason;
using storage::SourceType;

// Every test can reuse this id because the fixture opens a fresh database for each.
const QString editorMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000002");

// Adds to the storage, clock and recording queue of DetailFixture what the view tests share: a
// memo that already has a note, a button lookup by label and a Ctrl+S press that waits for the
// save to settle.
class DetailViewsTest : public DetailFixture {
protected:
    std::unique_ptr<SourceDetailModel> capturedMemoWithNote()
    {
        addMemo(editorMemoId, SourceType::selectedText, QStringLiteral("원문"));
        writeNote(editorMemoId, QStringLiteral("# 정리\n\n노트"));
        // The row is read again after writeNote(), so the model starts from what is stored and not
        // from the Source that addMemo() returned.
        auto model = makeModel(row(editorMemoId).value());
        model->appear();
        deliverEvents();
        return model;
    }
    static QAbstractButton *button(QMessageBox *box, const QString &text)
    {
        // Labels must match exactly; a changed label is reported as a failure that names the text
        // looked for.
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    void pressSave(QWidget *editor)
    {
        // Shortcuts depend on the active window and on focus, so both are set before the key is
        // sent.
        editor->activateWindow();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        // Saving works off the GUI thread, so the result can be checked only after the model and
        // the store are idle.
        deliverEvents();
    }
};

TEST_F(DetailViewsTest, NoteEditorSavesWithCtrlSOnlyWithText)
{
    auto model = capturedMemoWithNote();
    // Editing starts before the view is built, and the view must pick up the text already in the
    // model.
    model->startEditing();
    NoteEditorView view(*model);
    view.resize(600, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("# 정리\n\n노트"));

    // Text of nothing but spaces and line breaks counts as empty. The button is disabled, and
    // Ctrl+S must not get round that: editing stays open and nothing is queued.
    view.editor()->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(view.footer()->saveButton()->isEnabled());
    pressSave(view.editor());
    EXPECT_TRUE(model->isEditing());
    EXPECT_TRUE(m_queue.made.isEmpty());

    view.editor()->setPlainText(QStringLiteral("\n# 정리\n\n다듬은 노트\n"));
    EXPECT_TRUE(view.footer()->saveButton()->isEnabled());
    pressSave(view.editor());
    EXPECT_FALSE(model->isEditing());
    // The line breaks around the text are trimmed on saving, while the blank line inside it is
    // kept.
    EXPECT_EQ(row(editorMemoId)->loadMarkdown(locations()), QStringLiteral("# 정리\n\n다듬은 노트"));
}

TEST_F(DetailViewsTest, NoteEditorShowsTheSaveErrorUnderTheEditor)
{
    auto model = capturedMemoWithNote();
    model->startEditing();
    NoteEditorView view(*model);
    view.show();
    view.editor()->setPlainText(QStringLiteral("고친 노트"));
    // Deletes the row directly in the database, without telling the model, so the save finds no
    // memo to read again.
    execute(QStringLiteral("DELETE FROM source"));
    QTest::mouseClick(view.footer()->saveButton(), Qt::LeftButton);
    deliverEvents();
    // isVisible() is true only when the parents are shown too, which is why the view is shown
    // first.
    EXPECT_TRUE(view.errorLine()->isVisible());
    EXPECT_EQ(view.errorLine()->text(), QStringLiteral("메모를 다시 읽지 못해 저장하지 않았어요."));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("고친 노트"));
}

TEST_F(DetailViewsTest, OriginalEditorTypesSavesAndCancels)
{
    auto model = capturedMemoWithNote();
    model->startEditingOriginal();
    OriginalEditorView view(*model);
    view.resize(600, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("원문"));
    // With everything selected, the first key typed replaces the old text. Sending real keys also
    // checks that the model's draft follows the typing before anything is saved.
    view.editor()->selectAll();
    QTest::keyClicks(view.editor(), QStringLiteral("new text"));
    EXPECT_EQ(model->originalDraft(), QStringLiteral("new text"));
    pressSave(view.editor());
    EXPECT_FALSE(model->isEditingOriginal());
    EXPECT_EQ(row(editorMemoId)->content, QStringLiteral("new text"));
    // The note was not marked as edited by hand, so saving the original asks for a remake at once,
    // without the question tested in QuestionsAnswerTheModel.
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});

    // Nothing calls finish() on the queue, so the remake asked for above is still pending during
    // this second edit.
    model->startEditingOriginal();
    QTest::mouseClick(view.footer()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(model->isEditingOriginal());
}

TEST_F(DetailViewsTest, OriginalEditorWithoutQueueKeepsTheTextAndShowsWhy)
{
    // The model gets its queue through a function that reads this flag at each call, so from here
    // on it finds none.
    hasQueue = false;
    auto model = capturedMemoWithNote();
    model->startEditingOriginal();
    OriginalEditorView view(*model);
    view.show();
    view.editor()->setPlainText(QStringLiteral("고친 원문"));
    QTest::mouseClick(view.footer()->saveButton(), Qt::LeftButton);
    deliverEvents();
    // The refused save leaves the editor open, so the typed text is not lost.
    EXPECT_TRUE(model->isEditingOriginal());
    EXPECT_EQ(view.errorLine()->text(), QStringLiteral("처리 엔진을 사용할 수 없어요."));
    EXPECT_EQ(view.editor()->toPlainText(), QStringLiteral("고친 원문"));
}

TEST_F(DetailViewsTest, HistoryFoldsListsRowsAndRestoresFromTheMenu)
{
    addMemo(editorMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(editorMemoId, QStringLiteral("처음"));
    writeNote(editorMemoId, QStringLiteral("지금"), SourceRevisionReason::edit);
    auto model = makeModel(row(editorMemoId).value());
    model->appear();
    deliverEvents();
    RevisionHistoryView view(*model);
    view.resize(500, 400);
    view.show();
    // The count includes the present note: row 0 is that note and row 1 the earlier one.
    EXPECT_EQ(view.timeline()->headerButton()->text(), QStringLiteral("갱신 이력 2"));
    // The list starts folded and has no rows until the header is clicked.
    EXPECT_TRUE(view.timeline()->rows().isEmpty());
    QTest::mouseClick(view.timeline()->headerButton(), Qt::LeftButton);
    ASSERT_EQ(view.timeline()->rows().size(), 2);
    EXPECT_EQ(view.timeline()->rowMenu(0), nullptr); // the present note has no menu
    QMenu *menu = view.timeline()->rowMenu(1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("이 버전으로 되돌리기"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("이 버전 지우기"));
    menu->actions()[0]->trigger();
    deliverEvents();
    // processEvents() outside a running event loop leaves deleteLater() deletions waiting, so they
    // are carried out here. The menu pointer should not be used after this, as it may have gone
    // with its row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->markdownText(), QStringLiteral("처음"));
    // Restoring the earlier version leaves two rows; it does not add a third.
    EXPECT_EQ(view.timeline()->rows().size(), 2);
    EXPECT_FALSE(view.errorLine()->isVisible());
}

TEST_F(DetailViewsTest, QuestionsAnswerTheModel)
{
    addMemo(editorMemoId, SourceType::selectedText, QStringLiteral("원문"));
    writeNote(editorMemoId, QStringLiteral("처음"));
    writeNote(editorMemoId, QStringLiteral("지금"));
    // Marks the note as edited by hand, which makes saving a new original ask before the note is
    // overwritten. It must come before the row is read for the model.
    execute(QStringLiteral("UPDATE source SET markdown_edited = 1"));
    auto model = makeModel(row(editorMemoId).value());
    model->appear();
    deliverEvents();
    QWidget host;
    host.show();
    SourceDetailAlerts alerts(*model, &host);

    // revisions() leaves out the present note, so of the two notes written it holds one, the
    // earlier, at index 0.
    model->askDelete(model->revisions().at(0));
    // The box is there as soon as askDelete() returns, with no events delivered in between.
    ASSERT_NE(alerts.deleteBox(), nullptr);
    EXPECT_EQ(alerts.deleteBox()->text(), design::revisionDeleteMessage(model->revisions().at(0).version));
    button(alerts.deleteBox(), QStringLiteral("취소"))->click();
    EXPECT_FALSE(model->pendingDelete().has_value());
    EXPECT_EQ(model->revisions().size(), 1);

    model->startEditingOriginal();
    model->setOriginalDraft(QStringLiteral("새 원문"));
    model->saveOriginalEdit();
    // Unlike the delete question, this one is looked for only once the save's pending work has
    // settled.
    deliverEvents();
    ASSERT_NE(alerts.overwriteBox(), nullptr);
    EXPECT_EQ(alerts.overwriteBox()->windowTitle(), QStringLiteral("정리본을 다시 만들까요?"));
    button(alerts.overwriteBox(), QStringLiteral("다시 만들기"))->click();
    deliverEvents();
    // The single entry comes from the confirmed remake; the cancelled deletion queued nothing.
    EXPECT_EQ(m_queue.operations(), QStringList{QStringLiteral("reprocess")});
}

} // namespace
} // namespace quorlin::ui::detail::test
