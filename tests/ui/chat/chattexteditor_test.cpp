#include "ui/chat/chattexteditor.h"

#include "chatfixture.h"
#include "support/eventpolls.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

class ChatTextEditorTest : public test::ChatFixture {
protected:
    ChatTextEditor &make()
    {
        ChatTextEditor &editor = showOnPage(new ChatTextEditor, QSize(300, 40));
        editor.setFocus();
        return editor;
    }
};

// Enter asks to send and never adds a line, whatever the text; Shift+Enter adds one.
TEST_F(ChatTextEditorTest, EnterSubmitsAndShiftEnterAddsALine)
{
    ChatTextEditor &editor = make();
    QSignalSpy submitted(&editor, &ChatTextEditor::submitRequested);
    for (const QString &text : {QString(), QStringLiteral("  \n "), QStringLiteral("질문")}) {
        SCOPED_TRACE(text.toStdString());
        editor.setText(text);
        submitted.clear();
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClick(&editor, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(submitted.size(), 2);
        EXPECT_EQ(editor.text(), text);
    }
    QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
    typeText(&editor, QStringLiteral("둘째 줄"));
    EXPECT_EQ(editor.text(), QStringLiteral("질문\n둘째 줄"));
    EXPECT_EQ(submitted.size(), 2);
}

// Enter in the middle of a composition keeps the syllable and asks to send on the next turn,
// when the text holds it.
TEST_F(ChatTextEditorTest, EnterDuringACompositionSendsTheSyllableToo)
{
    ChatTextEditor &editor = make();
    typeText(&editor, QStringLiteral("안녕하세"));
    preedit(&editor, QStringLiteral("요"));
    QStringList sentTexts;
    QObject::connect(&editor, &ChatTextEditor::submitRequested, &editor,
                     [&] { sentTexts.append(editor.text()); });
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_TRUE(sentTexts.isEmpty());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("안녕하세요"));
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !sentTexts.isEmpty(); }));
    EXPECT_EQ(sentTexts, QStringList{QStringLiteral("안녕하세요")});
}

// One to ten lines high, then it scrolls and follows the caret; fewer lines shrink it again.
TEST_F(ChatTextEditorTest, GrowsFromOneToTenLinesThenScrolls)
{
    ChatTextEditor &editor = make();
    const int line = ChatTextEditor::lineHeight();
    EXPECT_EQ(points(editor.font()), 14);
    EXPECT_EQ(editor.contentHeight(), line);
    EXPECT_EQ(editor.height(), line);

    const auto lines = [](int count) {
        QStringList all;
        for (int i = 1; i <= count; ++i)
            all.append(QStringLiteral("줄 %1").arg(i));
        return all.join(u'\n');
    };
    editor.setText(lines(3));
    const int three = editor.contentHeight();
    EXPECT_GT(three, 2 * line);
    EXPECT_LE(three, 3 * line);
    EXPECT_EQ(editor.height(), three);

    editor.setText(lines(11));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.contentHeight(), ChatTextEditor::maximumLines * line);
    EXPECT_EQ(editor.height(), ChatTextEditor::maximumLines * line);
    EXPECT_GT(editor.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(editor.viewport()->rect().contains(editor.cursorRect()));
    editor.moveCursor(QTextCursor::Start);
    EXPECT_TRUE(editor.viewport()->rect().contains(editor.cursorRect()));

    editor.setText(lines(3));
    EXPECT_EQ(editor.contentHeight(), three);
}

// The owner's text wins on updates, typing keeps the caret, and only the user's changes are
// reported back.
TEST_F(ChatTextEditorTest, OutsideTextReplacesOnlyWhenItDiffers)
{
    ChatTextEditor &editor = make();
    QSignalSpy edited(&editor, &ChatTextEditor::textEdited);
    typeText(&editor, QStringLiteral("abcd"));
    ASSERT_EQ(edited.size(), 4);
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("abcd"));
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(2);
    editor.setTextCursor(cursor);

    editor.setText(QStringLiteral("abcd")); // the same text, as after typing
    EXPECT_EQ(editor.textCursor().position(), 2);
    editor.setText(QString()); // cleared after sending
    EXPECT_EQ(editor.toPlainText(), QString());
    EXPECT_EQ(edited.size(), 4);

    preedit(&editor, QStringLiteral("ㅎ"));
    EXPECT_EQ(edited.last().at(0).toString(), QStringLiteral("ㅎ"));
}

TEST_F(ChatTextEditorTest, ARaisedFocusTokenFocusesOnce)
{
    ChatTextEditor &editor = make();
    auto *other = new QLineEdit(m_page.get());
    other->show();
    other->setFocus();
    editor.setFocusToken(0); // the first value takes no focus
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());

    editor.setFocusToken(1);
    EXPECT_FALSE(editor.hasFocus()); // on the next turn
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.hasFocus());

    other->setFocus();
    editor.setFocusToken(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
}

} // namespace
} // namespace quorlin::ui::chat
