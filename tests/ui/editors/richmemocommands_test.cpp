// The formatting commands of the rich memo editor: the catalogue-backed command list, the
// paragraph rules, inline toggles, undo steps and names, the editor link, the "서식" menu route,
// the format state and the toolbar.
#include "editorsfixture.h"
#include "support/layoutcheck.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/editors/markdowncommands.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotextview.h"
#include "ui/editors/richmemotoolbar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using markdown::RichMemoDocument;
using Block = RichMemoDocument::Block;
using Bit = RichMemoDocument::InlineBit;
using Inline = RichMemoDocument::Inline;
using Command = design::MarkdownCommand;

// Selections are given in document positions, not in Markdown offsets: markers such as "**" or "#
// " are formatting in the view and take up no characters there. Most tests load Markdown, select,
// perform a command and compare the Markdown written back.
class RichMemoCommandsTest : public test::EditorsFixture {
protected:
    static void select(RichMemoTextView &view, int from, int to)
    {
        QTextCursor cursor(view.document());
        // The first call moves anchor and caret together, the second only the caret. Equal values
        // therefore leave a bare caret, which several tests use on purpose.
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }

    static void selectAll(RichMemoTextView &view)
    {
        // The character count includes the final paragraph separator, so the last valid position
        // is one less: a document holding "a" counts 2 and ends at 1.
        select(view, 0, view.document()->characterCount() - 1);
    }
};

TEST_F(RichMemoCommandsTest, CommandsReadTheCatalogue)
{
    const auto &all = MarkdownCommands::all();
    // Stops the test on a wrong size, since first() and last() below need a non-empty list.
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all.first(), Command::title);
    EXPECT_EQ(all.last(), Command::strikethrough);
    // A sample of the catalogue: each tooltip is the title followed by its shortcut in
    // parentheses. The strings are UTF-8 literals and have to be converted before comparing.
    const struct {
        Command command;
        const char *title;
        const char *tooltip;
        const char *symbol;
    } cases[] = {
        {Command::title, "제목", "제목 (Ctrl+Shift+T)", "textformat.size.larger.ko"},
        {Command::body, "본문", "본문 (Ctrl+Shift+B)", "text.justify.leading"},
        {Command::bulleted, "구분점 목록", "구분점 목록 (Ctrl+Shift+7)", "list.bullet"},
        {Command::quote, "인용", "인용 (Ctrl+')", "text.quote"},
        {Command::bold, "굵게", "굵게 (Ctrl+B)", "bold"},
        {Command::strikethrough, "취소선", "취소선 (Ctrl+Shift+X)", "strikethrough"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(MarkdownCommands::title(c.command), QString::fromUtf8(c.title));
        EXPECT_EQ(MarkdownCommands::tooltip(c.command), QString::fromUtf8(c.tooltip));
        EXPECT_EQ(MarkdownCommands::symbolName(c.command), QString::fromUtf8(c.symbol));
    }
    // Runs over the whole list and not just the sample, so a command added without a matching
    // theme icon name is caught here.
    for (const Command command : all)
        EXPECT_FALSE(design::SymbolIcons::themeIconName(MarkdownCommands::symbolName(command)).isEmpty());
}

