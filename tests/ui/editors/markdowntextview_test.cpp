/*
 * Drives a live MarkdownTextView through content, size queries and synthetic mouse and key events,
 * then checks the document, counters and callbacks that result. Content goes in through
 * setContent; the render and measure counters tell cached work from fresh work. Mouse tests turn a
 * piece of text into a document position and that into a viewport point, so the view must be sized
 * and shown before they click. Handlers here only record what they receive, which lets the tests
 * count reports exactly.
 */
#include "editorsfixture.h"
#include "ui/design/theme/appearance.h"
#include "ui/editors/markdowntextview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using Content = MarkdownTextView::Content;

// Positions come from the live document, so a helper result is good only until new content
// replaces that document or a resize moves the text.
class MarkdownTextViewTest : public test::EditorsFixture {
protected:
    // The defaults give body text a wanted line height of 1.95 * 16 = 31.2, the number the line
    // height test relies on. Passing nullopt for the multiple turns fixed line heights off.
    static Content note(const QString &text, qreal size = 16, std::optional<qreal> multiple = 1.95)
    {
        Content content;
        content.text = text;
        content.bodySize = size;
        content.lineHeightMultiple = multiple;
        return content;
    }

    // The viewport point at the middle of the character at a document position.
    static QPoint pointAt(MarkdownTextView &view, int position)
    {
        QTextCursor before(view.document());
        before.setPosition(position);
        QTextCursor after(view.document());
        // The cursor must be able to step one further, so the position has to name an existing
        // character. The midpoint also assumes both edges lie on the same visual line; at a wrap
        // the two left edges would belong to different lines.
        after.setPosition(position + 1);
        const QRect a = view.cursorRect(before);
        const QRect b = view.cursorRect(after);
        return {(a.left() + b.left()) / 2, a.center().y()};
    }

    // Raw text keeps one character per document position, so the index can be used directly as a
    // cursor position. It finds the first occurrence and gives -1 when the text is absent.
    static int positionOf(MarkdownTextView &view, const QString &text)
    {
        return int(view.document()->toRawText().indexOf(text));
    }
};

TEST_F(MarkdownTextViewTest, RendersOnlyWhenTheKeyChanges)
{
    MarkdownTextView view;
    // Counts are compared with this starting value, so the test does not depend on whether
    // construction itself renders.
    const int initial = view.renderCount();
    view.setContent(note(QStringLiteral("# Title\n\nbody")));
    EXPECT_EQ(view.renderCount(), initial + 1);
    QTextDocument *shown = view.document();
    view.setContent(note(QStringLiteral("# Title\n\nbody")));
    // Only the plain text colour changed: nothing is drawn again.
    Content recoloured = note(QStringLiteral("# Title\n\nbody"));
    recoloured.textColor = Qt::red;
    view.setContent(recoloured);
    // Going from no handler to a handler is part of the render key and costs one render. The total
    // of initial + 2 is therefore the first content plus this call; the repeated and recoloured
    // contents add nothing.
    view.setCheckboxHandler([](int) {});
    const int withHandler = view.renderCount();
    EXPECT_EQ(withHandler, initial + 2);
    // Swapping one handler for another leaves the key alone, since only the presence of a handler
    // matters to the rendering.
    view.setCheckboxHandler([](int) {});
    EXPECT_EQ(view.renderCount(), withHandler);
    // A text without checkboxes renders the same with and without toggling: the document stays.
    EXPECT_EQ(view.document(), shown);
    view.setContent(note(QStringLiteral("# Title\n\nother")));
    EXPECT_NE(view.document(), shown);
    EXPECT_EQ(view.document()->toPlainText(), "Title\n\nother");
}

// Content is set once. The second colour is read from a freshly fetched document without running
// the event loop, so the new scheme must already show by then and may have replaced the document.
TEST_F(MarkdownTextViewTest, DrawsAgainInTheNewScheme)
{
    MarkdownTextView view;
    view.setContent(note(QStringLiteral("text")));
    const QColor light = runOf(*view.document(), QStringLiteral("text")).format.foreground().color();
    design::Appearance::shared().apply(design::AppearanceMode::dark);
    const QColor dark = runOf(*view.document(), QStringLiteral("text")).format.foreground().color();
    EXPECT_EQ(light, design::AppTheme::textPrimary.light.toColor());
    EXPECT_EQ(dark, design::AppTheme::textPrimary.dark.toColor());
}

TEST_F(MarkdownTextViewTest, ShowsPlainTextAsIs)
{
    MarkdownTextView view;
    // Every marker here would vanish or restyle the text if it were parsed. With plain set, the
    // markers survive and the content's own textColor reaches the first run.
    Content content = note(QStringLiteral("# not a heading\n- **kept**"), 14, std::nullopt);
    content.plain = true;
    content.textColor = QColor(0x123456);
    view.setContent(content);
    EXPECT_EQ(view.document()->toPlainText(), "# not a heading\n- **kept**");
    EXPECT_EQ(allRuns(*view.document()).first().format.foreground().color(), QColor(0x123456));
}

