/*
 * Renders whole Markdown texts into a text document and checks the block structure: headings,
 * lists, checkboxes, quotes, code, rules and tables. The first test compares only the text of the
 * blocks, for many inputs; the later ones look at the formats of blocks, runs and table cells. The
 * tests share the render helper, which fills the fixture's document and by default makes
 * checkboxes toggleable at a body size of 16. Font sizes are compared in design points, through
 * points.
 */
#include "editorsfixture.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/editors/markdownrenderer.h"

#include <QTextTable>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using design::AppTheme;

class MarkdownRendererTest : public test::EditorsFixture {
protected:
    // Each call replaces what the document held, so a block taken from it before a second call
    // must be fetched again afterwards.
    QTextDocument &render(const QString &markdown, bool canToggle = true, qreal bodySize = 16)
    {
        MarkdownRenderer::render(m_document, markdown,
                                 {bodySize, canToggle, dataRootPath()});
        return m_document;
    }

    QTextDocument m_document;
};

TEST_F(MarkdownRendererTest, WalksTheTextLineByLine)
{
    struct Case {
        const char *markdown;
        QStringList blocks;
    };
    // A rule is ordinary text, one paragraph of 200 horizontal line characters.
    const QString rule(200, QChar(0x2500));
    // Several blank lines in a row give one empty block, except inside a code fence, where lines
    // are kept as they are. Two spaces of indent make one list level and a tab counts as two
    // levels; the bullets repeat after three, so six spaces bring back the first one. Numbers lose
    // leading zeros: 010 becomes 10. A row of cells is a table only when a separator line follows
    // it, and the cells then count as blocks of their own.
    for (const Case &c : {
             Case{"", {""}},
             Case{"one\ntwo", {"one", "two"}},
             Case{"one\n\n  \n\t\ntwo", {"one", "", "two"}},
             Case{"text\n\n", {"text", ""}},
             Case{"#letter\n####### seven\n   ## Indented", {"#letter", "####### seven", "Indented"}},
             Case{"- a\n* b\n+ c\n**not a bullet**", {"• a", "• b", "• c", "not a bullet"}},
             Case{"  - a\n    - b\n      - c\n\t- d", {"◦ a", "▪ b", "• c", "▪ d"}},
             Case{"1. first\n010. lead\n1) paren", {"1. first", "10. lead", "1) paren"}},
             Case{"- [ ] open\n- [X] done\n3. [ ] numbered",
                  {"☐ open", "☑ done", "3. ☐ numbered"}},
             Case{"> plain\n> - bullet\n> 2. two\n> - [ ] box\n>> nested",
                  {"▎ plain", "▎ • bullet", "▎ 2. two", "▎ ☐ box", "▎ > nested"}},
             Case{"```js\n  code **x**\n\n```\nafter", {"  code **x**", "", "after"}},
             Case{"```\nunclosed\n# still code", {"unclosed", "# still code"}},
             Case{"~~~\ntilde", {"~~~", "tilde"}},
             Case{"***\n---\n___", {rule, rule, rule}},
             // The document keeps an empty block before a table; it is not laid out.
             Case{"| a | b |\n|---|---|", {"", "a", "b", ""}},
             Case{"| a |\n| b |", {"| a |", "| b |"}},
             // Bad input falls back to literal text; carriage returns are not shown.
             Case{"# T\r\n- a\r\n---\r\n**\n`\n[", {"T", "• a", "---", "**", "`", "["}},
         }) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(test::EditorsFixture::blockTexts(render(QString::fromUtf8(c.markdown))),
                  c.blocks);
    }
}

TEST_F(MarkdownRendererTest, StylesHeadingsAtFixedSizesWhateverTheBodySize)
{
    // The body size of 12 differs from the sizes of the first five levels, so a heading that
    // followed the body would fail here.
    render(QStringLiteral("# h1\n## h2\n### h3\n#### h4\n##### h5\n###### h6\nbody"), true, 12);
    const qreal sizes[] = {20, 17, 15, 14, 13, 12};
    QTextBlock block = m_document.begin();
    for (int level = 1; level <= 6; ++level, block = block.next()) {
        SCOPED_TRACE(level);
        const QTextCharFormat format = runs(block).first().format;
        EXPECT_NEAR(points(format.font()), sizes[level - 1], 0.01);
        EXPECT_EQ(format.font().weight(), AppTheme::emphasisWeight);
        EXPECT_EQ(format.foreground().color(), level >= 5 ? AppTheme::textSecondary.current()
                                                          : AppTheme::textPrimary.current());
    }
    // The loop has moved past the six headings, so block is now the body line, the one that takes
    // the size given to render.
    EXPECT_NEAR(points(runs(block).first().format.font()), 12, 0.01);
}

TEST_F(MarkdownRendererTest, IndentsListsByLevelWithAHangingIndent)
{
    render(QStringLiteral("- top\n  - one\n    - two\n      - three\n\t- tab"));
    // Each level adds 18 to the left margin, and the first line is pulled back by 18 so that the
    // bullet hangs beside the text. For "two", at level 2, the margin is 54 and the bullet starts
    // at 36. The tab gives the same 54 as four spaces.
    const qreal heads[] = {18, 36, 54, 72, 54};
    QTextBlock block = m_document.begin();
    for (qreal head : heads) {
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.blockFormat().leftMargin(), head);
        EXPECT_EQ(block.blockFormat().leftMargin() + block.blockFormat().textIndent(), head - 18);
        EXPECT_EQ(runs(block).first().format.foreground().color(),
                  AppTheme::textSecondary.current());
        block = block.next();
    }
}

