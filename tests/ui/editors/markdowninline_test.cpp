/*
 * Renders short pieces of Markdown into a text document and checks the inline results: emphasis,
 * code, escapes, links and pictures. For styles and links, marked turns the rendered runs back
 * into one compact string, so a table of input and expected strings checks text and format
 * together. The picture tests write files under the data root, which is also passed to the
 * renderer, so relative names in the Markdown lead to them.
 */
#include "editorsfixture.h"
#include "ui/design/theme/apptheme.h"
#include "ui/editors/markdownrenderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextCursor>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using design::AppTheme;

class MarkdownInlineTest : public test::EditorsFixture {
protected:
    // The runs of one paragraph rendered from text, as "text" with style marks: *b* bold,
    // /i/ italic, -s- struck, `c` code, <href|text> link.
    QString marked(const QString &text)
    {
        MarkdownRenderer::render(m_document, text, {16, false, dataRootPath()});
        QString out;
        for (const Run &run : allRuns(m_document)) {
            QString piece = run.text;
            const QTextCharFormat &f = run.format;
            if (f.font().family() == MarkdownRenderer::monospacedFont(12).family())
                piece = u'`' + piece + u'`';
            if (f.fontItalic())
                piece = u'/' + piece + u'/';
            if (f.fontWeight() == QFont::Bold)
                piece = u'*' + piece + u'*';
            if (f.fontStrikeOut())
                piece = u'-' + piece + u'-';
            if (f.isAnchor())
                piece = u'<' + f.anchorHref() + u'|' + piece + u'>';
            out += piece;
        }
        return out;
    }

    // Writes a plain red picture under the data root, where the renderer can find it by its bare
    // name, and returns the full path for tests that need a URL or want to change the file.
    QString writeImage(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = QDir(dataRootPath()).filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTextDocument m_document;
};

TEST_F(MarkdownInlineTest, StylesEmphasisCodeAndEscapes)
{
    struct Case {
        const char *markdown;
        const char *marked;
    };
    // In the first case the backslash before the star disappears, while the one before q and the
    // one ending the text stay. An opening mark with no partner is literal text and does not stop
    // later marks from working. A br tag becomes U+2028, a line separator, which breaks the line
    // without starting a new paragraph.
    for (const Case &c : {
             Case{"a \\* b \\q end\\", "a * b \\q end\\"},
             Case{"**bold** and __also__", "*bold* and *also*"},
             Case{"*it* _it_ ~~gone~~ `co*de*`", "/it/ /it/ -gone- `co*de*`"},
             // No word rules: underscores inside a word make italics.
             Case{"snake_case_name", "snake/case/name"},
             Case{"**unclosed and *it*", "**unclosed and /it/"},
             Case{"** ` [ ~~ _", "** ` [ ~~ _"},
             Case{"**bold _and it_**", "*bold **/and it/*"},
             Case{"a<br>b<BR />c < d", "a\u2028b\u2028c < d"},
             Case{"", ""},
         }) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(marked(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.marked));
    }
}

TEST_F(MarkdownInlineTest, LinksOnlyWebAndMailAddresses)
{
    struct Case {
        const char *markdown;
        const char *marked;
    };
    // A bare address ends before the closing bracket and full stop around it. An address inside a
    // label does not become a second link; the label's own target wins. Bold that spans an address
    // gives two bold runs, only one of them a link. A target ends at the first closing bracket, so
    // the script case leaves its second bracket behind as text.
    for (const Case &c : {
             Case{"see https://a.test/x).", "see <https://a.test/x|https://a.test/x>)."},
             Case{"(http://a.test/》」", "(<http://a.test/|http://a.test/>》」"},
             Case{"[label https://x.test](https://y.test/)",
                  "<https://y.test/|label https://x.test>"},
             Case{"**go https://x.test**", "*go *<https://x.test|*https://x.test*>"},
             Case{"[mail](mailto:me@x.test)", "<mailto:me@x.test|mail>"},
             // Other schemes stay plain text.
             Case{"[run](javascript:alert(1))", "run)"},
             Case{"[file](file:///etc/passwd) [x](relative)", "file x"},
             Case{"HTTPS://x.test", "HTTPS://x.test"},
             Case{"[a] (b)", "[a] (b)"},
         }) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(marked(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.marked));
    }
}