TEST_F(RichMemoCommandsTest, ParagraphRules)
{
    // A command clears its style only if the selected paragraphs all have it; otherwise it gives
    // it to them all. So "- a, 1. b" becomes two bullets, while three nested bullets turn into
    // plain text and lose their indent. Checked and unchecked items count as the same style, and
    // changing a list's kind keeps its indent. Blank lines in a wider selection are skipped, yet a
    // caret on a blank line marks it: position 2 in "a\n\nb" gives "## ". In the last case, 1 to 3
    // merely touches the end of "a", and that paragraph is numbered too.
    const struct {
        const char *markdown;
        int from;
        int to; // -1: the end
        Command command;
        const char *expected;
    } cases[] = {
        {"", 0, 0, Command::title, "# "},
        {"# h", 1, 1, Command::body, "h"},
        {"- a\n  - b\n    - c", 0, -1, Command::bulleted, "a\nb\nc"},
        {"- a\n1. b", 0, -1, Command::bulleted, "- a\n- b"},
        {"    1. a", 0, 0, Command::checklist, "    - [ ] a"},
        {"- [x] a\n- [ ] b", 0, -1, Command::checklist, "a\nb"},
        {"> a\nb", 0, -1, Command::quote, "> a\n> b"},
        {"> a\n> b", 0, -1, Command::quote, "a\nb"},
        {"a\n\nb", 0, -1, Command::title, "# a\n\n# b"},
        {"a\n\nb", 2, 2, Command::heading, "a\n## \nb"},
        {"a\n", 0, 2, Command::subheading, "### a\n"},
        {"1. a\n2. ", 0, -1, Command::numbered, "a\n"},
        {"a\nb", 1, 3, Command::numbered, "1. a\n2. b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.markdown) + " / " + MarkdownCommands::title(c.command).toStdString());
        // A new view for each case starts with an empty undo history, which the checks after the
        // undo depend on.
        RichMemoTextView view;
        view.show();
        view.load(QString::fromUtf8(c.markdown));
        // The end is looked up after loading because it depends on the loaded document, not on the
        // length of the Markdown.
        select(view, c.from, c.to < 0 ? view.document()->characterCount() - 1 : c.to);
        EXPECT_TRUE(view.perform(c.command));
        EXPECT_EQ(view.markdown(), QString::fromUtf8(c.expected));
        EXPECT_EQ(view.undoActionName(), MarkdownCommands::title(c.command));
        // One undo reverts the whole command, its restyle included.
        view.undo();
        EXPECT_EQ(view.markdown(), QString::fromUtf8(c.markdown));
        // Nothing is left to undo, so loading adds no step of its own and the command with its
        // restyle was a single one.
        EXPECT_FALSE(view.document()->isUndoAvailable());
        EXPECT_TRUE(view.document()->isRedoAvailable());
    }
}

TEST_F(RichMemoCommandsTest, InlineTogglesAndTheirReport)
{
    RichMemoTextView view;
    view.show();
    // Only the first letter is bold. The report holds the styles shared by the whole selection, so
    // it is empty, and the first toggle extends bold to both letters where a second one removes
    // it.
    view.load(QStringLiteral("**x**y"));
    selectAll(view);
    EXPECT_EQ(view.currentInline(), Inline());
    ASSERT_TRUE(view.perform(Command::bold));
    EXPECT_EQ(view.markdown(), QStringLiteral("**xy**"));
    EXPECT_EQ(view.currentInline(), Inline(Bit::bold));
    ASSERT_TRUE(view.perform(Command::bold));
    EXPECT_EQ(view.markdown(), QStringLiteral("xy"));
    // Clearing the last style has to remove the property, not leave it at zero: a run that still
    // carries it fails here.
    for (const auto &run : allRuns(*view.document()))
        EXPECT_FALSE(run.format.hasProperty(RichMemoStyler::inlineBits)) << run.text.toStdString();

    // Line breaks alone report every bit.
    view.load(QStringLiteral("*a*\n\n\n~~b~~"));
    // The text sits at 0 and 4 with three breaks between, so 1 to 3 covers breaks only. No letter
    // narrows the report and all four bits stay set: 1 + 2 + 4 + 8 = 15.
    select(view, 1, 3);
    EXPECT_EQ(view.currentInline().toInt(), 15);
    // Now the italic letter is included along with the breaks, and "b" at 4 stays outside. The
    // breaks do not weaken the report, which is italic alone.
    select(view, 0, 4);
    EXPECT_EQ(view.currentInline(), Inline(Bit::italic));

    // A caret changes only what is typed next; the command does not join the typing.
    view.load(QStringLiteral("a"));
    select(view, 1, 1);
    EXPECT_TRUE(view.perform(Command::italic));
    // The document is untouched so far; the italic is held for the next typed character, as the
    // result "a*b*" then shows.
    EXPECT_EQ(view.markdown(), QStringLiteral("a"));
    EXPECT_EQ(view.currentInline(), Inline(Bit::italic));
    typeText(&view, QStringLiteral("b"));
    EXPECT_EQ(view.markdown(), QStringLiteral("a*b*"));
    // Typing is a step without a name, so the italic command's name must not linger on it.
    EXPECT_EQ(view.undoActionName(), QString());
    selectAll(view);
    EXPECT_TRUE(view.perform(Command::strikethrough));
    EXPECT_EQ(view.undoActionName(), QStringLiteral("취소선"));
    // Takes back the strikethrough alone and leaves the typed letter, so the command did not merge
    // with the typing before it.
    view.undo();
    EXPECT_EQ(view.markdown(), QStringLiteral("a*b*"));
}

TEST_F(RichMemoCommandsTest, ReadOnlyAndComposition)
{
    RichMemoTextView view;
    view.show();
    view.load(QStringLiteral("a"));
    view.setReadOnly(true);
    selectAll(view);
    // A paragraph command and an inline one are both tried, because each has to refuse and leave
    // the text as it was.
    EXPECT_FALSE(view.perform(Command::title));
    EXPECT_FALSE(view.perform(Command::bold));
    EXPECT_EQ(view.markdown(), QStringLiteral("a"));

    view.setReadOnly(false);
    select(view, 1, 1);
    // The syllable is still being composed and is not yet part of the document. The command has to
    // commit it first, otherwise it would be lost or end up outside the new heading.
    preedit(&view, QStringLiteral("하"));
    EXPECT_TRUE(view.perform(Command::title));
    EXPECT_FALSE(view.hasPreedit());
    EXPECT_EQ(view.markdown(), QStringLiteral("# a하"));
    // Undo removes the heading but keeps the composed syllable, so the commit is not part of the
    // command's step.
    view.undo();
    EXPECT_EQ(view.markdown(), QStringLiteral("a하"));
}

TEST_F(RichMemoCommandsTest, LinkMenuRouteAndFocus)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    // A plain text edit that can hold focus but is no rich memo editor, used below to show that
    // the menu route does not act on just any text widget.
    auto *chatInput = new QTextEdit(&window);
    auto *editor = new RichMemoEditor;
    column->addWidget(field);
    column->addWidget(chatInput);
    column->addWidget(editor);
    // The test keeps its own reference, so the link outlives the editor and can still be called
    // after the editor is deleted.
    auto link = std::make_shared<MarkdownEditorLink>();
    editor->setLink(link);
    editor->setMarkdown(QStringLiteral("장보기"));

    // Not shown yet: nothing happens.
    EXPECT_FALSE(link->perform(Command::bulleted));
    window.show();
    QCoreApplication::processEvents();

    // Focus starts elsewhere, so the check after the command proves that the link moves it to the
    // text view. The menu route below differs: it goes to whatever already has focus.
    field->setFocus();
    EXPECT_TRUE(link->perform(Command::bulleted));
    EXPECT_TRUE(editor->textView()->hasFocus());
    EXPECT_EQ(editor->markdown(), QStringLiteral("- 장보기"));

    // The menu reaches the focused editor, and nothing else.
    chatInput->setFocus();
    EXPECT_FALSE(design::sendMarkdownCommand(Command::title));
    EXPECT_EQ(editor->markdown(), QStringLiteral("- 장보기"));
    editor->textView()->setFocus();
    // Quote replaces the bullet instead of nesting with it, as a paragraph has one block style at
    // a time.
    EXPECT_TRUE(design::sendMarkdownCommand(Command::quote));
    EXPECT_EQ(editor->markdown(), QStringLiteral("> 장보기"));

    // Shift+Ctrl+7 arrives as "&" under X11; the entry's bindings still reach the command.
    QAction bulleted(&window);
    // The action takes all of the entry's bindings, since a single key sequence would miss the
    // form in which the shifted digit arrives.
    bulleted.setShortcuts(MarkdownCommands::entry(Command::bulleted).bindings());
    window.addAction(&bulleted);
    QObject::connect(&bulleted, &QAction::triggered, &window,
                     [] { design::sendMarkdownCommand(Command::bulleted); });
    QTest::keyClick(editor->textView(), Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->markdown(), QStringLiteral("- 장보기"));

    // The link is not told by the test. It has to notice that its editor is gone and answer false
    // rather than reach a deleted object.
    delete editor;
    EXPECT_FALSE(link->perform(Command::title));
}