TEST_F(MarkdownRendererTest, TagsCheckboxGlyphsWithTheirLineWhenTheyCanBeToggled)
{
    // The accent store is shared, so it is read again before its colour is compared with the
    // glyph's.
    design::AccentColorStore::shared().reload();
    const QString text = QStringLiteral("# Tasks\n\n- [ ] open\n- [X] done\n> [ ] quoted");
    render(text);
    // runOf returns the first run whose text matches exactly, so this is the box of the open item
    // and not the quoted one; the trailing space belongs to the glyph's run.
    const auto open = runOf(m_document, QStringLiteral("☐ "));
    EXPECT_EQ(open.format.property(MarkdownRenderer::checkboxLineProperty).toInt(), 2);
    EXPECT_EQ(open.format.foreground().color(), AppTheme::accent().toColor());
    // The glyph is drawn larger than the text beside it: 16 times 1.45 is 23.2 points.
    EXPECT_NEAR(points(open.format.font()), 16 * 1.45, 0.01);
    EXPECT_FALSE(open.format.fontStrikeOut());

    const auto done = runOf(m_document, QStringLiteral("☑ "));
    EXPECT_EQ(done.format.property(MarkdownRenderer::checkboxLineProperty).toInt(), 3);
    EXPECT_EQ(done.format.foreground().color(), AppTheme::textSecondary.current());
    const auto doneText = runOf(m_document, QStringLiteral("done"));
    EXPECT_TRUE(doneText.format.fontStrikeOut());
    EXPECT_EQ(doneText.format.foreground().color(), AppTheme::textSecondary.current());
    EXPECT_FALSE(runOf(m_document, QStringLiteral("open")).format.fontStrikeOut());

    // The quote's glyph follows the "▎ " bar and carries its line too.
    QTextBlock quote = m_document.lastBlock();
    EXPECT_EQ(runs(quote).at(1).format.property(MarkdownRenderer::checkboxLineProperty).toInt(),
              4);

    // Without toggling: no tag, and the open box is secondary.
    render(text, false);
    const auto passive = runOf(m_document, QStringLiteral("☐ "));
    EXPECT_FALSE(passive.format.hasProperty(MarkdownRenderer::checkboxLineProperty));
    EXPECT_EQ(passive.format.foreground().color(), AppTheme::textSecondary.current());
}

TEST_F(MarkdownRendererTest, SetsCodeAndRulesInSmallMonospacedType)
{
    render(QStringLiteral("```\nlet x = 1\n```\n---"));
    const auto code = runOf(m_document, QStringLiteral("let x = 1"));
    EXPECT_EQ(code.format.font().family(), MarkdownRenderer::monospacedFont(12).family());
    EXPECT_NEAR(points(code.format.font()), 12, 0.01);
    EXPECT_EQ(code.format.background().color(), AppTheme::subtleFill.current());

    const QTextBlock rule = m_document.lastBlock();
    // Without this the long row of line characters would wrap in a narrow view and show as several
    // rules.
    EXPECT_TRUE(rule.blockFormat().nonBreakableLines());
    EXPECT_NEAR(points(runs(rule).first().format.font()), 8, 0.01);
}

TEST_F(MarkdownRendererTest, BuildsTablesWithAHeaderRowAndFilledRows)
{
    render(QStringLiteral("before\n| Name | **Kind** |\n| :-- | --: |\n| a |\n| b | c | d\nafter"));
    // A text table is a kind of frame, so it is found among the children of the root frame; a
    // single child means the lines made one table.
    const QList<QTextFrame *> frames = m_document.rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames.first());
    ASSERT_NE(table, nullptr);
    // The separator line makes no row, which leaves the header and two others. The column count
    // comes from the widest row, "| b | c | d", which has three cells even without a closing bar;
    // shorter rows are filled up with empty cells, such as the one at row 1, column 1.
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->format().border(), 1);
    EXPECT_EQ(table->format().cellPadding(), 6);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), "Name");
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), "");
    EXPECT_EQ(table->cellAt(2, 2).firstCursorPosition().block().text(), "d");
    const auto header = runOf(m_document, QStringLiteral("Name"));
    EXPECT_NEAR(points(header.format.font()), 14, 0.01);
    EXPECT_EQ(header.format.font().weight(), AppTheme::emphasisWeight);
    // Bold written inside a header cell takes the place of the header's own weight. The header
    // stays at 14 points, while the cells below use the body size of 16.
    EXPECT_EQ(runOf(m_document, QStringLiteral("Kind")).format.font().weight(), QFont::Bold);
    EXPECT_NEAR(points(runOf(m_document, QStringLiteral("a")).format.font()), 16, 0.01);
    // The text around it stays in order: before, the cells, an empty paragraph, after.
    EXPECT_EQ(m_document.firstBlock().text(), "before");
    EXPECT_EQ(m_document.lastBlock().text(), "after");
    EXPECT_EQ(m_document.lastBlock().previous().text(), "");
}

} // namespace
} // namespace quorlin::ui::editors
