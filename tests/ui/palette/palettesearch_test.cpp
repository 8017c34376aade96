/*
 * Checks the palette's text matching at two levels: the folded search that reports ranges in the
 * original text, and the entry search, ranking and snippets for the palette. Most tests run a
 * table of named cases through one static call and print the case's name on a mismatch, so one
 * failing row does not hide the rows after it. Expected ranges and sizes count UTF-16 units of the
 * unfolded text, which is why ligatures, surrogate pairs and decomposed Korean appear so often.
 * The search tests build their lists through the entry factory, so the search runs on titles and
 * bodies prepared by it rather than on hand-made keys.
 */
#include "ui/palette/palettesearch.h"
#include "ui/palette/textfold.h"

#include <gtest/gtest.h>

namespace quorlin::ui::palette {
namespace {

using Hits = QList<PaletteSearch::Hit>;

// Row order matters: a hit names its entry by position in this list, so the expected indices below
// count rows from 0.
QList<PaletteSearch::Entry> entries(const QList<std::pair<QString, QString>> &rows)
{
    QList<PaletteSearch::Entry> made;
    for (const auto &[title, body] : rows)
        made.append(PaletteSearch::entry(title, body));
    return made;
}

// Matching that ignores case, accents and width, mapped back to the original's UTF-16 ranges.
TEST(TextFoldTest, FindsEveryOccurrenceInOriginalRanges)
{
    // Two conjoining letters that are canonically equal to the single character 가. A match on them
    // must cover both units, {0, 2}, and leave the 나 that follows outside.
    const QString decomposedGa = QString::fromUtf16(u"\u1100\u1161");
    const struct {
        const char *name;
        QString text;
        QString needle;
        // Start and length in units of the text as given, not of its folded form. In the emoji
        // case the a is unit 0 and the emoji takes units 1 and 2, so b is found at 3. Occurrences
        // do not overlap: "aa" in "aaaa" gives 0 and 2, never 1.
        QList<TextRange> expected;
    } cases[] = {
        {"case and accents", QStringLiteral("Résumé RESUME resume"), QStringLiteral("resume"),
         {{0, 6}, {7, 6}, {14, 6}}},
        {"full width", QString::fromUtf16(u"x\uFF21\uFF22"), QStringLiteral("ab"), {{1, 2}}},
        {"no overlap", QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
        {"syllables stay whole", QStringLiteral("각"), QStringLiteral("가"), {}},
        {"decomposed syllable", decomposedGa + QStringLiteral("나"), QStringLiteral("가"), {{0, 2}}},
        {"dotted capital I", QStringLiteral("xİstanbul İ"), QStringLiteral("istanbul"), {{1, 8}}},
        {"length-changing fold keeps ranges", QStringLiteral("İİ ab"), QStringLiteral("ab"), {{3, 2}}},
        {"combining accent", QString::fromUtf16(u"e\u0301te\u0301"), QStringLiteral("ete"), {{0, 5}}},
        {"ligature", QString::fromUtf16(u"\uFB01x"), QStringLiteral("fix"), {{0, 2}}},
        {"one ligature counts once", QString::fromUtf16(u"\uFB00"), QStringLiteral("f"), {{0, 1}}},
        {"empty needle", QStringLiteral("abc"), QString(), {}},
        {"emoji kept whole", QString::fromUtf16(u"a\U0001F600b"), QStringLiteral("b"), {{3, 1}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FoldedText::findAll(c.text, c.needle), c.expected) << c.name;
}

// Folds that change the length ("ß" is "ss" folded) match both ways, and each range selects
// the original characters that the occurrence was folded from.
TEST(TextFoldTest, FullCaseFoldingMatchesSharpSAndLigatures)
{
    // A needle can match part of what one character folds to. "s" occurs twice in the "ss" of a
    // folded ß, but both map back to the same character, so a single range is expected.
    const struct {
        const char *name;
        QString text;
        QString needle;
        QList<TextRange> expected;
        // The text each range cuts out, in the same order as the ranges. For "Maß und Masse" the
        // ranges {2, 1} and {10, 2} differ in length because one spelling is a single ß and the
        // other two letters.
        QStringList selected;
    } cases[] = {
        {"sharp s by ss", QStringLiteral("Straße"), QStringLiteral("ss"), {{4, 1}}, {QStringLiteral("ß")}},
        {"sharp s by upper case", QStringLiteral("Straße"), QStringLiteral("STRASSE"), {{0, 6}},
         {QStringLiteral("Straße")}},
        {"ss by sharp s", QStringLiteral("STRASSE"), QStringLiteral("straße"), {{0, 7}}, {QStringLiteral("STRASSE")}},
        {"both spellings", QStringLiteral("Maß und Masse"), QStringLiteral("ß"), {{2, 1}, {10, 2}},
         {QStringLiteral("ß"), QStringLiteral("ss")}},
        {"capital sharp s", QString::fromUtf16(u"GROẞ"), QStringLiteral("groß"), {{0, 4}},
         {QString::fromUtf16(u"GROẞ")}},
        {"half a sharp s takes it whole, once", QStringLiteral("ß"), QStringLiteral("s"), {{0, 1}},
         {QStringLiteral("ß")}},
        {"fi ligature and letters", QString::fromUtf16(u"ﬁnd a file"), QStringLiteral("FI"),
         {{0, 1}, {6, 2}}, {QString::fromUtf16(u"ﬁ"), QStringLiteral("fi")}},
        {"ffi ligature", QString::fromUtf16(u"oﬃce"), QStringLiteral("OFFICE"), {{0, 4}},
         {QString::fromUtf16(u"oﬃce")}},
        {"Korean", QStringLiteral("한글 메모와 메모장"), QStringLiteral("메모"), {{3, 2}, {7, 2}},
         {QStringLiteral("메모"), QStringLiteral("메모")}},
        {"Korean beside a sharp s", QStringLiteral("가ß나다"), QStringLiteral("SS나"), {{1, 2}},
         {QStringLiteral("ß나")}},
    };
    for (const auto &c : cases) {
        const QList<TextRange> found = FoldedText::findAll(c.text, c.needle);
        EXPECT_EQ(found, c.expected) << c.name;
        QStringList selected;
        // sliced() requires the range to lie inside the text, so this step relies on ranges
        // measured in the original and not in the longer folded form.
        for (const TextRange &range : found)
            selected.append(c.text.sliced(range.start, range.length));
        EXPECT_EQ(selected, c.selected) << c.name;
    }
    // The needle has eight letters but the range has length 7, since ß is one unit of the
    // original.
    EXPECT_EQ(FoldedText::findFirst(QStringLiteral("Fußball"), QStringLiteral("FUSSBALL")), (TextRange{0, 7}));
}

// Hits come in two tiers, titles and then bodies, each in list order, and the limit cuts the
// joined sequence. An empty query takes the first entries as they stand.
TEST(PaletteSearchTest, SearchOrdersTitleHitsBeforeBodyHits)
{
    // Makes n rows that match "plan" by title, followed by bodyOnly rows that match only by body.
    // titled(2, 9) has eleven matching rows; a limit of 5 keeps titles 0 and 1, then bodies 2, 3
    // and 4.
    const auto titled = [](int n, int bodyOnly) {
        QList<std::pair<QString, QString>> rows;
        for (int i = 0; i < n; ++i)
            rows.append({QStringLiteral("plan %1").arg(i), QString()});
        for (int i = 0; i < bodyOnly; ++i)
            rows.append({QStringLiteral("x"), QStringLiteral("a plan here")});
        return entries(rows);
    };
    // Reduces hits to their positions, so the table checks order alone; snippets are compared
    // separately after it.
    const auto indices = [](const Hits &hits) {
        QList<int> made;
        for (const auto &hit : hits)
            made.append(hit.index);
        return made;
    };
    const struct {
        const char *name;
        QString query;
        QList<PaletteSearch::Entry> list;
        int limit;
        // Positions in result order. With seven title matches, entry 0 matches only by body and
        // drops out although it is first in the list, because titles 1 to 5 already fill the
        // limit.
        QList<int> expected;
    } cases[] = {
        {"empty query, three entries", QString(), titled(3, 0), 5, {0, 1, 2}},
        {"empty query, twelve entries", QString(), titled(12, 0), 5, {0, 1, 2, 3, 4}},
        {"empty list", QStringLiteral("plan"), {}, 5, {}},
        {"limit 0", QString(), titled(3, 0), 0, {}},
        {"title tier first", QStringLiteral("ab"),
         entries({{"xab", ""}, {"zz", "the ab body"}, {"AB", ""}}), 5, {0, 2, 1}},
        {"seven title matches", QStringLiteral("plan"), entries({{"x", "plan body"}}) + titled(7, 0), 5,
         {1, 2, 3, 4, 5}},
        {"two titles then three bodies", QStringLiteral("plan"), titled(2, 9), 5, {0, 1, 2, 3, 4}},
        {"spaces are characters", QStringLiteral("n 1"), titled(3, 0), 5, {1}},
        {"decomposed title matches precomposed query", QString::fromUtf16(u"가"),
         entries({{QString::fromUtf16(u"\u1100\u1161"), ""}}), 5, {0}},
        // Where each scan stops: the query's first character met again just before a match,
        // at the very end, or with too little text left after it.
        {"first character repeated before the match", QStringLiteral("aab"),
         entries({{"aaab", ""}, {"x", "a aa aab"}}), 5, {0, 1}},
        {"match at the very end", QStringLiteral("ab"), entries({{"xyzab", ""}, {"x", "zzab"}}), 5, {0, 1}},
        {"first character last, nothing after it", QStringLiteral("ab"), entries({{"xxa", ""}, {"x", "ba"}}),
         5, {}},
        {"query longer than the text", QStringLiteral("abc"), entries({{"ab", ""}, {"x", "bc"}}), 5, {}},
        {"one character", QStringLiteral("z"), entries({{"xyz", ""}, {"x", "z"}}), 5, {0, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(indices(PaletteSearch::search(c.query, c.list, c.limit)), c.expected) << c.name;

    // A title match never gets a snippet; a body match does.
    const Hits hits = PaletteSearch::search(QStringLiteral("ab"),
                                            entries({{"ab", "ab too"}, {"x", "some ab"}}), 5);
    // Entry 0 matches in both title and body, yet it appears once, as a title hit.
    EXPECT_EQ(hits, (Hits{{0, std::nullopt}, {1, QStringLiteral("some ab")}}));
}

// The window is measured on the raw body, before marks are removed. In "# Plan\n\nsome **bold**
// text" fifteen characters precede the match and fourteen are kept, so the # falls outside and an
// ellipsis appears although no visible word is lost.
TEST(PaletteSearchTest, SnippetCutsAroundTheFirstOccurrence)
{
    // Long enough on both sides of the match for the window to cut each end.
    const QString middle = QString(100, u'a') + QStringLiteral("needle") + QString(94, u'b');
    const struct {
        const char *name;
        QString query;
        QString body;
        // No value means the query does not occur in the body.
        std::optional<QString> expected;
    } cases[] = {
        {"marks removed, whole body", QStringLiteral("bold"), QStringLiteral("# Idea\n**bold** text"),
         QStringLiteral("Idea bold text")},
        {"ellipsis from the window alone", QStringLiteral("bold"),
         QStringLiteral("# Plan\n\nsome **bold** text"), QStringLiteral("…Plan some bold text")},
        {"both ends cut", QStringLiteral("needle"), middle,
         QStringLiteral("…") + QString(14, u'a') + QStringLiteral("needle") + QString(40, u'b')
             + QStringLiteral("…")},
        {"case and accents ignored", QStringLiteral("resume"), QStringLiteral("my RÉSUMÉ"),
         QStringLiteral("my RÉSUMÉ")},
        {"clusters, not units", QStringLiteral("x"),
         QString::fromUtf16(u"\U0001F600").repeated(15) + QStringLiteral("x"),
         QStringLiteral("…") + QString::fromUtf16(u"\U0001F600").repeated(14) + QStringLiteral("x")},
        {"table pipes and quotes", QStringLiteral("cell"), QStringLiteral("> | cell |  \t next"),
         QStringLiteral("cell next")},
        {"absent", QStringLiteral("zzz"), QStringLiteral("abc"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaletteSearch::snippet(c.query, c.body), c.expected) << c.name;
}

// An entry keeps at most bodyLimit units of its body, cut between characters; the excerpt and
// the match then cover that head.
TEST(PaletteSearchTest, EntryKeepsTheHeadOfAHugeBody)
{
    // The long cases are sized from the constant, so they still sit on the boundary if the limit
    // changes.
    constexpr qsizetype limit = PaletteSearch::bodyLimit;
    // Two units for one character. After limit - 1 letters only its first half would fit, so the
    // whole pair is dropped.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // After limit - 2 letters two of the three units would fit, but keeping them would turn 각 into
    // 가, so the cut moves back before the cluster.
    const QString jamo = QString::fromUtf16(u"\u1100\u1161\u11A8"); // 각 decomposed: one cluster
    const struct {
        const char *name;
        QString body;
        qsizetype kept;
    } cases[] = {
        {"short: whole", QStringLiteral("짧은 메모"), 5},
        {"exactly the limit: whole", QString(limit, u'a'), limit},
        {"longer: the limit", QString(limit + 1, u'a'), limit},
        {"a pair across the cut: left out", QString(limit - 1, u'a') + pair + QStringLiteral("b"), limit - 1},
        {"a cluster across the cut: left out", QString(limit - 2, u'a') + jamo, limit - 2},
    };
    for (const auto &c : cases) {
        const PaletteSearch::Entry made = PaletteSearch::entry(QStringLiteral("제목"), c.body);
        EXPECT_EQ(made.body, c.body.first(c.kept)) << c.name;
        // The key must come from the shortened body; one made from the full text would match words
        // that the stored body cannot show.
        EXPECT_EQ(made.bodyKey, PaletteSearch::key(made.body)) << c.name;
    }

    // Millions of characters: the start is found with its excerpt, what lies past the head is not.
    const QString huge = QStringLiteral("앞머리 표지") + QString(3'000'000, u'가') + QStringLiteral(" 꼬리 표지");
    const QList<PaletteSearch::Entry> list = {PaletteSearch::entry(QStringLiteral("큰 메모"), huge)};
    // Each 가 is one unit and a cluster of its own, so the cut falls exactly on the limit.
    EXPECT_EQ(list.first().body.size(), limit);
    // The match starts at the second character, so the window reaches the start of the body and
    // only the far end gets an ellipsis.
    EXPECT_EQ(PaletteSearch::search(QStringLiteral("머리 표지"), list, 10),
              (Hits{{0, QStringLiteral("앞머리 표지") + QString(PaletteSearch::snippetAfter, u'가') + QStringLiteral("…")}}));
    // This word stands only after the three million characters, and the title does not contain it
    // either.
    EXPECT_TRUE(PaletteSearch::search(QStringLiteral("꼬리"), list, 10).isEmpty());
}

} // namespace
} // namespace quorlin::ui::palette