TEST_F(MarkdownInlineTest, KeepsEmphasisAtTheBlockSizeAndCodeAtTwelvePoints)
{
    // The heading makes the block 20 points although the body size is 16: bold text must follow
    // the block, while code keeps its own 12.
    MarkdownRenderer::render(m_document, QStringLiteral("# **Big** `code`"), {16, false, {}});
    const auto bold = runOf(m_document, QStringLiteral("Big"));
    EXPECT_NEAR(points(bold.format.font()), 20, 0.01);
    EXPECT_EQ(bold.format.fontWeight(), QFont::Bold);
    const auto code = runOf(m_document, QStringLiteral("code"));
    EXPECT_NEAR(points(code.format.font()), 12, 0.01);
    EXPECT_EQ(code.format.background().color(), AppTheme::subtleFill.current());
    EXPECT_EQ(runOf(m_document, QStringLiteral("Big")).format.foreground().color(),
              AppTheme::textPrimary.current());
}

TEST_F(MarkdownInlineTest, ShowsLocalImagesAtMost360Wide)
{
    writeImage(QStringLiteral("wide.png"), {720, 100});
    const QString small = writeImage(QStringLiteral("small.png"), {20, 10});
    // One picture is named relative to the data root and the other by a file URL, so both ways of
    // finding a file are covered.
    MarkdownRenderer::render(
        m_document,
        QStringLiteral("![w](wide.png) ![s](%1)").arg(QUrl::fromLocalFile(small).toString()),
        {16, false, dataRootPath()});
    QList<QTextImageFormat> images;
    for (const Run &run : allRuns(m_document)) {
        if (run.format.isImageFormat())
            images.append(run.format.toImageFormat());
    }
    ASSERT_EQ(images.size(), 2);
    // The width of 720 is halved to the limit of 360, and the height follows from 100 to 50. The
    // small picture keeps its 20 by 10 and is not enlarged.
    EXPECT_EQ(images[0].width(), 360);
    EXPECT_EQ(images[0].height(), 50);
    EXPECT_EQ(images[1].width(), 20);
    EXPECT_EQ(images[1].height(), 10);
    EXPECT_FALSE(m_document.resource(QTextDocument::ImageResource, QUrl(images[0].name())).isNull());
}

TEST_F(MarkdownInlineTest, ReplacesImagesThatCannotOrMustNotBeReadByALabel)
{
    const QString root = dataRootPath();
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait for good and
    // hang the test. Reading /dev/zero to its end, in the cases below, would never finish either.
    ASSERT_EQ(mkfifo(QFile::encodeName(QDir(root).filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("folder.png")));
    // A sparse file just over the cap, with a valid PNG at its start.
    const QString big = writeImage(QStringLiteral("big.png"), {4, 4});
    QFile grow(big);
    // The picture at the start still decodes, so its label has to come from the size limit and not
    // from a decoding error.
    ASSERT_TRUE(grow.resize(MarkdownRenderer::imageByteLimit + 1));
    QFile::remove(QDir(root).filePath(QStringLiteral("not-image.png")));
    QFile text(QDir(root).filePath(QStringLiteral("not-image.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();

    struct Case {
        const char *markdown;
        const char *shown;
    };
    // The label shows the alternative text, or the file name when that is empty. In the last case
    // the space before the bracket means it is no picture at all, so the text stays as typed.
    for (const Case &c : {
             Case{"![remote](https://x.test/a.png)", "🖼 remote"},
             Case{"![](missing.png)", "🖼 missing.png"},
             Case{"![zero](/dev/zero)", "🖼 zero"},
             Case{"![](pipe.png)", "🖼 pipe.png"},
             Case{"![](folder.png)", "🖼 folder.png"},
             Case{"![](big.png)", "🖼 big.png"},
             Case{"![](not-image.png)", "🖼 not-image.png"},
             Case{"![broken] (x)", "![broken] (x)"},
         }) {
        SCOPED_TRACE(c.markdown);
        MarkdownRenderer::render(m_document, QString::fromUtf8(c.markdown), {16, false, root});
        // An inserted picture would appear in the raw text as an object replacement character, so
        // an exact match also shows that none was inserted.
        EXPECT_EQ(m_document.toRawText(), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace quorlin::ui::editors
