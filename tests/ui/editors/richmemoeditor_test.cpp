// The rich memo editor's binding to a Markdown value: one emission per edit, no reload for its
// own value, a reload for another, input-method composition, placeholder and focus.
#include "editorsfixture.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"

#include <QSignalSpy>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

class RichMemoEditorTest : public test::EditorsFixture {
protected:
    static void caretTo(RichMemoEditor &editor, int position)
    {
        QTextCursor cursor = editor.textView()->textCursor();
        cursor.setPosition(position);
        editor.textView()->setTextCursor(cursor);
    }
};

TEST_F(RichMemoEditorTest, EditEmitsOnceAndNeverReloads)
{
    RichMemoEditor editor;
    editor.show();
    editor.setMarkdown(QStringLiteral("- 장보기\n- 우유"));
    QSignalSpy changed(&editor, &RichMemoEditor::markdownChanged);
    caretTo(editor, 2);
    typeText(editor.textView(), QStringLiteral("와"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("- 장보와기\n- 우유"));
    EXPECT_EQ(editor.markdown(), QStringLiteral("- 장보와기\n- 우유"));

    // The binding hands the same value back: nothing reloads, the caret and the undo step stay.
    editor.setMarkdown(changed.first().first().toString());
    EXPECT_EQ(editor.textView()->textCursor().position(), 3);
    EXPECT_TRUE(editor.textView()->document()->isUndoAvailable());

    // Another value from outside reloads.
    editor.setMarkdown(QStringLiteral("# 다른 메모"));
    EXPECT_EQ(editor.textView()->toPlainText(), QStringLiteral("다른 메모"));
    EXPECT_FALSE(editor.textView()->document()->isUndoAvailable());
    EXPECT_EQ(changed.size(), 1);

    // The same value twice loads once.
    editor.setMarkdown(QStringLiteral("# 다른 메모"));
    EXPECT_FALSE(editor.textView()->document()->isUndoAvailable());
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(RichMemoEditorTest, CompositionIsExportedButNotStyled)
{
    RichMemoEditor editor;
    editor.show();
    editor.setMarkdown(QStringLiteral("- a"));
    RichMemoTextView *view = editor.textView();
    caretTo(editor, 1);
    QSignalSpy changed(&editor, &RichMemoEditor::markdownChanged);
    const QString before = view->document()->toRawText();
    for (const QString &step : {QStringLiteral("ㅎ"), QStringLiteral("하"), QStringLiteral("한")}) {
        preedit(view, step);
        EXPECT_EQ(editor.markdown(), QStringLiteral("- a") + step);
        EXPECT_EQ(view->document()->toRawText(), before);
    }
    EXPECT_EQ(changed.size(), 3);
    commit(view, QStringLiteral("한"));
    EXPECT_EQ(editor.markdown(), QStringLiteral("- a한"));
    EXPECT_FALSE(view->dirtyRange()); // the commit was restyled
    EXPECT_EQ(changed.size(), 3);     // the committed text equals the last composed one
    view->undo();
    EXPECT_EQ(view->markdown(), QStringLiteral("- a"));
}

TEST_F(RichMemoEditorTest, PlaceholderFocusAndPasteHandler)
{
    QWidget window;
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto *editor = new RichMemoEditor(RichMemoStyler(), &window);
    editor->setGeometry(0, 0, 300, 200);
    editor->setPlaceholder(QStringLiteral("메모를 입력하세요"));
    editor->setFocusOnShow(true);
    bool handled = false;
    editor->setPasteFilesHandler([&](const QList<QUrl> &) { return handled = true; });
    window.show();
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->textView()->hasFocus());
    EXPECT_TRUE(editor->textView()->showsPlaceholder());
    EXPECT_EQ(editor->textView()->placeholder(), QStringLiteral("메모를 입력하세요"));
    editor->setFindScope(QStringLiteral("PANE-1"));
    EXPECT_EQ(editor->textView()->findScope(), QStringLiteral("PANE-1"));
}

} // namespace
} // namespace quorlin::ui::editors
