// Typing in the rich memo editor: Return, Backspace and Tab rules, typed block and inline
// markers, input-method commits, the clipboard, checkbox clicks and the context menu.
#include "editorsfixture.h"
#include "ui/editors/richmemotextview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using markdown::RichMemoDocument;
using Block = RichMemoDocument::Block;
using Bit = RichMemoDocument::InlineBit;
using Inline = RichMemoDocument::Inline;

// Types into a shown, focused view as a user would and compares the Markdown that results. SetUp()
// builds the view, start() loads a text and places the caret, and the helpers then send key
// events, clicks or clipboard data. One test can run many cases on the same view because load()
// replaces the text and its undo history. Positions count the text without its markers, so
// position 0 of "# a" is in front of the "a".
class RichMemoTypingTest : public test::EditorsFixture {
protected:
    // The base fixture is set up before the view exists. Showing and focusing the view lets key
    // events, layout and mouse positions work as they do in a window.
    void SetUp() override
    {
        EditorsFixture::SetUp();
        m_view = std::make_unique<RichMemoTextView>();
        m_view->resize(480, 300);
        m_view->show();
        m_view->setFocus();
    }

    RichMemoTextView &view() { return *m_view; }

    // Loads markdown and puts the caret at position (-1: the end).
    void start(const QString &markdown, int position = -1)
    {
        m_view->load(markdown);
        // The last caret position is one less than the character count, which includes the final
        // paragraph separator.
        caretTo(position < 0 ? m_view->document()->characterCount() - 1 : position);
    }

    // The anchor is set first and the caret is then moved with KeepAnchor, so the caret ends at
    // position whichever side the anchor is on. Without an anchor both moves go to the same place
    // and nothing is selected; caretTo(end, 0) selects the whole text.
    void caretTo(int position, int anchor = -1)
    {
        QTextCursor cursor(m_view->document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        m_view->setTextCursor(cursor);
    }

    // Types text a character (code point) at a time.
    void type(const QString &text)
    {
        for (qsizetype k = 0; k < text.size(); ++k) {
            // A character outside the basic plane is two QChars. Both go in one event, as a
            // keyboard would send them, and k skips the second half; sent apart, each event would
            // carry half a character.
            const qsizetype n = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
            // The key code is unknown, so only the text of the event says what is typed.
            QTest::sendKeyEvent(QTest::Click, m_view.get(), Qt::Key_unknown, text.mid(k, n),
                                Qt::NoModifier);
            k += n - 1;
        }
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_view.get(), key, modifiers);
    }

    // Where the first line of paragraph number starts, in viewport coordinates.
    QPointF firstLine(int number, qreal x)
    {
        const QTextBlock block = m_view->document()->findBlockByNumber(number);
        const QTextLine line = block.layout()->lineAt(0);
        // The middle of the line is used, so rounding to whole pixels for a click cannot slip into
        // a neighbouring line.
        return {x, block.layout()->position().y() + line.y() + line.height() / 2};
    }

    // Created in SetUp() once the base fixture is ready, and destroyed with the fixture object,
    // after TearDown().
    std::unique_ptr<RichMemoTextView> m_view;
};

