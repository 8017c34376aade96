/*
 * Checks how chunkText cuts text into overlapping chunks, and the two splitters, splitSentences
 * and splitInHalves, on their own. A counter that adds up words replaces the tokenizer, so helpers
 * can build lines of an exact token count and the expected chunks follow from plain sums. The sums
 * rest on a limit of 400 tokens per chunk and 80 of overlap; changing either moves the expected
 * line ranges throughout. Lines carry labels such as L1, which show in a failure where a chunk
 * began.
 */
#include "search/textchunker.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorlin::search {
namespace {

// Stands in for the tokenizer: two tokens for the markers around every text plus one per word;
// the word "X" stands for a character the tokenizer spells with 448 tokens.
int wordCount(const QString &text)
{
    // The two marker tokens are counted even for empty text. "a b c" gives 5, and "X" alone gives
    // 450, which is over the limit of 400.
    int count = 2;
    for (const QString &word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        count += word == QStringLiteral("X") ? 448 : 1;
    return count;
}

// Has no marker tokens, so limits used with it are plain lengths; a character outside the basic
// plane counts as two.
int utf16Length(const QString &text)
{
    return static_cast<int>(text.size());
}

// A line that counts exactly `tokens` with wordCount, starting with its label.
QString lineOf(const QString &label, int tokens)
{
    // The label is one word and the markers take two tokens, so 50 tokens means the label and 47
    // fillers. The label must hold no space, and a request below 3 still gives the label alone,
    // which counts 3.
    QStringList words{label};
    while (words.size() < tokens - 2)
        words.append(QStringLiteral("w"));
    return words.join(QLatin1Char(' '));
}

QStringList numberedLines(int count, int tokens)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(lineOf(QStringLiteral("L%1").arg(i), tokens));
    return lines;
}

// Both ends are 1-based and included, matching the labels: 8 to 15 takes eight lines from index 7.
QString linesJoined(const QStringList &lines, int first, int last)
{
    return lines.mid(first - 1, last - first + 1).join(QLatin1Char('\n'));
}

TEST(TextChunker, WhiteSpaceOnlyGivesNoChunks)
{
    for (const QString &text : {QString(), QStringLiteral(" \t\n\n  \r\n"), QStringLiteral("\u3000\u00a0\u2028")})
        EXPECT_TRUE(chunkText(text, wordCount).isEmpty()) << text.toStdString();
}

TEST(TextChunker, ShortTextIsOneTrimmedChunkWithItsLayout)
{
    // The text is far below the limit, so only its outer white space goes; the blank line and the
    // indentation inside survive, unlike in a text that has to be split.
    const QString text = QStringLiteral("  \n first line\n\n    indented\t\n\n");
    EXPECT_EQ(chunkText(text, wordCount), QStringList{QStringLiteral("first line\n\n    indented")});
}

TEST(TextChunker, LongTextLosesBlankLinesAndIndentation)
{
    const QStringList lines = numberedLines(9, 50);
    const QString text = QStringLiteral("   ") + lines.join(QStringLiteral("\n\n   ")) + QStringLiteral("  \n\n");
    const QStringList chunks = chunkText(text, wordCount);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0], linesJoined(lines, 1, 8));
    EXPECT_EQ(chunks[1], linesJoined(lines, 8, 9));
}

TEST(TextChunker, EveryLineBreakCharacterEndsALine)
{
    const QStringList lines = numberedLines(9, 50);
    // Nine lines have eight gaps, so each break is used once, and "\r\n" has to count as a single
    // break. A character not taken as a break would stay inside a chunk and fail the comparison
    // with lines joined by "\n".
    const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\u2028"), QStringLiteral("\u2029"),
                              QStringLiteral("\u0085"), QStringLiteral("\v"), QStringLiteral("\f"),
                              QStringLiteral("\r"), QStringLiteral("\n")};
    QString text = lines[0];
    for (int i = 1; i < lines.size(); ++i)
        text += breaks[(i - 1) % 8] + lines[i];
    const QStringList chunks = chunkText(text, wordCount);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0], linesJoined(lines, 1, 8));
}