TEST_F(RichMemoCommandsTest, FormatStateChangesOnlyOnChange)
{
    // Lists, quotes and literal blocks count as body as well, so they report it next to their own
    // command. Heading levels 1 and 3 map to title and subheading; level 4 has no command, and
    // neither does the code style, so that row is empty.
    const struct {
        Block block;
        Inline style;
        QList<Command> active;
    } cases[] = {
        {Block::body(), {}, {Command::body}},
        {Block::heading(1), Bit::bold, {Command::title, Command::bold}},
        {Block::heading(3), {}, {Command::subheading}},
        {Block::heading(4), Bit::code, {}},
        {Block::bullet(2), Bit::italic | Bit::strikethrough,
         {Command::body, Command::bulleted, Command::italic, Command::strikethrough}},
        {Block::checklist(0, true), {}, {Command::body, Command::checklist}},
        {Block::quote(), Bit::bold | Bit::italic | Bit::strikethrough,
         {Command::body, Command::quote, Command::bold, Command::italic, Command::strikethrough}},
        {Block::literal(), {}, {Command::body}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block.token().toStdString());
        QList<Command> active;
        // Walking the catalogue in its order makes the expected lists order-sensitive: body comes
        // before bulleted, and block commands before inline ones.
        for (const Command command : MarkdownCommands::all()) {
            if (RichMemoFormatState::isActive(command, c.block, c.style))
                active.append(command);
        }
        EXPECT_EQ(active, c.active);
    }

    // Declared before the editor, so it is destroyed after it and the editor never holds a state
    // that is already gone.
    RichMemoFormatState state;
    QSignalSpy changed(&state, &RichMemoFormatState::changed);
    RichMemoEditor editor;
    editor.setFormatState(&state);
    editor.show();
    // In document positions "a" is at 0, "b" at 2 and "c" at 4, with the end at 5. Moving to 2
    // stays in body text and must not signal; moving to 5 enters the heading and signals once.
    editor.setMarkdown(QStringLiteral("a\nb\n# c"));
    QCoreApplication::processEvents();
    // The first paragraph is plain body text, which equals the state's starting value, so even the
    // first report stays silent.
    EXPECT_EQ(changed.size(), 0);
    QTextCursor cursor = editor.textView()->textCursor();
    cursor.setPosition(2);
    editor.textView()->setTextCursor(cursor);
    EXPECT_EQ(state.block(), Block::body()); // written on the next turn, not at once
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);
    cursor.setPosition(5);
    editor.textView()->setTextCursor(cursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.block(), Block::heading(1));
    EXPECT_EQ(changed.size(), 1);
    // The setter itself compares values: writing the block it already holds emits nothing.
    state.setBlock(Block::heading(1));
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(RichMemoCommandsTest, ToolbarShowsAndSends)
{
    QWidget window;
    const ToolbarAndEditor shown = addToolbarAndEditor(new QVBoxLayout(&window));
    RichMemoToolbar *toolbar = shown.toolbar;
    RichMemoEditor *editor = shown.editor;
    editor->setMarkdown(QStringLiteral("굵은 글\n#### 작은 머리"));
    window.resize(560, 300);
    window.show();
    QCoreApplication::processEvents();

    for (const Command command : {Command::bold, Command::italic, Command::strikethrough,
                                  Command::bulleted, Command::numbered, Command::checklist,
                                  Command::quote}) {
        QAbstractButton *button = toolbar->commandButton(command);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->size(), QSize(28, 24));
        EXPECT_EQ(button->toolTip(), MarkdownCommands::tooltip(command));
        EXPECT_EQ(button->accessibleName(), MarkdownCommands::title(command));
        // The caret is in unstyled body text, so no inline, list or quote button may start out
        // checked.
        EXPECT_FALSE(button->isChecked());
    }
    EXPECT_EQ(toolbar->paragraphButton()->text(), QStringLiteral("본문"));
    EXPECT_EQ(toolbar->paragraphButton()->accessibleName(), QStringLiteral("문단 모양: 본문"));
    EXPECT_GE(toolbar->paragraphButton()->width(), 76);

    // A click acts at once on the editor's selection, taking the focus back.
    QTextCursor cursor = editor->textView()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    editor->textView()->setTextCursor(cursor);
    // Focus is dropped on purpose, so that finding it on the text view after the click shows the
    // command brought it back.
    editor->textView()->clearFocus();
    QTest::mouseClick(toolbar->commandButton(Command::bold), Qt::LeftButton);
    EXPECT_EQ(editor->markdown(), QStringLiteral("**굵은** 글\n#### 작은 머리"));
    EXPECT_TRUE(editor->textView()->hasFocus());
    // The text changes within the click, but the button's checked look follows the format state,
    // which is written on a later turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar->commandButton(Command::bold)->isChecked());

    // A menu entry acts once the menu has closed.
    QList<QAction *> items = toolbar->paragraphMenu()->actions();
    // The last entry is body and the first is title. An entry's data tells whether it matches the
    // current paragraph, and the icon is present on that entry only.
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[3]->data().toBool());
    EXPECT_FALSE(items[3]->icon().isNull());
    EXPECT_TRUE(items[0]->icon().isNull());
    // Triggering leaves the text as it is; the first event loop turn runs the command, and the
    // second lets the resulting format state reach the button's label and the menu.
    items[0]->trigger();
    EXPECT_EQ(editor->markdown(), QStringLiteral("**굵은** 글\n#### 작은 머리"));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->markdown(), QStringLiteral("# **굵은** 글\n#### 작은 머리"));
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->paragraphButton()->text(), QStringLiteral("제목"));
    EXPECT_TRUE(items[0]->data().toBool());

    // A fourth-level heading reads as "부머리말" with no entry checked.
    cursor.setPosition(editor->textView()->document()->characterCount() - 1);
    editor->textView()->setTextCursor(cursor);
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->paragraphButton()->text(), QStringLiteral("부머리말"));
    for (QAction *item : toolbar->paragraphMenu()->actions())
        EXPECT_TRUE(item->icon().isNull()) << item->text().toStdString();
}