// Return at the end of a title starts a body line, while inside a title both halves stay titles.
// At the start it puts an empty body line above. Lists, quotes and literal lines go on with their
// own block, and a new checklist item is open even after a ticked one.
TEST_F(RichMemoTypingTest, ReturnRules)
{
    const struct {
        const char *markdown;
        int caret; // -1: the end
        const char *expected; // after Return and typing "x"
    } cases[] = {
        {"# 제목", -1, "# 제목\nx"},
        {"# 제목", 1, "# 제\n# x목"},
        {"# 제목", 0, "\n# x제목"},
        {"- [x] 끝", -1, "- [x] 끝\n- [ ] x"},
        {"  - a", -1, "  - a\n  - x"},
        {"1. a", -1, "1. a\n2. x"},
        {"> a", -1, "> a\n> x"},
        {"a", -1, "a\nx"},
        {"```\nb", -1, "```\nb\nx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " @" + std::to_string(c.caret));
        start(QString::fromUtf8(c.markdown), c.caret);
        key(Qt::Key_Return);
        // The typed x shows where the caret landed and which block the new text belongs to.
        type(QStringLiteral("x"));
        EXPECT_EQ(view().markdown(), QString::fromUtf8(c.expected));
    }

    // An empty list line ends one level at a time, adding no line.
    start(QStringLiteral("- a\n    - "));
    for (const char *expected : {"- a\n  - ", "- a\n- ", "- a\n"}) {
        key(Qt::Key_Return);
        EXPECT_EQ(view().markdown(), QString::fromUtf8(expected));
        EXPECT_EQ(view().undoActionName(), QStringLiteral("목록 끝내기"));
    }
    view().undo();
    EXPECT_EQ(view().markdown(), QStringLiteral("- a\n- "));
}

// Backspace at the start of a paragraph first takes away one level or the block itself; only a
// body paragraph is joined to the one above. Tab moves a list item from anywhere in its text but
// inserts a tab character in body text. The item with twelve spaces is at depth 6, where Tab does
// nothing more.
TEST_F(RichMemoTypingTest, BackspaceAndTabRules)
{
    const struct {
        const char *markdown;
        int caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *expected;
    } cases[] = {
        {"> a", 0, Qt::Key_Backspace, Qt::NoModifier, "a"},
        {"    - a", 0, Qt::Key_Backspace, Qt::NoModifier, "  - a"},
        {"# a", 0, Qt::Key_Backspace, Qt::NoModifier, "a"},
        {"a\nb", 2, Qt::Key_Backspace, Qt::NoModifier, "ab"},
        {"a", 1, Qt::Key_Tab, Qt::NoModifier, "a\t"},
        {"- a", 1, Qt::Key_Tab, Qt::NoModifier, "  - a"},
        {"            - a", 1, Qt::Key_Tab, Qt::NoModifier, "            - a"},
        {"- a", 1, Qt::Key_Backtab, Qt::ShiftModifier, "- a"},
        {"  1. a", 1, Qt::Key_Backtab, Qt::ShiftModifier, "1. a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " @" + std::to_string(c.caret));
        start(QString::fromUtf8(c.markdown), c.caret);
        key(c.key, c.modifiers);
        EXPECT_EQ(view().markdown(), QString::fromUtf8(c.expected));
    }

    // Tab over a selection indents every list item in it.
    start(QStringLiteral("- a\n- b\nc"));
    // The selection also covers the body line "c", which must neither be indented nor replaced by
    // a tab character.
    caretTo(view().document()->characterCount() - 1, 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(view().markdown(), QStringLiteral("  - a\n  - b\nc"));

    // Deleting everything leaves an empty body line, a title's format included.
    start(QStringLiteral("# 제목\n- 본문"));
    caretTo(view().document()->characterCount() - 1, 0);
    key(Qt::Key_Backspace);
    EXPECT_EQ(view().markdown(), QString());
    EXPECT_EQ(view().trailingBlock(), Block::body());
    EXPECT_TRUE(view().showsPlaceholder());
}

// A marker converts when its closing space is typed at the start of a body line. On a list item
// only the checkbox marker works, and it keeps the depth: "[ ] " on a bullet at depth 2 gives a
// checklist item at depth 2. Titles and numbered items keep typed markers as text, and so does
// "[x] ".
TEST_F(RichMemoTypingTest, TypedBlockMarkers)
{
    const struct {
        const char *markdown; // where typing starts, at the end
        const char *typed;
        Block block; // of the last paragraph afterwards
        const char *text; // its text
    } cases[] = {
        {"", "- x", Block::bullet(0), "x"},
        {"", "* x", Block::bullet(0), "x"},
        {"", "+ x", Block::bullet(0), "x"},
        {"", "1. x", Block::numbered(0), "x"},
        {"", "1) x", Block::numbered(0), "x"},
        {"", "[] x", Block::checklist(0, false), "x"},
        {"", "[ ] x", Block::checklist(0, false), "x"},
        {"", "# x", Block::heading(1), "x"},
        {"", "## x", Block::heading(2), "x"},
        {"", "### x", Block::heading(3), "x"},
        {"", "> x", Block::quote(), "x"},
        {"", "[x] x", Block::body(), "[x] x"},
        {"", "a # x", Block::body(), "a # x"},
        {"", "#x", Block::body(), "#x"},
        {"    - ", "[ ] x", Block::checklist(2, false), "x"},
        {"    - ", "- x", Block::bullet(2), "- x"},
        {"1. ", "# x", Block::numbered(0), "# x"},
        {"# ", "> x", Block::heading(1), "> x"},
        {"", "😀 - x", Block::body(), "😀 - x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " + " + c.typed);
        start(QString::fromUtf8(c.markdown));
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(view().trailingBlock(), c.block);
        EXPECT_EQ(view().document()->lastBlock().text(), QString::fromUtf8(c.text));
    }

    // Two steps: undoing the conversion gives the marker back, the caret behind it.
    start(QString());
    type(QStringLiteral("- "));
    EXPECT_EQ(view().undoActionName(), QStringLiteral("서식으로 바꾸기"));
    // The first undo takes back only the conversion, so someone who wanted a literal "- " can keep
    // it. The second removes both typed characters at once.
    view().undo();
    EXPECT_EQ(view().toPlainText(), QStringLiteral("- "));
    EXPECT_EQ(view().trailingBlock(), Block::body());
    EXPECT_EQ(view().textCursor().position(), 2);
    view().undo();
    EXPECT_EQ(view().toPlainText(), QString());
}

// Export escapes markers that are plain text, so the expected strings tell the outcomes apart:
// "**b**" was converted, "a\*b\*" was not. A letter or an emoji right before the opening marker
// prevents conversion, a bracket does not. Code may have spaces around its content but cannot
// consist of spaces only. In the literal block nothing is escaped either way.
TEST_F(RichMemoTypingTest, TypedInlineMarkers)
{
    const struct {
        const char *markdown;
        const char *typed;
        const char *expected; // Markdown afterwards
    } cases[] = {
        {"", "**굵게**", "**굵게**"},
        {"", "**굵게**x", "**굵게**x"},
        {"", "__굵게__", "**굵게**"},
        {"", "~~취소~~", "~~취소~~"},
        {"", "(*b*)", "(*b*)"},
        {"", "a*b*", "a\\*b\\*"},
        {"", "` a `", "` a `"},
        {"", "`  `", "\\`  \\`"},
        {"", "**b**c", "**b**c"},
        {"", "😀*b*", "😀\\*b\\*"},
        {"", "*😀*", "*😀*"},
        {"```\n", "**a**", "```\n**a**"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " + " + c.typed);
        start(QString::fromUtf8(c.markdown));
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(view().markdown(), QString::fromUtf8(c.expected));
    }

    // Content may not start with a space.
    start(QString());
    type(QStringLiteral("x * a*"));
    EXPECT_EQ(view().toPlainText(), QStringLiteral("x * a*"));

    // After a conversion the next character is plain; the conversion is its own step.
    start(QString());
    type(QStringLiteral("*a*"));
    EXPECT_EQ(view().undoActionName(), QStringLiteral("서식으로 바꾸기"));
    EXPECT_EQ(view().currentInline(), Inline());
    view().undo();
    EXPECT_EQ(view().toPlainText(), QStringLiteral("*a*"));

    // "*" may not close before a letter: inserted between "b" and "c" it stays.
    start(QString());
    type(QStringLiteral("*bc"));
    key(Qt::Key_Left);
    type(QStringLiteral("*"));
    EXPECT_EQ(view().toPlainText(), QStringLiteral("*b*c"));

    // Nothing converts inside code.
    start(QStringLiteral("`**b*`"));
    // The code run holds the four characters "**b*", so 4 is its end and the typed star joins the
    // run. Outside code it would complete a bold pair.
    caretTo(4);
    type(QStringLiteral("*"));
    EXPECT_EQ(view().toPlainText(), QStringLiteral("**b**"));

    // The pure checks, for what typing cannot reach directly.
    EXPECT_FALSE(RichMemoTextView::inlineShortcut(QStringLiteral("*b*"), u'c'));
    EXPECT_TRUE(RichMemoTextView::inlineShortcut(QStringLiteral("**b**"), u'c'));
    EXPECT_FALSE(RichMemoTextView::inlineShortcut(QStringLiteral("**"), QChar()));
}

// Composed text is not in the document until it is committed, so marker checks must wait for the
// commit. A commit may bring several characters at once, such as a syllable together with its
// closing "**".
TEST_F(RichMemoTypingTest, InputMethodCommitsFirst)
{
    // A marker completed by a commit converts; a composition never does.
    start(QString());
    commit(&view(), QStringLiteral("**굵"));
    preedit(&view(), QStringLiteral("게"));
    EXPECT_EQ(view().toPlainText(), QStringLiteral("**굵"));
    commit(&view(), QStringLiteral("게**"));
    EXPECT_EQ(view().markdown(), QStringLiteral("**굵게**"));

    start(QString());
    commit(&view(), QStringLiteral("#"));
    // A composed space after "#" looks like a finished marker on screen, yet the line stays body
    // until the space is committed.
    preedit(&view(), QStringLiteral(" "));
    EXPECT_EQ(view().trailingBlock(), Block::body());
    commit(&view(), QStringLiteral(" "));
    EXPECT_EQ(view().trailingBlock(), Block::heading(1));

    // Return, Tab and Backspace commit the syllable, then act on the committed text.
    start(QStringLiteral("- a"));
    preedit(&view(), QStringLiteral("하"));
    key(Qt::Key_Return);
    EXPECT_EQ(view().markdown(), QStringLiteral("- a하\n- "));
    preedit(&view(), QStringLiteral("한"));
    key(Qt::Key_Tab);
    EXPECT_EQ(view().markdown(), QStringLiteral("- a하\n  - 한"));
    // The syllable is committed first and Backspace then deletes it, which leaves "> a" as it was.
    // Acting before the commit would have removed the "a" instead.
    start(QStringLiteral("> a"));
    preedit(&view(), QStringLiteral("ㅎ"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(view().markdown(), QStringLiteral("> a"));
}

// Copying offers the same selection as Markdown for this editor and as readable text for others.
// In the readable form a level is four spaces instead of two, checkboxes become ☑ and ☐, and a
// line break inside a paragraph becomes a newline.
TEST_F(RichMemoTypingTest, CopyWritesMarkdownAndReadableText)
{
    start(QStringLiteral("1. a\n  1. 둘\n  2. 셋<br>넷\n- [x] 끝\n- [ ] 열림\n본문"));
    const int second = view().document()->findBlockByNumber(1).position();
    caretTo(view().document()->characterCount() - 1, second);
    view().copy();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(QString::fromUtf8(data->data(RichMemoTextView::markdownMimeType)),
              QStringLiteral("  1. 둘\n  2. 셋<br>넷\n- [x] 끝\n- [ ] 열림\n본문"));
    EXPECT_EQ(data->text(), QStringLiteral("    1. 둘\n    2. 셋\n넷\n☑ 끝\n☐ 열림\n본문"));
    EXPECT_TRUE(data->html().contains(QStringLiteral("☑ 끝")));

    // A paragraph that starts before the selection gets no marker.
    const int third = view().document()->findBlockByNumber(2).position();
    // The third paragraph is "셋", a line break and "넷". Offsets 1 to 3 select the break and "넷",
    // so the copy begins in the middle of the item and a "2." in front would be wrong.
    caretTo(third + 3, third + 1);
    view().copy();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("\n넷"));
}

// The first pasted line joins the text at the caret and loses its own marker, unless the paragraph
// is empty: "# T" on "- x" gives "- xT", on an empty bullet it stays a title. Further plain lines
// take the item's block, with new checkboxes open. Once the pasted text has markers of its own,
// its remaining lines keep their own blocks. CRLF and a lone CR both count as line ends.
TEST_F(RichMemoTypingTest, PasteFitsTheParagraph)
{
    const struct {
        const char *markdown;
        const char *pasted;
        const char *expected;
    } cases[] = {
        {"- x", "hello", "- xhello"},
        {"  - x", "a\nb\nc", "  - xa\n  - b\n  - c"},
        {"- x", "# T\nb", "- xT\nb"},
        {"- [x] x", "a\nb", "- [x] xa\n- [ ] b"},
        {"1. x", "a\n\nb", "1. xa\n\n2. b"},
        {"> x", "a\n- b", "> xa\n- b"},
        {"a", "b\r\nc\rd", "ab\nc\nd"},
        {"- ", "# T\nb", "# T\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " + " + c.pasted);
        start(QString::fromUtf8(c.markdown));
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        view().paste();
        EXPECT_EQ(view().markdown(), QString::fromUtf8(c.expected));
    }

    // The own format wins over the text; a megabyte pastes in one restyle.
    start(QString());
    // The clipboard takes ownership of the data object, so it is allocated with new and not
    // deleted here.
    auto *both = new QMimeData;
    both->setData(RichMemoTextView::markdownMimeType, QByteArray("**굵게**"));
    both->setText(QStringLiteral("굵게"));
    QGuiApplication::clipboard()->setMimeData(both);
    view().paste();
    EXPECT_EQ(view().markdown(), QStringLiteral("**굵게**"));

    start(QString());
    QStringList lines;
    // The size counts characters plus one for each newline, so the loop ends at the first line
    // that brings the text to 1048576.
    for (qsizetype size = 0; size < 1024 * 1024;) {
        lines << QStringLiteral("- 항목 %1 **굵게** 그리고 긴 문장을 이어서 써요").arg(lines.size());
        size += lines.last().size() + 1;
    }
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    const int restyles = view().restyleCount();
    view().paste();
    // Restyling once per pasted paragraph would make a large paste very slow, so the count may
    // rise by exactly one.
    EXPECT_EQ(view().restyleCount(), restyles + 1);
    EXPECT_EQ(view().document()->blockCount(), lines.size());

    // Files go to the paste handler first; an image without one pastes nothing.
    start(QStringLiteral("a"));
    auto *image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    view().paste();
    EXPECT_EQ(view().markdown(), QStringLiteral("a"));
    QList<QUrl> taken;
    // Returning true tells the view that the files are taken. The data also carries the path as
    // text, which must then not be pasted.
    view().setPasteFilesHandler([&](const QList<QUrl> &files) {
        taken = files;
        return true;
    });
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    files->setText(QStringLiteral("/tmp/a.txt"));
    QGuiApplication::clipboard()->setMimeData(files);
    view().paste();
    EXPECT_EQ(taken.size(), 1);
    EXPECT_EQ(view().markdown(), QStringLiteral("a"));
}

// A click in the box column toggles the item without moving the caret, which stays at 2 in the
// first paragraph. The second item is at depth 2, so its column runs from 64 to 96 and x = 80 hits
// the middle. Ticking and clearing have their own undo names.
TEST_F(RichMemoTypingTest, CheckboxClicksToggleInPlace)
{
    start(QStringLiteral("- [ ] 하나\n    - [ ] 둘"), 2);
    QCoreApplication::processEvents();
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, firstLine(1, 80).toPoint());
    EXPECT_EQ(view().markdown(), QStringLiteral("- [ ] 하나\n    - [x] 둘"));
    EXPECT_EQ(view().undoActionName(), QStringLiteral("체크"));
    EXPECT_EQ(view().textCursor().position(), 2);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, firstLine(1, 80).toPoint());
    EXPECT_EQ(view().markdown(), QStringLiteral("- [ ] 하나\n    - [ ] 둘"));
    EXPECT_EQ(view().undoActionName(), QStringLiteral("체크 해제"));
    view().undo();
    EXPECT_EQ(view().markdown(), QStringLiteral("- [ ] 하나\n    - [x] 둘"));

    // Beside the box the click places the caret.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, firstLine(0, 200).toPoint());
    EXPECT_EQ(view().markdown(), QStringLiteral("- [ ] 하나\n    - [x] 둘"));
    EXPECT_EQ(view().textCursor().block().blockNumber(), 0);
    EXPECT_GT(view().textCursor().position(), 0);

    // An empty document shows the marker of its first line.
    start(QStringLiteral("- [ ] "));
    (void)view().grab();
    EXPECT_EQ(view().lastMarkerCount(), 1);
}

// Separators at the start, at the end and next to each other are removed, so six entries shrink to
// "a", one separator and "b". The view's own menu is then held to the same shape.
TEST_F(RichMemoTypingTest, ContextMenuIsTrimmed)
{
    QMenu made;
    made.addSeparator();
    made.addAction(QStringLiteral("a"));
    made.addSeparator();
    made.addSeparator();
    made.addAction(QStringLiteral("b"));
    made.addSeparator();
    RichMemoTextView::tidySeparators(&made);
    QStringList shape;
    for (QAction *action : made.actions())
        shape << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(shape, (QStringList{QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("b")}));

    start(QStringLiteral("글자"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            view().viewport()->mapToGlobal(QPoint(10, 10)));
    // sendEvent() returns while the menu is still open, so the test can find it as the active
    // popup. A menu run in its own event loop would block here.
    QCoreApplication::sendEvent(view().viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    const QList<QAction *> actions = menu->actions();
    // first() and last() need a list that is not empty, so this check has to stop the test.
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_FALSE(actions.first()->isSeparator());
    EXPECT_FALSE(actions.last()->isSeparator());
    for (qsizetype k = 0; k < actions.size(); ++k) {
        // An entry with a submenu counts as a failure, so the menu has to stay flat.
        EXPECT_FALSE(actions[k]->menu()) << actions[k]->text().toStdString();
        if (k > 0) {
            EXPECT_FALSE(actions[k]->isSeparator() && actions[k - 1]->isSeparator());
        }
    }
    // The popup is closed before the next one opens, so that activePopupWidget() does not return
    // the old menu.
    menu->close();

    // Deleting everything through the menu also leaves a body line.
    start(QStringLiteral("# 제목"));
    caretTo(view().document()->characterCount() - 1, 0);
    QCoreApplication::sendEvent(view().viewport(), &event);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    // The entry is found by its object name, which does not depend on the translated label. The
    // lookup gives null if the name changes, so it is asserted before use.
    QAction *remove = menu->findChild<QAction *>(QStringLiteral("edit-delete"));
    ASSERT_TRUE(remove);
    remove->trigger();
    menu->close();
    // The menu's delete follows the same rule as Backspace over the whole text: the title's format
    // goes along with its text.
    EXPECT_EQ(view().markdown(), QString());
    EXPECT_EQ(view().trailingBlock(), Block::body());
}

} // namespace
} // namespace quorlin::ui::editors