TEST(TextChunker, EachChunkRepeatsTheLastLineOfTheChunkBefore)
{
    // Lines of 50 tokens: 8 fill a chunk, and only the last fits the 80-token overlap.
    const QStringList lines = numberedLines(30, 50);
    const QStringList chunks = chunkText(lines.join(QLatin1Char('\n')), wordCount);
    // Each chunk holds eight lines but moves on by only seven, since its first line is the
    // repeated one: the starts are 1, 8, 15, 22 and 29.
    const QStringList expected = {linesJoined(lines, 1, 8), linesJoined(lines, 8, 15),
                                  linesJoined(lines, 15, 22), linesJoined(lines, 22, 29),
                                  linesJoined(lines, 29, 30)};
    EXPECT_EQ(chunks, expected);
}

TEST(TextChunker, OverlapTakesTrailingPiecesWithinTheBudget)
{
    struct Case {
        const char *name;
        QList<int> lineTokens;
        int secondChunkFirstLine; // 1-based line that opens the second chunk
    };
    // In the first two cases the opening lines add up to exactly 400 (5 * 50 + 150, and 300 + 30 +
    // 30 + 40), which also shows that a chunk may reach the limit. In the third, 300 + 60 leaves
    // no room for 350, and the overlap of 60 would make 410.
    const Case cases[] = {
        // The last line alone exceeds 80 tokens: no overlap.
        {"long last piece", {50, 50, 50, 50, 50, 150, 50}, 7},
        // 30 + 40 fit in 80, 30 + 40 + 30 would not.
        {"several pieces", {300, 30, 30, 40, 50}, 3},
        // The 60-token overlap plus the next 350 tokens exceed 400: the next starts alone.
        {"overlap dropped", {300, 60, 350}, 3},
    };
    for (const Case &c : cases) {
        QStringList lines;
        for (int i = 0; i < c.lineTokens.size(); ++i)
            lines.append(lineOf(QStringLiteral("L%1").arg(i + 1), c.lineTokens[i]));
        const QStringList chunks = chunkText(lines.join(QLatin1Char('\n')), wordCount);
        ASSERT_EQ(chunks.size(), 2) << c.name;
        EXPECT_EQ(chunks[1], linesJoined(lines, c.secondChunkFirstLine, static_cast<int>(lines.size())))
            << c.name;
    }
}

TEST(TextChunker, RunningCountIncludesEachPiecesSpecialTokens)
{
    // 200 lines of two words count 4 each: 100 lines per chunk, 20 lines of overlap.
    QStringList lines;
    // Counted as one text, the markers would be paid once and 199 such lines would fit in 400.
    // Adding the pieces' own counts gives 100 * 4 = 400, and an overlap of 20 * 4 = 80, so the
    // next chunks start at 81 and 161.
    for (int i = 1; i <= 200; ++i)
        lines.append(QStringLiteral("a%1 b%1").arg(i));
    const QStringList chunks = chunkText(lines.join(QLatin1Char('\n')), wordCount);
    const QStringList expected = {linesJoined(lines, 1, 100), linesJoined(lines, 81, 180),
                                  linesJoined(lines, 161, 200)};
    EXPECT_EQ(chunks, expected);
}

TEST(TextChunker, LongLineOfSentencesBecomesOneSentencePerLine)
{
    QStringList sentences;
    // The full stop sticks to the last word, so the count stays 100. The line as a whole counts
    // 492 and must be split; four sentences fill a chunk, and the fourth, at 100 tokens, is too
    // long to be repeated as overlap.
    for (int i = 1; i <= 5; ++i)
        sentences.append(lineOf(QStringLiteral("S%1").arg(i), 100) + QStringLiteral("."));
    const QStringList chunks = chunkText(sentences.join(QStringLiteral("   ")), wordCount);
    const QStringList expected = {sentences.mid(0, 4).join(QLatin1Char('\n')), sentences[4]};
    EXPECT_EQ(chunks, expected);
}

