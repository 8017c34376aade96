#include "markdown/textparts.h"

#include "platform/graphemes.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}

TEST(SplitIntoPartsTest, BoundaryLengthsAtFiveThousand)
{
    const QString exact = repeated(QStringLiteral("가"), 5000);
    EXPECT_EQ(splitIntoParts(QStringLiteral("\n  ") + exact + QStringLiteral(" \n"), 5000),
              QStringList{exact});

    const QString first = repeated(QStringLiteral("a"), 2499);
    const QString second = repeated(QStringLiteral("b"), 2500);
    const QString text = first + QStringLiteral("\n\n") + second; // 5001 characters
    EXPECT_EQ(splitIntoParts(text, 5000), (QStringList{first, second}));
}

TEST(SplitIntoPartsTest, BlankTextHasNoParts)
{
    EXPECT_TRUE(splitIntoParts(QString(), 5000).isEmpty());
    EXPECT_TRUE(splitIntoParts(QStringLiteral(" \n\n\t\r\n "), 5000).isEmpty());
}

TEST(SplitIntoPartsTest, PackingCountsTheBlankLine)
{
    struct Case {
        QString text;
        QStringList parts;
    } cases[] = {
        // 4 + 2 + 4 = 10 fits; the text is longer than 10 only through its padding paragraph.
        {QStringLiteral("aaaa\n\nbbbb\n\ncc"), {QStringLiteral("aaaa\n\nbbbb"), QStringLiteral("cc")}},
        {QStringLiteral("aaaa\n\nbbbbb"), {QStringLiteral("aaaa"), QStringLiteral("bbbbb")}},
        // Blank paragraphs and padding vanish; three line feeds are one split and a trimmed rest.
        {QStringLiteral("aaaa\n\n \n\n\nbbbb\n\n  c  "), {QStringLiteral("aaaa\n\nbbbb"), QStringLiteral("c")}},
        // A long paragraph flushes the current part first and is cut on its own.
        {QStringLiteral("aa\n\n0123456789012"),
         {QStringLiteral("aa"), QStringLiteral("0123456789"), QStringLiteral("012")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitIntoParts(c.text, 10), c.parts) << c.text.toStdString();
}

TEST(SplitIntoPartsTest, GraphemesCountAsOneCharacter)
{
    // Each family emoji is several code points but one character.
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString text = repeated(family, 6) + QStringLiteral("\n\n") + repeated(family, 3);
    EXPECT_EQ(splitIntoParts(text, 11), QStringList{text});
    const QStringList parts = splitIntoParts(repeated(family, 12), 5);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0), repeated(family, 5));
    EXPECT_EQ(parts.at(2), repeated(family, 2));
}

TEST(SplitLongParagraphTest, WithoutBreaksCutsAtTheWindowEnd)
{
    const QStringList pieces = splitLongParagraph(repeated(QStringLiteral("한"), 12000), 5000);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(platform::graphemeCount(pieces.at(0)), 5000);
    EXPECT_EQ(platform::graphemeCount(pieces.at(1)), 5000);
    EXPECT_EQ(platform::graphemeCount(pieces.at(2)), 2000);
}

TEST(SplitLongParagraphTest, CutPlaces)
{
    struct Case {
        const char *name;
        QString paragraph;
        QStringList pieces;
    } cases[] = {
        {"line feed in the second half", QStringLiteral("abcdef\nghijklmn"),
         {QStringLiteral("abcdef"), QStringLiteral("ghijklmn")}},
        // A line feed only in the first half wins over a later space: the cut is the window end.
        {"line feed in the first half", QStringLiteral("ab\ncdefg hijklmno"),
         {QStringLiteral("ab\ncdefg h"), QStringLiteral("ijklmno")}},
        {"space in the second half", QStringLiteral("abcdefg hijklmn"),
         {QStringLiteral("abcdefg"), QStringLiteral("hijklmn")}},
        {"space exactly at half", QStringLiteral("abcde fghijklmn"),
         {QStringLiteral("abcde fghi"), QStringLiteral("jklmn")}},
        // CRLF is not a line feed: the space before it is taken instead.
        {"crlf", QStringLiteral("abc defg\r\nhijklmn"),
         {QStringLiteral("abc defg\r\nh"), QStringLiteral("ijklmn")}},
        {"crlf and space late", QStringLiteral("abcdefg h\r\nijklmno"),
         {QStringLiteral("abcdefg"), QStringLiteral("h\r\nijklmno")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitLongParagraph(c.paragraph, 10), c.pieces) << c.name;
}

TEST(ParagraphsTest, OnlyLoneLineFeedsSeparate)
{
    EXPECT_EQ(paragraphs(QStringLiteral("a\n\nb\n\n\nc")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // CRLF line ends never make a paragraph break, not even next to a lone line feed.
    EXPECT_EQ(paragraphs(QStringLiteral("a\r\n\r\nb\r\n\nc")),
              QStringList{QStringLiteral("a\r\n\r\nb\r\n\nc")});
}

// A stop asked for mid-split ends it: between paragraphs and between the windows of one long
// paragraph, with the parts cut so far.
TEST(SplitIntoPartsTest, AStopEndsTheSplitWithThePartsSoFar)
{
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"paragraphs", (repeated(QStringLiteral("가"), 8) + QStringLiteral("\n\n")).repeated(50)},
        {"one long paragraph", repeated(QStringLiteral("나"), 400)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(splitIntoParts(c.text, 10).size(), 20);
        int asked = 0;
        const QStringList parts = splitIntoParts(c.text, 10, [&asked] { return ++asked > 3; });
        EXPECT_EQ(asked, 4);
        EXPECT_LE(parts.size(), 3);
        EXPECT_EQ(parts, splitIntoParts(c.text, 10).first(parts.size()));
    }
}

} // namespace
} // namespace quorlin::markdown
