// The rich memo editor's binding to a Markdown value: one emission per edit, no reload for its
// own value, a reload for another, input-method composition, placeholder and focus.
#include "editorsfixture.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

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

// A keystroke restyles only its paragraph and exports only the paragraphs edited since the last
// export. What is saved must not tell: after every step of a typed sequence the value equals a
// one-shot export of the whole text, and a pass over every paragraph finds none painted wrongly
// (numbers, indents, run stamps, links).
TEST_F(RichMemoEditorTest, TypedSequenceSavesWhatAOneShotExportWrites)
{
    RichMemoEditor editor;
    editor.show();
    editor.setMarkdown(QStringLiteral("1. 가\n\n2. 나\n본문 **굵게** 끝 https://a.kr"));
    RichMemoTextView *view = editor.textView();
    QTextDocument *document = view->document();
    const auto caretAfter = [&](const QString &text) {
        caretTo(editor, document->find(text).selectionEnd());
    };
    const auto key = [view](Qt::Key key) { QTest::keyClick(view, key); };
    struct Step {
        const char *name;
        std::function<void()> edit;
        QString saved;
    };
    const Step steps[] = {
        {"typed inside a numbered item", [&] { caretAfter(QStringLiteral("가")); typeText(view, QStringLiteral("다")); },
         QStringLiteral("1. 가다\n\n2. 나\n본문 **굵게** 끝 https://a.kr")},
        // The empty line gets text: the list below restarts at 1.
        {"typed into the empty line", [&] { caretTo(editor, document->findBlockByNumber(1).position()); typeText(view, QStringLiteral("x")); },
         QStringLiteral("1. 가다\nx\n1. 나\n본문 **굵게** 끝 https://a.kr")},
        {"emptied again", [&] { key(Qt::Key_Backspace); }, QStringLiteral("1. 가다\n\n2. 나\n본문 **굵게** 끝 https://a.kr")},
        {"typed inside the bold run", [&] { caretAfter(QStringLiteral("굵")); typeText(view, QStringLiteral("요")); },
         QStringLiteral("1. 가다\n\n2. 나\n본문 **굵요게** 끝 https://a.kr")},
        {"typed into the link", [&] { caretAfter(QStringLiteral("https://a")); typeText(view, QStringLiteral("b")); },
         QStringLiteral("1. 가다\n\n2. 나\n본문 **굵요게** 끝 https://ab.kr")},
        {"split a paragraph", [&] { caretAfter(QStringLiteral("본")); key(Qt::Key_Return); },
         QStringLiteral("1. 가다\n\n2. 나\n본\n문 **굵요게** 끝 https://ab.kr")},
        {"joined it again", [&] { key(Qt::Key_Backspace); }, QStringLiteral("1. 가다\n\n2. 나\n본문 **굵요게** 끝 https://ab.kr")},
        {"made a numbered item body", [&] { caretAfter(QStringLiteral("나")); view->perform(design::MarkdownCommand::body); },
         QStringLiteral("1. 가다\n\n나\n본문 **굵요게** 끝 https://ab.kr")},
        {"typed after the command", [&] { typeText(view, QStringLiteral("라")); },
         QStringLiteral("1. 가다\n\n나라\n본문 **굵요게** 끝 https://ab.kr")},
        {"undone", [&] { view->undo(); }, QStringLiteral("1. 가다\n\n나\n본문 **굵요게** 끝 https://ab.kr")},
        {"undone again", [&] { view->undo(); }, QStringLiteral("1. 가다\n\n2. 나\n본문 **굵요게** 끝 https://ab.kr")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        EXPECT_EQ(editor.markdown(), step.saved);
        const RichMemoStyler::Range everything{0, document->characterCount() - 1};
        EXPECT_EQ(view->styler().restyle(*document, everything, false).repainted, 0);
        // Every paragraph changed: the next export takes none from the last.
        document->markContentsDirty(0, document->characterCount());
        EXPECT_EQ(view->markdown(), step.saved);
        view->restyle();
    }
}

} // namespace
} // namespace quorlin::ui::editors