// A narrow pane takes the 8 clear before the trailing status and the paragraph face's room
// beyond its name: at its least width the toolbar has given up both and kept every control whole.
TEST_F(RichMemoCommandsTest, ANarrowToolbarGivesUpItsSpareRoomBeforeAnyControl)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // With no margins the toolbar is as wide as the window, so resizing the window sets the
    // toolbar's width directly.
    column->setContentsMargins(0, 0, 0, 0);
    const ToolbarAndEditor shown = addToolbarAndEditor(column);
    auto *status = new QLabel(QStringLiteral("저장됨"));
    shown.toolbar->setTrailing(status);
    const QAbstractButton *quote = shown.toolbar->commandButton(Command::quote);
    // right() is the last pixel inside the button, hence the extra 1: a button ending at pixel 99
    // and a status starting at 108 leave 8 clear pixels.
    const auto gap = [&] { return status->x() - quote->geometry().right() - 1; };
    window.resize(560, 300);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_GE(gap(), 8);

    // The narrowest width the toolbar asks for. Both kinds of spare room have to be used up here,
    // while the command buttons keep their full size.
    window.resize(shown.toolbar->minimumSizeHint().width(), 300);
    QCoreApplication::processEvents();
    EXPECT_LT(gap(), 8);
    EXPECT_LT(shown.toolbar->paragraphButton()->width(), 76);
    // Equality shows that the paragraph button stops at its own minimum and is not squeezed below
    // what its name needs.
    EXPECT_EQ(shown.toolbar->paragraphButton()->width(), shown.toolbar->paragraphButton()->minimumSizeHint().width());
    for (const Command command : {Command::bold, Command::quote})
        EXPECT_EQ(shown.toolbar->commandButton(command)->size(), QSize(28, 24));
    EXPECT_TRUE(quorlin::test::isLaidOutCleanly(*shown.toolbar));
}

} // namespace
} // namespace quorlin::ui::editors