TEST_F(MarkdownTextViewTest, GivesEveryParagraphAFixedLineHeight)
{
    // The natural line spacing depends on the installed font, so the expectations are computed
    // from it and not written as constants.
    const qreal base = QFontMetricsF(design::designFont(16)).lineSpacing();
    const auto body = MarkdownTextView::lineMetrics(1.95, 16, base, false);
    EXPECT_DOUBLE_EQ(body.lineHeight, std::max(base, 31.2));
    EXPECT_DOUBLE_EQ(body.baselineOffset, (body.lineHeight - base) / 2);
    // The last argument marks an empty block, which gets half a body line, rounded. With a body
    // line of 31.2 that is 15.6, so 16. Its baseline offset turns negative when the font's own
    // spacing is larger than the gap.
    const auto gap = MarkdownTextView::lineMetrics(1.95, 16, base, true);
    EXPECT_DOUBLE_EQ(gap.lineHeight, std::max<qreal>(6, std::round(body.lineHeight / 2)));
    EXPECT_DOUBLE_EQ(gap.baselineOffset, (gap.lineHeight - base) / 2);
    // The base wins when the multiple is small; tiny gaps are 6.
    EXPECT_DOUBLE_EQ(MarkdownTextView::lineMetrics(0.5, 16, 22, false).lineHeight, 22);
    // Here the multiple asks for 0.4, so the base of 5 wins; half of that rounds to 3, and the
    // lower limit lifts it to 6.
    EXPECT_DOUBLE_EQ(MarkdownTextView::lineMetrics(0.1, 4, 5, true).lineHeight, 6);

    MarkdownTextView view;
    view.setContent(note(QStringLiteral("# Heading\n\nbody")));
    // The blank source line becomes a block of its own, so the document holds heading, gap and
    // paragraph in that order.
    const QTextBlock heading = view.document()->firstBlock();
    const QTextBlock empty = heading.next();
    const QTextBlock paragraph = empty.next();
    EXPECT_EQ(paragraph.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(paragraph.blockFormat().lineHeight(), body.lineHeight);
    EXPECT_DOUBLE_EQ(paragraph.blockFormat().doubleProperty(MarkdownTextView::baselineOffsetProperty),
                     body.baselineOffset);
    EXPECT_DOUBLE_EQ(empty.blockFormat().lineHeight(), gap.lineHeight);
    // The heading's line follows its 20-point size.
    const qreal headingBase = QFontMetricsF(design::designFont(20)).lineSpacing();
    EXPECT_DOUBLE_EQ(heading.blockFormat().lineHeight(), std::max(headingBase, 1.95 * 20));

    // The empty block a document keeps before a leading table adds no gap: the first cell's
    // text starts right below the border and padding.
    view.setContent(note(QStringLiteral("| a |\n|---|")));
    // Block rectangles come from the layout, so the document needs a width before the cell can be
    // located. An ordinary gap of 16 above the table would already push the cell past the limit of
    // 12.
    view.document()->setTextWidth(300);
    const QTextBlock cell = view.document()->firstBlock().next();
    ASSERT_EQ(cell.text(), "a");
    EXPECT_LT(view.document()->documentLayout()->blockBoundingRect(cell).top(), 12);

    view.setContent(note(QStringLiteral("body"), 16, std::nullopt));
    EXPECT_EQ(view.document()->firstBlock().blockFormat().lineHeightType(),
              QTextBlockFormat::SingleHeight);
}

TEST_F(MarkdownTextViewTest, MeasuresPerWidthAndCachesWithinHalfAPoint)
{
    MarkdownTextView view;
    view.setContent(note(QStringLiteral("짧은 글")));
    // A width that is zero, negative, infinite or not a number has no answer, and the result is an
    // empty optional.
    for (const qreal bad : {0.0, -5.0, std::numeric_limits<qreal>::infinity(),
                            std::numeric_limits<qreal>::quiet_NaN()})
        EXPECT_FALSE(view.sizeThatFits(bad)) << bad;

    // Taken after the rejected widths, so the increments below belong to the valid queries alone.
    const int before = view.measureCount();
    const auto wide = view.sizeThatFits(400);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 400);
    EXPECT_GE(wide->height(), 20);
    // 400.3 lies within half a point of 400 and gets the stored answer back, including its width
    // of 400. The query for 401 is a full point away and has to measure again.
    EXPECT_EQ(view.sizeThatFits(400.3), wide);
    EXPECT_EQ(view.measureCount(), before + 1);
    view.sizeThatFits(401);
    EXPECT_EQ(view.measureCount(), before + 2);

    // Hugging reports the width the short text uses.
    Content hugging = note(QStringLiteral("짧은 글"), 14, 1.6);
    hugging.hugsText = true;
    view.setContent(hugging);
    const auto hugged = view.sizeThatFits(400);
    ASSERT_TRUE(hugged);
    EXPECT_GT(hugged->width(), 10);
    EXPECT_LT(hugged->width(), 120);

    // Longer text wraps and grows; an empty one is still 20 high.
    view.setContent(note(QString(40, u'가') + QStringLiteral(" ") + QString(40, u'나')));
    EXPECT_GT(view.sizeThatFits(200)->height(), view.sizeThatFits(2000)->height());
    view.setContent(note(QString()));
    // Exactly 20, so the minimum decides here and the 31.2 line of body text does not apply.
    EXPECT_EQ(view.sizeThatFits(300)->height(), 20);
}

