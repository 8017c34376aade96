// The rich memo text view and its styler: loading and exporting Markdown, numbering and indents,
// the incremental restyle, links, undo, markers and the checkbox column.
#include "editorsfixture.h"
#include "platform/settings.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/editors/markdownrenderer.h"
#include "ui/editors/richmemostyler.h"
#include "ui/editors/richmemotextview.h"

#include <QFontMetricsF>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cmath>

namespace quorlin::ui::editors {
namespace {

using markdown::RichMemoDocument;
using Block = RichMemoDocument::Block;
using Bit = RichMemoDocument::InlineBit;

// Drives the text view and its styler through real documents: Markdown goes in by load(), edits
// come from cursors or key events, and the checks read back exported Markdown, block formats, text
// runs and the view's counters. The two readers collect one value per paragraph, so a whole list
// can be compared at once. The view restyles after an edit without being asked, so
// lastRepaintCount() has to be read straight after the edit it describes. Markers are not part of
// the document text, so positions count paragraph text and separators only.
class RichMemoTextViewTest : public test::EditorsFixture {
protected:
    // The number is read from the block format, not from the text. A paragraph without the
    // property gives an invalid variant, which toInt() turns into 0, so 0 stands for "not
    // numbered".
    static QList<int> numbers(const QTextDocument &document)
    {
        QList<int> found;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            found.append(block.blockFormat().property(RichMemoStyler::listNumber).toInt());
        return found;
    }

    static QList<qreal> indents(const QTextDocument &document)
    {
        QList<qreal> found;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            found.append(block.blockFormat().leftMargin());
        return found;
    }

