#include "markdown/richmemodocument.h"
#include "richmemofixtures.h"
#include "support/casenames.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>

namespace quorlin::markdown {
namespace {

using namespace style;

QString rewritten(const QString &markdown)
{
    return RichMemoDocument::toMarkdown(RichMemoDocument::fromMarkdown(markdown), nullptr);
}

struct CanonicalCase {
    const char *name;
    const char *markdown;
    friend void PrintTo(const CanonicalCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoCanonicalTest : public ::testing::TestWithParam<CanonicalCase> {};

// Markdown as the writer writes it reads back and is written again unchanged.
TEST_P(RichMemoCanonicalTest, WritesWhatItReadUnchanged)
{
    const QString markdown = QString::fromUtf8(GetParam().markdown);
    EXPECT_EQ(printable(rewritten(markdown)), printable(markdown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoCanonicalTest,
    ::testing::Values(
        CanonicalCase{"Empty", ""},
        CanonicalCase{"LineEnd", "\n"},
        CanonicalCase{"Headings", "# 회의 메모\n\n## 할 일\n"},
        CanonicalCase{"NestedBulletsAndChecklist",
                      "- 하나\n  - 둘\n    - 셋\n            - 깊이 6\n- [x] 끝남\n  - [ ] 남음"},
        CanonicalCase{"NumberedLevels", "1. 가\n  1. 나\n  2. 다\n2. 라\n\n3. 마"},
        CanonicalCase{"Quote", "> 인용 **굵게** 끝\n> "},
        CanonicalCase{"InlineStyles", "**굵게** *기울임* ~~지움~~ `코드` ~~**둘 다**~~ ***셋***"},
        CanonicalCase{"NestedStyles", "*a**b*** 그리고 **a *b* c**"},
        CanonicalCase{"LineBreaks", "줄<br>바꿈 `코드`<br>`다음`"},
        CanonicalCase{"EscapedBlockMarkers",
                      "\\- 목록 아님\n1\\. 번호 아님\n\\# 제목 아님\n\\> 인용 아님"},
        CanonicalCase{"EscapedInlineMarkers", "\\*별표\\* \\_밑줄\\_ \\<br> \\`\\`\\`"},
        CanonicalCase{"EscapedTable", "\\|표 아님"},
        CanonicalCase{"TagAndLoneMarkers", "#태그 a_b_c 2*3*4"},
        CanonicalCase{"FencedCode", "```cpp\nint *p = **q; // <br>\n```\n끝"},
        CanonicalCase{"Table", "| 가 | 나 |\n|---|---|\n| 1 | 2 |"},
        CanonicalCase{"WholeCharacters", "🇰🇷 **🇯🇵** *👨‍👩‍👧* 1️⃣ 가\u0301"},
        CanonicalCase{"EscapedCheckbox", "- \\[x] 체크 아님"},
        CanonicalCase{"EmptyBullet", "- "},
        CanonicalCase{"EmptyCheckbox", "- [ ] "},
        CanonicalCase{"EmptyLastNumber", "1. a\n2. b\n3. "},
        CanonicalCase{"IndentedEscapedDash", "  \\- 들여쓴 본문"},
        CanonicalCase{"CodeBacktick", "`a```b`"},
        CanonicalCase{"TrailingBackslash", "끝\\"},
        CanonicalCase{"EscapedBacktickAndStar", "**a\\`b** *c\\**"}),
    quorlin::test::CaseNames());

struct NormaliseCase {
    const char *name;
    const char *foreign;
    const char *written;
    friend void PrintTo(const NormaliseCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoNormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

// Markdown written elsewhere is normalised by its first read and write, and stays so.
TEST_P(RichMemoNormaliseTest, NormalisesForeignMarkdown)
{
    const NormaliseCase &c = GetParam();
    const QString once = rewritten(QString::fromUtf8(c.foreign));
    EXPECT_EQ(printable(once), printable(QString::fromUtf8(c.written))) << c.foreign;
    EXPECT_EQ(printable(rewritten(once)), printable(once));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoNormaliseTest,
    ::testing::Values(
        NormaliseCase{"BulletMarkers", "* 가\n+ 나", "- 가\n- 나"},
        NormaliseCase{"Indents", "\t- a\n   - b", "  - a\n  - b"},
        NormaliseCase{"Numbers", "5. a\n7. b\n9) c", "1. a\n2. b\n3. c"},
        NormaliseCase{"Checkboxes", "- [X] a\n* [ ]  b", "- [x] a\n- [ ]  b"},
        NormaliseCase{"HeadingSpace", "#\t  제목", "# 제목"},
        NormaliseCase{"QuoteSpace", ">인용\n  >  둘", "> 인용\n>  둘"},
        NormaliseCase{"UnderscoreMarkers", "__굵게__ _기울임_", "**굵게** *기울임*"},
        NormaliseCase{"LineBreakTags", "a<br/>b<br />c<BR>d", "a<br>b<br>c<br>d"},
        NormaliseCase{"NeedlessEscapes", "\\! \\가 \\a", "! \\가 \\a"},
        NormaliseCase{"LineEnds", "a\r\nb\rc", "a\nb\nc"},
        NormaliseCase{"LineSeparator", "a\u2028b", "a<br>b"},
        NormaliseCase{"UnclosedMarker", "**a", "**a"},
        NormaliseCase{"EscapedBacktickBetweenCode", "`a`\\``b`", "`a```b`"},
        NormaliseCase{"FourDigitNumber", "1000. x", "1000. x"},
        NormaliseCase{"UnclosedFence", "```\nopen", "```\nopen"},
        NormaliseCase{"LineSeparatorInFence", "~~~\nx\u2028y\n~~~", "~~~\nx<br>y\n~~~"}),
    quorlin::test::CaseNames());

// ---- Faults the round trip used to have ----

TEST(RichMemoRoundTripTest, KeepsAFormattedEmptyLastLine)
{
    for (const char *markdown : {"a\n- ", "- [ ] ", "a\n- [x] ", "1. a\n2. ", "# ", "> "}) {
        const auto paragraphs = RichMemoDocument::fromMarkdown(QString::fromUtf8(markdown));
        ASSERT_FALSE(paragraphs.isEmpty());
        EXPECT_NE(paragraphs.last().block, Block::body()) << markdown;
        EXPECT_TRUE(paragraphs.last().text.isEmpty()) << markdown;
        EXPECT_EQ(RichMemoDocument::toMarkdown(paragraphs, nullptr), QString::fromUtf8(markdown));
    }
}

TEST(RichMemoRoundTripTest, KeepsTheTextOfCodeWithBackticksAndLineBreaks)
{
    const RichMemoParagraph written =
        paragraph(Block::body(), {{"run ", plain}, {"a`b\u2028c", code}, {" end", plain}});
    const auto back = RichMemoDocument::fromMarkdown(
        RichMemoDocument::toMarkdown({written}, nullptr));
    ASSERT_EQ(back.size(), 1);
    // The text stays whole and in order; the backtick and the line break lose the code style.
    EXPECT_EQ(printable(back[0].text), printable(written.text));
    EXPECT_EQ(back[0], paragraph(Block::body(), {{"run ", plain}, {"a", code}, {"`", plain},
                                                 {"b", code}, {"\u2028", plain}, {"c", code},
                                                 {" end", plain}}));
}

TEST(RichMemoRoundTripTest, KeepsBlocksOfTextThatLooksLikeMarkup)
{
    const QList<RichMemoParagraph> paragraphs = {
        paragraph(Block::bullet(0), "[x] 체크 아님"), paragraph(Block::bullet(2), "[ ]"),
        paragraph(Block::body(), "\u3000```"), paragraph(Block::body(), "뒤 **글**"),
        paragraph(Block::body(), "| 표 아님"), paragraph(Block::body(), "  ~~~")};
    EXPECT_EQ(RichMemoDocument::fromMarkdown(RichMemoDocument::toMarkdown(paragraphs, nullptr)),
              paragraphs);
}

TEST(RichMemoRoundTripTest, SplitsALiteralLineAtItsLineBreak)
{
    const QList<RichMemoParagraph> paragraphs = {
        paragraph(Block::literal(), "```"), paragraph(Block::literal(), "a\u2028b"),
        paragraph(Block::literal(), "```")};
    const QString markdown = RichMemoDocument::toMarkdown(paragraphs, nullptr);
    EXPECT_EQ(printable(markdown), "```\\na\\nb\\n```");
    EXPECT_EQ(RichMemoDocument::fromMarkdown(markdown),
              (QList<RichMemoParagraph>{paragraph(Block::literal(), "```"),
                                        paragraph(Block::literal(), "a"),
                                        paragraph(Block::literal(), "b"),
                                        paragraph(Block::literal(), "```")}));
}

// ---- Styles meeting without text between, and blanks between styled runs ----

struct StyledCase {
    const char *name;
    RichMemoParagraph written;
    const char *markdown;
    // What reading gives back, where it cannot be the written paragraph; by default that one.
    std::optional<RichMemoParagraph> back = std::nullopt;
    friend void PrintTo(const StyledCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoStyledRoundTripTest : public ::testing::TestWithParam<StyledCase> {};

// The written Markdown reads back to the paragraph and is written again unchanged.
TEST_P(RichMemoStyledRoundTripTest, ReadsBackTheWrittenRuns)
{
    const StyledCase &c = GetParam();
    const QString markdown = RichMemoDocument::toMarkdown({c.written}, nullptr);
    EXPECT_EQ(printable(markdown), printable(QString::fromUtf8(c.markdown)));
    const QList<RichMemoParagraph> back = RichMemoDocument::fromMarkdown(markdown);
    EXPECT_EQ(back, QList<RichMemoParagraph>{c.back.value_or(c.written)});
    EXPECT_EQ(printable(RichMemoDocument::toMarkdown(back, nullptr)), printable(markdown));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoStyledRoundTripTest,
    ::testing::Values(
        StyledCase{"ItalicThenBoldItalic", paragraph(Block::body(), {{"this is ", italic}, {"important", bold | italic}}),
                   "*this is **important***"},
        StyledCase{"ItalicBlankBoldItalic", paragraph(Block::body(), {{"a", italic}, {" ", plain}, {"b", bold | italic}}),
                   "*a* ***b***"},
        StyledCase{"BoldThenBoldItalic", paragraph(Block::body(), {{"a", bold}, {"b", bold | italic}}), "**a*b***"},
        StyledCase{"ItalicThenBold", paragraph(Block::body(), {{"a", italic}, {"b", bold}}), "*a***b**"},
        StyledCase{"BoldThenItalic", paragraph(Block::body(), {{"a", bold}, {"b", italic}}), "**a***b*"},
        StyledCase{"BoldItalicThenItalic", paragraph(Block::body(), {{"a", bold | italic}, {"b", italic}}),
                   "***a****b*"},
        StyledCase{"ItalicBoldItalic", paragraph(Block::body(), {{"가", italic}, {"나", bold}, {"다", italic}}),
                   "*가***나***다*"},
        StyledCase{"PlainBlankBetweenBold", paragraph(Block::body(), {{"a", bold}, {" ", plain}, {"b", bold}}),
                   "**a** **b**"},
        StyledCase{"PlainBlankBetweenItalic", paragraph(Block::body(), {{"a", italic}, {" ", plain}, {"b", italic}}),
                   "*a* *b*"},
        StyledCase{"PlainBlankBetweenStrike", paragraph(Block::body(), {{"a", strike}, {" ", plain}, {"b", strike}}),
                   "~~a~~ ~~b~~"},
        StyledCase{"PlainTabBetweenBold", paragraph(Block::body(), {{"a", bold}, {"\t", plain}, {"b", bold}}),
                   "**a**\t**b**"},
        StyledCase{"PlainWideSpaceBetweenBold",
                   paragraph(Block::quote(), {{"한글", bold}, {"\u3000", plain}, {"메모", bold}}),
                   "> **한글**\u3000**메모**"},
        StyledCase{"MarkupThenBoldItalic",
                   paragraph(Block::body(), {{" ", plain}, {"<a1.", italic}, {" ", plain}, {"42가메모", bold | italic}}),
                   " *<a1.* ***42가메모***"},
        StyledCase{"BoldBlankInsideStrike",
                   paragraph(Block::body(), {{"a", strike | bold}, {" ", strike}, {"b", strike | bold}}),
                   "~~**a** **b**~~"},
        // A marker cannot close after a blank: the blank at the end of a style loses it, and
        // no other character does.
        StyledCase{"StyledBlankAtTheEdge", paragraph(Block::body(), {{"굵게\u00A0", bold}, {"보통", plain}}),
                   "**굵게**\u00A0보통", paragraph(Block::body(), {{"굵게", bold}, {"\u00A0보통", plain}})},
        // Found by fuzzing: a mark after a closing marker, backtick or tag joined it into one
        // character, so the marker did not close and the paragraph lost its styles; a vertical
        // tab or next line counted as a blank, so a style ending in one was closed before it.
        StyledCase{"CodeThenCombiningMark", paragraph(Block::body(), {{"x", code}, {"\u0301y", plain}}),
                   "`x`\u0301y"},
        StyledCase{"CombiningMarkStartsCode", paragraph(Block::body(), {{"a", plain}, {"\u0301y", code}}),
                   "a`\u0301y`"},
        StyledCase{"BoldThenCombiningMark", paragraph(Block::quote(), {{"굵게", bold}, {"\u0301 뒤", plain}}),
                   "> **굵게**\u0301 뒤"},
        StyledCase{"StrikeThenVariationSelector",
                   paragraph(Block::body(), {{"a", strike | italic}, {"\uFE0F", plain}}), "~~*a*~~\uFE0F"},
        StyledCase{"BoldEndingInVerticalTab", paragraph(Block::body(), {{"a\v", bold}, {"b", plain}}),
                   "**a\v**b"},
        StyledCase{"ItalicStartingWithVerticalTab", paragraph(Block::body(), {{"a", plain}, {"\vb", italic}}),
                   "a*\vb*"},
        StyledCase{"StrikeEndingInNextLine", paragraph(Block::body(), {{"a\u0085", strike}, {"b", plain}}),
                   "~~a\u0085~~b"},
        StyledCase{"BoldEndingInAMarkedBlank", paragraph(Block::body(), {{"a \u0301", bold}, {"b", plain}}),
                   "**a \u0301**b"},
        StyledCase{"LineBreakThenCombiningMark", paragraph(Block::body(), {{"a\u2028\u0301b", plain}}),
                   "a<br>\u0301b"},
        StyledCase{"TableBarWithAMark", paragraph(Block::body(), {{"|\uFE0F 표 아님", plain}}),
                   "\\|\uFE0F 표 아님"},
        StyledCase{"MarkedStarsStayText", paragraph(Block::body(), {{"*\u0301a*", plain}}),
                   "\\*\u0301a\\*"}),
    quorlin::test::CaseNames());

// ---- Generated paragraphs ----

// Appends text in style to p, joined to its last run when that has the style, as the editor
// joins runs.
void appendGeneratedRun(RichMemoParagraph &p, const QString &text, RichMemoDocument::Inline style)
{
    if (!p.runs.isEmpty() && p.runs.last().style == style)
        p.runs.last().length += int(text.size());
    else
        p.runs.append({int(text.size()), style});
    p.text.append(text);
}

// Heading, bullet and numbered lines drop the spaces and tabs their text starts with; generated
// text starts otherwise.
void keepGeneratedLeadingText(RichMemoParagraph &p)
{
    const bool dropsLead = p.block.kind() == Block::Kind::heading || p.block.kind() == Block::Kind::bullet
        || p.block.kind() == Block::Kind::numbered;
    if (dropsLead && !p.text.isEmpty() && (p.text[0] == u' ' || p.text[0] == u'\t'))
        p.text[0] = u'가';
}

// Random paragraphs of every block and inline kind over Korean, ASCII, emoji and markup
// characters. Heading and list text never starts with a blank (the line patterns drop it) and
// literal lines come as fenced blocks or table rows. With `exact`, the runs keep to what the
// markers can carry: every run holds a non-blank, styled runs have no blanks at their edges,
// and code holds no backtick or line break. Bold never gives way to italic (or back) directly.
class ParagraphGenerator {
public:
    explicit ParagraphGenerator(unsigned seed) : m_random(seed) {}

    QList<RichMemoParagraph> document(bool exact)
    {
        QList<RichMemoParagraph> paragraphs;
        const int count = pick(1, 12);
        while (paragraphs.size() < count) {
            if (pick(0, 9) == 0) {
                paragraphs.append(paragraph(Block::literal(), "```"));
                for (int k = pick(0, 2); k > 0; --k)
                    paragraphs.append(literalLine());
                paragraphs.append(paragraph(Block::literal(), "```"));
                continue;
            }
            if (pick(0, 12) == 0) {
                RichMemoParagraph row = literalLine();
                row.text.prepend(u'|');
                row.runs = {{int(row.text.size()), {}}};
                paragraphs.append(row);
                continue;
            }
            paragraphs.append(ordinary(exact));
        }
        return paragraphs;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    RichMemoParagraph literalLine()
    {
        QString text = QStringLiteral("int *p = **q; `x` <br> ");
        text.append(word(false));
        return RichMemoParagraph{Block::literal(), text, {{int(text.size()), {}}}};
    }

    Block block()
    {
        const int depth = pick(0, 6);
        switch (pick(0, 7)) {
        case 0:
            return Block::heading(pick(1, 6));
        case 1:
            return Block::quote();
        case 2:
            return Block::bullet(depth);
        case 3:
            return Block::numbered(depth);
        case 4:
            return Block::checklist(depth, pick(0, 1) == 1);
        default:
            return Block::body();
        }
    }

    // A piece of text with no blank at either end.
    QString word(bool lineBreaks)
    {
        static const QStringList pieces = {
            QStringLiteral("가"), QStringLiteral("한글"), QStringLiteral("메모"), QStringLiteral("a"),
            QStringLiteral("Zeta"), QStringLiteral("42"), QStringLiteral("1."), QStringLiteral("*"),
            QStringLiteral("**"), QStringLiteral("_"), QStringLiteral("~"), QStringLiteral("~~"),
            QStringLiteral("`"), QStringLiteral("\\"), QStringLiteral("<"), QStringLiteral("<br>"),
            QStringLiteral("#"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral(">"),
            QStringLiteral("|"), QStringLiteral("[x]"), QStringLiteral("[ ]"), QStringLiteral("```"),
            QStringLiteral("🇰🇷"), QStringLiteral("👨‍👩‍👧"), QStringLiteral("e\u0301"),
            QStringLiteral("1️⃣"), QStringLiteral("\u2028")};
        QString text;
        for (int k = pick(1, 3); k > 0; --k) {
            QString piece = pieces[pick(0, int(pieces.size()) - 1)];
            if (!lineBreaks && (piece.contains(u'`') || piece.contains(QChar(0x2028))))
                piece = QStringLiteral("나");
            text.append(piece);
        }
        return text;
    }

    RichMemoParagraph ordinary(bool exact)
    {
        static const int styles[] = {plain, plain, plain, bold, italic, strike, bold | italic,
                                     strike | bold, strike | italic, code};
        RichMemoParagraph p{block(), {}, {}};
        for (int k = pick(0, 4); k > 0; --k) {
            const int style = styles[pick(0, 9)];
            QString text;
            if (style == plain || !exact) {
                for (int w = pick(1, 3); w > 0; --w)
                    text.append(pick(0, 2) == 0 ? QStringLiteral(" ") : word(true));
                if (exact && text.trimmed().isEmpty())
                    text.append(word(true));
            } else {
                text = word(style != code);
                if (pick(0, 2) == 0)
                    text.append(u' ').append(word(style != code));
            }
            // Bold and italic both write "*": where one gives way to the other directly the
            // reader may pair the stars otherwise, so plain text goes between.
            const int previous = p.runs.isEmpty() ? 0 : p.runs.last().style.toInt();
            const int starBits = bold | italic;
            if ((previous & starBits) && (style & starBits)
                && (previous & starBits) != (style & starBits) && previous != code
                && style != code) {
                const QString between = QStringLiteral(" 가 ");
                p.runs.append(RichMemoParagraph::Run{int(between.size()), {}});
                p.text.append(between);
            }
            appendGeneratedRun(p, text, RichMemoDocument::Inline::fromInt(style));
        }
        keepGeneratedLeadingText(p);
        return p;
    }

    std::mt19937 m_random;
};

// Whatever the runs, no character and no block is lost, and rewriting settles at once.
TEST(RichMemoPropertyTest, KeepsTextAndBlocksAndSettles)
{
    ParagraphGenerator generator(20261214);
    for (int round = 0; round < 3000; ++round) {
        const QList<RichMemoParagraph> paragraphs = generator.document(false);
        const QString once = RichMemoDocument::toMarkdown(paragraphs, nullptr);
        const QList<RichMemoParagraph> back = RichMemoDocument::fromMarkdown(once);
        ASSERT_EQ(back.size(), paragraphs.size()) << "round " << round << ": " << printable(once);
        for (qsizetype k = 0; k < back.size(); ++k) {
            ASSERT_EQ(back[k].block, paragraphs[k].block) << "round " << round;
            ASSERT_EQ(back[k].text, paragraphs[k].text) << "round " << round << ": " << printable(once) << "\n" << ::testing::PrintToString(paragraphs[k]);
        }
        // Runs the markers cannot carry read back as other runs, which may be written otherwise
        // once more; after that the Markdown must stay put, never grow or swing.
        QString previous = once;
        QString next = rewritten(once);
        for (int k = 0; k < 3 && next != previous; ++k)
            previous = std::exchange(next, rewritten(next));
        ASSERT_EQ(printable(next), printable(previous)) << "round " << round;
    }
}

// Outside the listed limits, what was written reads back to the same paragraphs.
TEST(RichMemoPropertyTest, ReadsBackWhatWasWritten)
{
    ParagraphGenerator generator(7);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        const QList<RichMemoParagraph> paragraphs = generator.document(true);
        const QString markdown = RichMemoDocument::toMarkdown(paragraphs, nullptr);
        const auto back = RichMemoDocument::fromMarkdown(markdown);
        EXPECT_EQ(back, paragraphs) << "round " << round << ": " << printable(markdown);
        failures += back != paragraphs;
    }
}

// ---- Any runs the editor can hold ----

// Paragraphs of random runs: any set of the four styles, each run of random characters (Korean,
// ASCII, emoji, blanks of every kind, line breaks and every marker character), neighbours of
// one style joined as the editor joins them. Heading, bullet and numbered text never starts with
// a space or tab, which their line patterns drop.
class AnyRunsGenerator {
public:
    explicit AnyRunsGenerator(unsigned seed) : m_random(seed) {}

    RichMemoParagraph paragraph()
    {
        static const Block blocks[] = {Block::body(), Block::body(), Block::quote(), Block::heading(2),
                                       Block::bullet(1), Block::numbered(0), Block::checklist(0, true)};
        RichMemoParagraph p{blocks[pick(0, std::size(blocks) - 1)], {}, {}};
        for (int k = pick(1, 6); k > 0; --k) {
            const auto style = RichMemoDocument::Inline::fromInt(pick(0, 15));
            QString text;
            for (int n = pick(1, 4); n > 0; --n)
                text.append(character());
            appendGeneratedRun(p, text, style);
        }
        keepGeneratedLeadingText(p);
        return p;
    }

private:
    std::size_t pick(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(m_random);
    }

    QString character()
    {
        static const QStringList characters = {
            QStringLiteral("가"), QStringLiteral("한"), QStringLiteral("글"), QStringLiteral("a"),
            QStringLiteral("Z"), QStringLiteral("7"), QStringLiteral("."), QStringLiteral(" "),
            QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\u00A0"), QStringLiteral("\u3000"),
            QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("_"), QStringLiteral("~"),
            QStringLiteral("`"), QStringLiteral("\\"), QStringLiteral("<"), QStringLiteral(">"),
            QStringLiteral("#"), QStringLiteral("-"), QStringLiteral("|"), QStringLiteral("["),
            QStringLiteral("]"), QStringLiteral("\u2028"), QStringLiteral("🙂")};
        return characters[qsizetype(pick(0, std::size_t(characters.size()) - 1))];
    }

    std::mt19937 m_random;
};

// The style each UTF-16 unit of a paragraph can carry through Markdown: code wins over the other
// styles, and a backtick or line break of code is written as plain text beside the spans.
std::vector<int> carriedStyles(const RichMemoParagraph &p)
{
    std::vector<int> styles;
    for (const RichMemoParagraph::Run &run : p.runs)
        styles.insert(styles.end(), size_t(run.length), run.style.toInt());
    for (size_t k = 0; k < styles.size(); ++k) {
        const QChar c = p.text[qsizetype(k)];
        if (styles[k] & code)
            styles[k] = c == u'`' || c == QChar(0x2028) ? plain : code;
    }
    return styles;
}

// Whatever the runs, the text reads back exactly, every character that is not a blank keeps its
// styles, a blank never gains a style (it may lose one at the edge of a styled stretch, where
// no marker can stand), and the Markdown written again is the same.
TEST(RichMemoPropertyTest, AnyRunsReadBackWithTheirStyles)
{
    AnyRunsGenerator generator(1031);
    int failures = 0;
    for (int round = 0; round < 20000 && failures < 5; ++round) {
        QList<RichMemoParagraph> paragraphs;
        for (int k = round % 3; k >= 0; --k)
            paragraphs.append(generator.paragraph());
        const QString markdown = RichMemoDocument::toMarkdown(paragraphs, nullptr);
        const QList<RichMemoParagraph> back = RichMemoDocument::fromMarkdown(markdown);
        const auto trace = [&] {
            return "round " + std::to_string(round) + ": " + printable(markdown) + "\nwritten "
                + ::testing::PrintToString(paragraphs) + "\nread    " + ::testing::PrintToString(back);
        };
        bool good = back.size() == paragraphs.size();
        for (qsizetype p = 0; good && p < back.size(); ++p) {
            good = back[p].block == paragraphs[p].block && back[p].text == paragraphs[p].text;
            const std::vector<int> expected = carriedStyles(paragraphs[p]);
            const std::vector<int> read = carriedStyles(back[p]);
            for (size_t k = 0; good && k < expected.size(); ++k)
                good = paragraphs[p].text[qsizetype(k)].isSpace() && paragraphs[p].text[qsizetype(k)] != QChar(0x2028)
                    ? (read[k] & ~expected[k]) == 0
                    : read[k] == expected[k];
        }
        good = good && RichMemoDocument::toMarkdown(back, nullptr) == markdown;
        EXPECT_TRUE(good) << trace();
        failures += !good;
    }
}

} // namespace
} // namespace quorlin::markdown