TEST_F(MarkdownTextViewTest, TakesItsHeightForItsWidthInALayout)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // Without margins the view is as wide as the page, which is what makes heightForWidth(260) the
    // right value to compare with.
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new MarkdownTextView;
    view->setContent(note(QStringLiteral("# 제목\n\n첫 문단은 조금 긴 글이라서 좁은 폭에서는 여러 줄로 "
                                         "나뉘어야 해요.\n\n- 하나\n- 둘")));
    column->addWidget(view);
    // The stretch takes up the rest of the 900 high page. Otherwise the view could be given that
    // room and its height would say nothing about its text.
    column->addStretch();
    page.resize(260, 900);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->height(), view->heightForWidth(260));
    EXPECT_GE(view->height(), int(view->document()->size().height()));
}

TEST_F(MarkdownTextViewTest, ReportsACheckboxClickByLineAndSelectsNothing)
{
    MarkdownTextView view;
    std::vector<int> clicked;
    // The handler is in place before the content, so the boxes are live from the first render of
    // this text.
    view.setCheckboxHandler([&](int line) { clicked.push_back(line); });
    // The box of source line 7.
    view.setContent(note(QStringLiteral("# Plan\n\nintro\n\n- a\n- b\n\n- [ ] seventh\n- [x] eighth")));
    view.resize(400, 400);
    view.show();
    // Another window is active: the first click still toggles.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    // A precondition for the clicks below: if the view's window were active, they would not show
    // that a first click in an inactive window counts.
    ASSERT_FALSE(view.isActiveWindow());

    const int glyph = positionOf(view, QStringLiteral("☐"));
    ASSERT_GE(glyph, 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointAt(view, glyph));
    // The first character of the item's text is a neighbour of the tagged run.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      pointAt(view, positionOf(view, QStringLiteral("seventh"))));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      pointAt(view, positionOf(view, QStringLiteral("☑"))));
    EXPECT_EQ(clicked, (std::vector<int>{7, 7, 8}));
    EXPECT_FALSE(view.textCursor().hasSelection());

    // A drag that starts on the box selects nothing either.
    const QPoint start = pointAt(view, glyph);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view.viewport(), pointAt(view, positionOf(view, QStringLiteral("eighth"))));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                        pointAt(view, positionOf(view, QStringLiteral("eighth"))));
    EXPECT_FALSE(view.textCursor().hasSelection());
    // The drag adds exactly one report to the earlier three, although it is released over another
    // item's text.
    EXPECT_EQ(clicked.size(), 4u);

    // The pointer over a box is a pointing hand, over text an I-beam.
    QTest::mouseMove(view.viewport(), pointAt(view, glyph));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view.viewport(), pointAt(view, positionOf(view, QStringLiteral("intro"))));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::IBeamCursor);

    // Text far from a box is not a hit.
    EXPECT_FALSE(view.checkboxLineAt(pointAt(view, positionOf(view, QStringLiteral("intro")))));
}

TEST_F(MarkdownTextViewTest, WithoutAHandlerABoxIsOrdinaryText)
{
    MarkdownTextView view;
    view.setContent(note(QStringLiteral("- [ ] task")));
    view.resize(400, 200);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.checkboxLineAt(pointAt(view, 0)));
    // With no handler the double click is left to normal word selection, and the copy shortcut
    // then works on that selection.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                       pointAt(view, positionOf(view, QStringLiteral("task"))));
    EXPECT_EQ(view.textCursor().selectedText(), "task");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "task");
}

TEST_F(MarkdownTextViewTest, OpensClickedWebLinksOnly)
{
    MarkdownTextView view;
    std::vector<QUrl> opened;
    view.setLinkOpener([&](const QUrl &url) { opened.push_back(url); });
    view.setContent(note(QStringLiteral("[docs](https://x.test/a) [run](javascript:go)")));
    view.resize(400, 200);
    view.show();
    QCoreApplication::processEvents();
    // One character in, the point lies inside the link text and not at its edge.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      pointAt(view, positionOf(view, QStringLiteral("docs")) + 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      pointAt(view, positionOf(view, QStringLiteral("run")) + 1));
    // Two links were clicked and one was opened: the javascript address never reaches the opener.
    // The assertion also guards front(), which needs a non-empty vector.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://x.test/a")));

    // Dragging across the link selects its text instead of opening it.
    const int docs = positionOf(view, QStringLiteral("docs"));
    // Press and release both land on the same link, so the target alone cannot tell this drag from
    // a click; the movement between them has to.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt(view, docs));
    QTest::mouseMove(view.viewport(), pointAt(view, docs + 3));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt(view, docs + 3));
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace quorlin::ui::editors