    // Types at a position as the keyboard would, then the view restyles.
    static void typeAt(RichMemoTextView &view, int position, const QString &text)
    {
        // textCursor() hands out a copy, so the move takes effect only once the cursor is set
        // back. Moving without KeepAnchor also drops a selection, which typing would otherwise
        // replace.
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(position);
        view.setTextCursor(cursor);
        typeText(&view, text);
    }
};

// Checks the size, indent and pitch tables for one block of each kind, then the stamp text and the
// width of the number column. List indents grow by 32 a level starting at 32, so a checklist at
// depth 2 gets 96; a quote gets 16.
TEST_F(RichMemoTextViewTest, SizesPitchesAndStamps)
{
    const RichMemoStyler styler;
    const struct {
        Block block;
        qreal size;
        qreal indent;
    } cases[] = {
        {Block::heading(1), 22, 0},   {Block::heading(2), 18, 0}, {Block::heading(3), 15.5, 0},
        {Block::heading(5), 14, 0},   {Block::literal(), 12.5, 0}, {Block::body(), 14, 0},
        {Block::quote(), 14, 16},     {Block::bullet(0), 14, 32}, {Block::checklist(2, true), 14, 96},
        {Block::numbered(1), 14, 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block.token().toStdString());
        EXPECT_EQ(styler.blockSize(c.block), c.size);
        EXPECT_EQ(RichMemoStyler::defaultIndent(c.block), c.indent);
        // Headings are set tighter than other text: 1.35 * 22 = 29.7 for the first level against
        // 1.7 * 14 = 23.8 for a body line. The font's natural height is the lower bound, so a tall
        // face is not cut off.
        const qreal multiple = c.block.kind() == Block::Kind::heading ? 1.35 : 1.7;
        EXPECT_DOUBLE_EQ(styler.linePitch(c.block),
                         std::max(multiple * c.size, styler.naturalLineHeight(c.block)));
        const QTextBlockFormat format = styler.blockFormat(c.block);
        EXPECT_EQ(format.lineHeightType(), int(QTextBlockFormat::FixedHeight));
        EXPECT_EQ(format.leftMargin(), c.indent);
    }
    // A stamp joins the block token, the number and the indent with one decimal. A change in one
    // of these three gives another stamp, as when a list moves to a wider indent.
    EXPECT_EQ(RichMemoStyler::stamp(Block::bullet(1), 3, 64), QStringLiteral("ul1|3|64.0"));
    EXPECT_EQ(RichMemoStyler::stamp(Block::body(), 0, 0), QStringLiteral("body|0|0.0"));
    EXPECT_EQ(RichMemoStyler::stamp(Block::quote(), 0, 16), QStringLiteral("quote|0|16.0"));
    EXPECT_EQ(RichMemoStyler::stamp(Block::numbered(0), 0, 40.5), QStringLiteral("ol0|0|40.5"));
    EXPECT_EQ(styler.numberedIndent(0, 1), 32);
    EXPECT_EQ(styler.numberedIndent(2, 0), 96);
    // The column is measured on eights, one for each digit, so 12 needs the room of "88." plus 9,
    // and at least 32. Depth 1 puts another 32 in front of it.
    const qreal twoDigits = QFontMetricsF(design::designFont(14)).horizontalAdvance(QStringLiteral("88."));
    EXPECT_EQ(styler.numberedIndent(1, 12), 32 + std::max(std::ceil(twoDigits + 9), 32.0));
}

// Run fonts combine the block's face with the inline bits. Headings are heavy already, so a bold
// run in a first-level heading steps up from Bold to ExtraBold to stay visible.
TEST_F(RichMemoTextViewTest, RunFontsFollowBlockAndBits)
{
    const RichMemoStyler styler;
    EXPECT_EQ(styler.font(Block::heading(1), Bit::bold).weight(), QFont::ExtraBold);
    EXPECT_EQ(styler.font(Block::heading(1), {}).weight(), QFont::Bold);
    EXPECT_EQ(styler.font(Block::heading(2), {}).weight(), QFont::DemiBold);
    EXPECT_EQ(styler.font(Block::body(), Bit::bold).weight(), QFont::Bold);
    // Code wins over the italic bit: the run takes the monospaced family and stays upright. Its
    // size is 21, one less than the 22 of the surrounding heading, and is compared with a
    // tolerance.
    const QFont code = styler.font(Block::heading(1), Bit::code | Bit::bold | Bit::italic);
    EXPECT_EQ(code.family(), MarkdownRenderer::monospacedFont(21).family());
    EXPECT_NEAR(points(code), 21, 0.01);
    EXPECT_EQ(code.style(), QFont::StyleNormal);
    EXPECT_EQ(styler.font(Block::body(), Bit::italic).style(), QFont::StyleOblique);
    // A literal line ignores the bits of its runs.
    EXPECT_EQ(styler.font(Block::literal(), Bit::bold | Bit::italic), styler.baseFont(Block::literal()));
}

// Numbers come from the position in the list, not from the digits in the Markdown: a "1. c" after
// two items and an empty line becomes 3. An empty line or a deeper item leaves the count running,
// while body text, a heading or a bullet at the same depth ends it. A nested list starts at 1
// again once the outer list has moved on.
TEST_F(RichMemoTextViewTest, NumbersAndIndentsByList)
{
    const RichMemoStyler styler;
    const qreal one = styler.numberedIndent(0, 1);
    const struct {
        const char *markdown;
        QList<int> numbers;
    } cases[] = {
        {"1. a\n2. b\n\n1. c", {1, 2, 0, 3}},
        {"1. a\n2. b\nx\n1. c", {1, 2, 0, 1}},
        {"1. a\n  1. b\n  1. c\n1. d\n  1. e", {1, 1, 2, 2, 1}},
        {"1. a\n  - b\n1. c", {1, 0, 2}},
        {"1. a\n- b\n1. c", {1, 0, 1}},
        {"1. a\n# h\n1. b", {1, 0, 1}},
        {"            1. a\n            1. b", {1, 2}},
        {"1. a\n2. b\n3. ", {1, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        RichMemoTextView view;
        view.load(QString::fromUtf8(c.markdown));
        EXPECT_EQ(numbers(*view.document()), c.numbers);
    }

    // A hundredth item moves the whole list to the wider indent, the trailing line included.
    RichMemoTextView view;
    // Ninety-nine items and a final newline make 100 paragraphs, the last an empty body line.
    // Two-digit numbers still fit the narrow column, so the first indent equals that of a one-item
    // list.
    QStringList lines;
    for (int k = 1; k <= 99; ++k)
        lines << QStringLiteral("%1. x").arg(k);
    view.load(lines.join(u'\n') + u'\n');
    EXPECT_EQ(indents(*view.document()).first(), one);
    QTextCursor last(view.document()->lastBlock());
    // Turning the empty line into an item makes it number 100. The list's largest number sets the
    // indent of every item, so this one format change reaches back to the first paragraph.
    last.setBlockFormat(styler.blockFormat(Block::numbered(0))); // the view restyles at once
    const qreal wide = styler.numberedIndent(0, 100);
    ASSERT_GT(wide, one);
    EXPECT_EQ(indents(*view.document()), QList<qreal>(100, wide));
    // All 100 paragraphs count as repainted, because the indent is part of each stamp even where
    // the number stays the same.
    EXPECT_EQ(view.lastRepaintCount(), 100);
    EXPECT_EQ(view.markdown(), lines.join(u'\n') + QStringLiteral("\n100. "));
}

// Each text must come back from load() and markdown() unchanged. The trailing token tells what
// kind of line the text ends on: "- a" ends on the bullet, while "- a" with a newline ends on an
// empty body line. Loading leaves no undo step, so undo cannot take the user back to the text
// before it.
TEST_F(RichMemoTextViewTest, LoadsAndExportsEveryShape)
{
    const struct {
        const char *markdown;
        const char *trailing; // token of the last block
    } cases[] = {
        {"", "body"},
        {"\n\n\n", "body"},
        {"# 제목\n본문 **굵게** *기울임* ~~취소~~ `코드`", "body"},
        {"- a", "ul0"},
        {"- a\n", "body"},
        {"- [ ] ", "co0"},
        {"- [x] 끝\n  - [ ] 하위", "co1"},
        {"> 인용\n```\ncode *x*\n```", "literal"},
        {"1. a\n2. b\n3. ", "ol0"},
        {"a<br>b", "body"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        RichMemoTextView view;
        view.load(QString::fromUtf8(c.markdown));
        EXPECT_EQ(view.markdown(), QString::fromUtf8(c.markdown));
        EXPECT_EQ(view.trailingBlock().token(), QString::fromLatin1(c.trailing));
        EXPECT_FALSE(view.document()->isUndoAvailable());
    }
}

TEST_F(RichMemoTextViewTest, ReopenedNumberedLastLineKeepsItsBlock)
{
    // The empty third line is numbered in the stored text; typing there continues the list.
    RichMemoTextView view;
    view.load(QStringLiteral("1. a\n2. b\n3. "));
    ASSERT_EQ(view.document()->blockCount(), 3);
    EXPECT_EQ(view.trailingBlock(), Block::numbered(0));
    // characterCount() includes the final paragraph separator, so the last caret position is one
    // less. The text here is "a", "b" and an empty line: 5 characters, and the caret goes to 4.
    typeAt(view, view.document()->characterCount() - 1, QStringLiteral("c"));
    EXPECT_EQ(view.markdown(), QStringLiteral("1. a\n2. b\n3. c"));
}

// The dirty range must follow the text while edits pile up before a restyle: later insertions
// shift it, separate edits join into one span, and deletions cut it back to the document's length.
TEST_F(RichMemoTextViewTest, DirtyRangeShiftsJoinsAndClamps)
{
    RichMemoTextView view;
    view.load(QStringLiteral("0123456789abcdefghij"));
    QTextCursor cursor(view.document());
    // With the view's own change signal held back no restyle runs: the edits are gathered.
    QSignalBlocker holdRestyle(&view);
    cursor.setPosition(10);
    cursor.insertText(QStringLiteral("X"));
    ASSERT_TRUE(view.dirtyRange());
    EXPECT_EQ(view.dirtyRange()->from, 10);
    EXPECT_EQ(view.dirtyRange()->length, 1);
    // Five characters inserted at 2 push the earlier X from 10 to 15, so the joined range runs
    // from 2 to 16 and is 14 long.
    cursor.setPosition(2);
    cursor.insertText(QStringLiteral("12345"));
    EXPECT_EQ(view.dirtyRange()->from, 2);
    EXPECT_EQ(view.dirtyRange()->length, 14); // 2..7 joined with the shifted 15..16

    holdRestyle.unblock();
    // Edits made while the signal was blocked did not start a restyle, so it is called by hand. It
    // clears the range, and blocking again lets the second batch start from nothing.
    view.restyle();
    EXPECT_FALSE(view.dirtyRange());
    holdRestyle.reblock();
    cursor.setPosition(20);
    cursor.insertText(QStringLiteral("tail"));
    // The text is 26 characters long before "tail" goes in at 20, which makes it 30. Removing
    // everything from 18 on leaves 18, so the range of the insertion, 20 to 24, would lie past the
    // end if it were not cut back.
    cursor.setPosition(18);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const int length = view.document()->characterCount() - 1;
    ASSERT_TRUE(view.dirtyRange());
    EXPECT_LE(view.dirtyRange()->from + view.dirtyRange()->length, length);
}

// A restyle compares stamps and repaints only paragraphs that differ. A second pass with no edit
// in between must therefore report 0.
TEST_F(RichMemoTextViewTest, RestyleRepaintsOnlyWhatChanged)
{
    RichMemoTextView view;
    view.show();
    view.load(QStringLiteral("첫 문단\n- 목록\n둘째 문단\n> 인용"));
    view.restyle();
    EXPECT_EQ(view.lastRepaintCount(), 0); // nothing dirty

    // Typing continues its run's painted format; at most its own paragraph is repainted.
    typeAt(view, 2, QStringLiteral("가"));
    EXPECT_LE(view.lastRepaintCount(), 1);
    EXPECT_EQ(view.markdown(), QStringLiteral("첫 가문단\n- 목록\n둘째 문단\n> 인용"));

    // A changed inline bit changes the stamp: that paragraph alone is repainted, in bold.
    QTextCursor cursor(view.document()->findBlockByNumber(2));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Only the inline property is merged in, with no font weight. The Bold weight checked below
    // can therefore come only from the restyle, which paints what the property says.
    QTextCharFormat bold;
    bold.setProperty(RichMemoStyler::inlineBits, int(Bit::bold));
    cursor.mergeCharFormat(bold); // the view restyles at once
    EXPECT_EQ(view.lastRepaintCount(), 1);
    EXPECT_EQ(runOf(*view.document(), QStringLiteral("둘째 문단")).format.fontWeight(), QFont::Bold);
    EXPECT_EQ(view.markdown(), QStringLiteral("첫 가문단\n- 목록\n**둘째 문단**\n> 인용"));
    view.restyle();
    EXPECT_EQ(view.lastRepaintCount(), 0);
}

// Links are made for http and https in either letter case, with closing punctuation such as ")."
// left out. Code runs, literal lines, other schemes and a scheme without an address get none.
TEST_F(RichMemoTextViewTest, LinksOnlyWhereAllowed)
{
    const struct {
        const char *markdown;
        const char *link; // the linked text, empty for none
    } cases[] = {
        {"see https://example.test/x).", "https://example.test/x"},
        {"HTTP://Example.test/a", "HTTP://Example.test/a"},
        {"ftp://example.test/x", ""},
        {"`https://example.test/x`", ""},
        {"```\nhttps://example.test/x\n```", ""},
        {"- **https://example.test/b**", "https://example.test/b"},
        {"https://", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        RichMemoTextView view;
        view.load(QString::fromUtf8(c.markdown));
        // The linked text is gathered over all runs, so the check holds even if a link is split
        // into several runs, and a stray second link would show up as extra text.
        QString linked;
        for (const auto &run : allRuns(*view.document())) {
            if (run.format.isAnchor())
                linked += run.text;
        }
        EXPECT_EQ(linked, QString::fromUtf8(c.link));
    }

    // Editing the address moves the link with it; breaking it removes it.
    RichMemoTextView view;
    view.load(QStringLiteral("go https://a.test now"));
    // The address starts at 3 and is 14 characters long, so 17 is its very end and the x must join
    // the link. The space at 5 then splits "https" after "ht", which leaves no scheme to match.
    typeAt(view, 17, QStringLiteral("x"));
    EXPECT_TRUE(runOf(*view.document(), QStringLiteral("https://a.testx")).format.isAnchor());
    typeAt(view, 5, QStringLiteral(" "));
    for (const auto &run : allRuns(*view.document()))
        EXPECT_FALSE(run.format.isAnchor()) << run.text.toStdString();
}

// The restyle's changes have to land in the same undo step as the edit that caused them. Otherwise
// the first undo would take back only the numbering or indent, and the paragraph would still be
// there.
TEST_F(RichMemoTextViewTest, OneEditIsOneUndoStep)
{
    RichMemoTextView view;
    view.show();
    view.load(QStringLiteral("1. a\n2. b"));
    EXPECT_FALSE(view.document()->isUndoAvailable());

    // A new numbered paragraph: the edit, its numbering and its indent undo together.
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.markdown(), QStringLiteral("1. a\n2. b\n3. "));
    EXPECT_EQ(numbers(*view.document()), (QList<int>{1, 2, 3}));
    view.undo();
    EXPECT_EQ(view.markdown(), QStringLiteral("1. a\n2. b"));
    EXPECT_FALSE(view.document()->isUndoAvailable());
    EXPECT_TRUE(view.document()->isRedoAvailable());
    view.redo();
    EXPECT_EQ(view.markdown(), QStringLiteral("1. a\n2. b\n3. "));
    EXPECT_EQ(numbers(*view.document()), (QList<int>{1, 2, 3}));
}

// An empty list line shows its marker, and a lone newline makes two paragraphs, so neither counts
// as an empty memo.
TEST_F(RichMemoTextViewTest, PlaceholderOnlyForAnEmptyBodyLine)
{
    const struct {
        const char *markdown;
        bool shows;
    } cases[] = {{"", true}, {"- [ ] ", false}, {"1. ", false}, {"a", false}, {"\n", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        RichMemoTextView view;
        view.setPlaceholder(QStringLiteral("메모를 입력하세요"));
        view.load(QString::fromUtf8(c.markdown));
        EXPECT_EQ(view.showsPlaceholder(), c.shows);
    }
}

// The column is 32 wide and starts at 32 times the depth. Its left edge belongs to it and its
// right edge does not, so x = 32 misses at depth 0 and hits at depth 1. Vertically both ends
// count: 10 and 30 hit, 9.9 and 30.1 miss.
TEST_F(RichMemoTextViewTest, CheckboxColumnAndHitTest)
{
    const QRectF line(0, 10, 1, 20);
    const struct {
        QPointF point;
        int depth;
        bool hit;
    } cases[] = {
        {{0, 10}, 0, true},   {{31.9, 20}, 0, true}, {{32, 20}, 0, false}, {{-0.1, 20}, 0, false},
        {{32, 20}, 1, true},  {{63.9, 30}, 1, true}, {{10, 30.1}, 0, false}, {{10, 9.9}, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RichMemoTextView::inCheckboxColumn(c.point, c.depth, line), c.hit)
            << c.point.x() << "," << c.point.y() << " depth " << c.depth;

    RichMemoTextView view;
    // The narrow width makes the item of 60 characters wrap, which the check of its second line
    // needs.
    view.resize(240, 300);
    view.show();
    view.load(QStringLiteral("본문\n- [ ] ") + QString(60, u'가') + QStringLiteral("\n  - [x] 둘"));
    QCoreApplication::processEvents();
    const auto firstLine = [&](int number) {
        const QTextBlock block = view.document()->findBlockByNumber(number);
        const QTextLine line = block.layout()->lineAt(0);
        return block.layout()->position().y() + line.y() + line.height() / 2;
    };
    const QTextBlock item = view.document()->findBlockByNumber(1);
    ASSERT_GT(item.layout()->lineCount(), 1);
    EXPECT_EQ(view.checklistParagraph({16, firstLine(1)}), item.position());
    EXPECT_EQ(view.checklistParagraph({40, firstLine(1)}), std::nullopt);
    // Only the first line of an item carries the box, so the same x beside a wrapped line finds
    // nothing.
    const QTextLine second = item.layout()->lineAt(1);
    EXPECT_EQ(view.checklistParagraph({16, item.layout()->position().y() + second.y() + 4}),
              std::nullopt);
    EXPECT_EQ(view.checklistParagraph({16, firstLine(0)}), std::nullopt);
    // The nested item's column runs from 32 to 64: 48 hits it, while 16, which hit the outer item,
    // misses.
    EXPECT_EQ(view.checklistParagraph({48, firstLine(2)}),
              view.document()->findBlockByNumber(2).position());
    EXPECT_EQ(view.checklistParagraph({16, firstLine(2)}), std::nullopt);
}

// Bullets alternate with depth, so depth 2 looks like depth 0 again. Painting is checked by what
// grab() makes the view draw.
TEST_F(RichMemoTextViewTest, MarkersPaintedForVisibleParagraphsInTheLiveAccent)
{
    EXPECT_EQ(RichMemoTextView::markerText(Block::bullet(0), 0), QStringLiteral("•"));
    EXPECT_EQ(RichMemoTextView::markerText(Block::bullet(1), 0), QStringLiteral("◦"));
    EXPECT_EQ(RichMemoTextView::markerText(Block::bullet(2), 0), QStringLiteral("•"));
    EXPECT_EQ(RichMemoTextView::markerText(Block::numbered(0), 12), QStringLiteral("12."));

    RichMemoTextView view;
    view.resize(300, 200);
    view.show();
    QStringList lines;
    for (int k = 0; k < 300; ++k)
        lines << QStringLiteral("- 항목 %1").arg(k);
    view.load(lines.join(u'\n'));
    (void)view.grab();
    // A view 200 high has room for roughly eight lines of 23.8. The bounds are loose because of
    // fonts, yet a paint that walked all 300 items would fail.
    EXPECT_GT(view.lastMarkerCount(), 3);
    EXPECT_LT(view.lastMarkerCount(), 20);

    // The ticked box is filled with the accent of the paint it appears in.
    view.load(QStringLiteral("- [x] 끝낸 일"));
    // The accent is changed after the load, so green in the picture shows that the colour is
    // looked up when painting and not kept from loading.
    platform::Settings::setValue(design::AccentColorStore::settingsKey, 0x00FF00);
    const QImage picture = view.grab().toImage();
    bool green = false;
    for (int y = 0; y < picture.height() && !green; ++y) {
        for (int x = 0; x < 40 && !green; ++x)
            green = picture.pixelColor(x, y) == QColor(0, 255, 0);
    }
    EXPECT_TRUE(green);
    EXPECT_EQ(view.lastMarkerCount(), 1);
    // Settings outlive the view, so the key is removed again. The checks above are EXPECTs, which
    // let the test go on to this line even when they fail.
    platform::Settings::remove(design::AccentColorStore::settingsKey);
}

TEST_F(RichMemoTextViewTest, BaselineAndKoreanFace)
{
    // Centred in the line; a line lower than the text keeps the text at its top.
    const int tall = RichMemoStyler::baselineOffset(40, 14);
    const int normal = RichMemoStyler::baselineOffset(23.8, 14);
    const int cramped = RichMemoStyler::baselineOffset(1, 14);
    EXPECT_GT(tall, normal);
    EXPECT_GT(normal, cramped);
    EXPECT_EQ(RichMemoStyler::baselineOffset(2, 14), cramped);

    const RichMemoStyler styler;
    const qreal system = std::ceil(QFontMetricsF(styler.baseFont(Block::body())).height());
    // The switch is static and affects every styler, so it has to be set back before the test
    // ends. While it is on, the natural height equals the base font's own height; with it off, the
    // height may only be the same or larger.
    RichMemoStyler::setKoreanFaceIgnored(true);
    EXPECT_EQ(styler.naturalLineHeight(Block::body()), system);
    RichMemoTextView view;
    view.load(QStringLiteral("# 한글\n본문"));
    EXPECT_EQ(view.markdown(), QStringLiteral("# 한글\n본문"));
    RichMemoStyler::setKoreanFaceIgnored(false);
    EXPECT_GE(styler.naturalLineHeight(Block::body()), system);
}

TEST_F(RichMemoTextViewTest, BadInputLoadsAndPaints)
{
    // Each of these characters takes three bytes in UTF-8, so 68266 of them make one paragraph of
    // about 200 KB. It is laid out in a view of zero width, where no character fits a line.
    const QString longParagraph = QString(200 * 1024 / 3, u'가');
    RichMemoTextView view;
    view.resize(0, 100);
    view.show();
    for (const QString &markdown : {QString(), QStringLiteral("\n\n\n"), longParagraph,
                                    QStringLiteral("- [ ] a\n> b\n1. c")}) {
        view.load(markdown);
        (void)view.grab();
        EXPECT_EQ(view.markdown(), markdown);
    }
    // Three paragraphs are what the last text alone holds, so each load has replaced the one
    // before.
    EXPECT_EQ(view.document()->blockCount(), 3);
}

} // namespace
} // namespace quorlin::ui::editors