TEST(TextChunker, LongLineWithoutSentencesIsHalvedAtSpaces)
{
    struct Case {
        const char *name;
        QString ending;
    };
    // One terminator at the very end still makes a single sentence, halved the same way.
    for (const Case &c : {Case{"no terminator", QString()}, Case{"one sentence", QStringLiteral(".")}}) {
        // Every word is different, so removing duplicates later takes out only what an overlap
        // repeated, and a lost or reordered word still shows. Halving 1000 words twice leaves
        // pieces of about 250, under the limit.
        QStringList words;
        for (int i = 0; i < 1000; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        const QString line = words.join(QLatin1Char(' ')) + c.ending;
        const QStringList chunks = chunkText(line, wordCount);
        ASSERT_FALSE(chunks.isEmpty()) << c.name;
        QStringList seen;
        for (const QString &chunk : chunks) {
            // Each line of a chunk is one piece, so the limit is checked line by line.
            for (const QString &piece : chunk.split(QLatin1Char('\n'))) {
                EXPECT_LE(wordCount(piece), chunkTokenLimit) << c.name;
                seen.append(piece.split(QLatin1Char(' ')));
            }
        }
        // Pieces are whole words, in order; overlaps repeat some of them.
        seen.removeDuplicates();
        EXPECT_EQ(seen.join(QLatin1Char(' ')), line) << c.name;
    }
}

TEST(TextChunker, PiecesOfLongTexts)
{
    const QString opening = lineOf(QStringLiteral("S1"), 20) + QStringLiteral(".");
    const QString longSentence = lineOf(QStringLiteral("S2"), 500) + QStringLiteral("?");
    const QString closing = lineOf(QStringLiteral("S3"), 20) + QStringLiteral("!");
    // The expected chunks reuse the halves from splitInHalves, so this test pins only how pieces
    // are grouped; where a cut falls is tested in SplitInHalves.
    const QStringList halves = splitInHalves(longSentence, chunkTokenLimit, wordCount);
    ASSERT_EQ(halves.size(), 2);
    const QStringList lines = numberedLines(9, 50);

    struct Case {
        const char *name;
        QString text;
        QStringList chunks;
    };
    // In the first case each half counts about 250. The opening of 20 and one half fit together,
    // the second half does not, and the first half is too long for the overlap, so the closing
    // sentence joins the second half alone.
    const Case cases[] = {
        // A sentence over the limit among others is halved; its neighbours stay whole.
        {"long sentence in a long line", opening + QStringLiteral(" ") + longSentence + QStringLiteral(" ") + closing,
         {opening + QStringLiteral("\n") + halves[0], halves[1] + QStringLiteral("\n") + closing}},
        // Ideographic, no-break and em spaces are white space too when lines are trimmed.
        {"wide white space around lines",
         QStringLiteral("\u3000") + lines.join(QStringLiteral("\u00a0\n\u3000\u2003")) + QStringLiteral("\u00a0"),
         {linesJoined(lines, 1, 8), linesJoined(lines, 8, 9)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chunkText(c.text, wordCount), c.chunks) << c.name;
}

TEST(TextChunker, HalvesNeverSplitAFlag)
{
    // Indicators pair from the start of their run: after the boy come three whole flags.
    const auto units = [](const QString &text) { return int(text.size()); };
    // The boy takes two UTF-16 units and a flag four, 14 in all, so the middle, 7, falls inside
    // the second flag. With a limit of 4 a single flag just fits and has to come out whole.
    const QStringList expected = {QStringLiteral("👦"), QStringLiteral("🇰🇷"), QStringLiteral("🇰🇷"),
                                  QStringLiteral("🇯🇵")};
    EXPECT_EQ(splitInHalves(QStringLiteral("👦🇰🇷🇰🇷🇯🇵"), 4, units), expected);
}

TEST(TextChunker, UncuttablePieceFormsAChunkOfItsOwn)
{
    // "X" counts 450 and is one character, so it cannot be cut and its chunk goes over the limit
    // rather than being dropped. It is also too long to be repeated before "d e", and "a b c"
    // finds no room in front of it.
    const QStringList chunks = chunkText(QStringLiteral("a b c\nX\nd e"), wordCount);
    const QStringList expected = {QStringLiteral("a b c"), QStringLiteral("X"), QStringLiteral("d e")};
    EXPECT_EQ(chunks, expected);
}

TEST(TextChunker, SplitSentences)
{
    struct Case {
        QString line;
        QStringList sentences;
    };
    // A terminator ends a sentence even with no space after it, which is why "3.14" is cut and
    // every dot of "wait..." stands alone. White space around a sentence is dropped, and no
    // sentence comes out empty.
    const Case cases[] = {
        {QStringLiteral("Hello world. Bye!"), {QStringLiteral("Hello world."), QStringLiteral("Bye!")}},
        {QStringLiteral("wait... what?"),
         {QStringLiteral("wait."), QStringLiteral("."), QStringLiteral("."), QStringLiteral("what?")}},
        {QStringLiteral("끝났다。다음 문장"), {QStringLiteral("끝났다。"), QStringLiteral("다음 문장")}},
        {QStringLiteral("3.14 is pi"), {QStringLiteral("3."), QStringLiteral("14 is pi")}},
        {QStringLiteral("no terminator"), {QStringLiteral("no terminator")}},
        {QStringLiteral("  .  . "), {QStringLiteral("."), QStringLiteral(".")}},
        // A full stop with a combining mark is another character, not a terminator.
        {QStringLiteral("a.\u0301b c"), {QStringLiteral("a.\u0301b c")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitSentences(c.line), c.sentences) << c.line.toStdString();
}

TEST(TextChunker, SplitInHalves)
{
    // Three emoji of two units each and two joiners make 8 units. Two families, at 16, exceed the
    // limit of 10 used below, so the text is halved down to single families.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Each syllable is a leading consonant and a vowel as separate code units, two in all; a cut
    // between them would tear one visible character apart.
    const QString ga = QStringLiteral("\u1100\u1161"), na = QStringLiteral("\u1102\u1161"),
                  da = QStringLiteral("\u1103\u1161"), ra = QStringLiteral("\u1105\u1161");
    struct Case {
        const char *name;
        QString text;
        int limit;
        TokenCounter count;
        QStringList halves;
    };
    // "ab cd" counts exactly 4 and stays whole, so the limit itself is allowed. In the third case
    // the only space is at index 6, past the middle of nine units, so the cut falls at 4 without a
    // space; the space met later is dropped. "X" and " abcd" come back over their limits, because
    // a piece that cannot be divided into two non-empty sides is returned as it is.
    const Case cases[] = {
        {"within the limit", QStringLiteral("ab cd"), 4, wordCount, {QStringLiteral("ab cd")}},
        {"cut after the last space before the middle", QStringLiteral("ab cd ef gh"), 3, wordCount,
         {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef"), QStringLiteral("gh")}},
        {"no space before the middle", QStringLiteral("一二三四五六 七八"), 4, utf16Length,
         {QStringLiteral("一二三四"), QStringLiteral("五六"), QStringLiteral("七八")}},
        {"grapheme clusters stay whole", family + family + family + family, 10, utf16Length,
         {family, family, family, family}},
        {"decomposed Hangul syllables", ga + na + da + ra, 4, utf16Length, {ga + na, da + ra}},
        {"one character over the limit", QStringLiteral("X"), 400, wordCount, {QStringLiteral("X")}},
        {"a cut leaving one side empty", QStringLiteral(" abcd"), 1, utf16Length,
         {QStringLiteral(" abcd")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitInHalves(c.text, c.limit, c.count), c.halves) << c.name;
}

} // namespace
} // namespace quorlin::search
