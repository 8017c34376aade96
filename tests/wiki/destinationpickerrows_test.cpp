/*
 * Checks which rows the destination picker lists and what Return picks for a table of offers and
 * queries, then its fixed captions and labels. Each case builds the rows once from an offer and a
 * query and compares the parts of that one result. Page lists are reduced to ids and the choice to
 * a short string, so the expected values stay plain text in the table. Most pages come from
 * pickerpages.h, which gives them the ids r, rb and t.
 */
#include "wiki/destinationpickerrows.h"

#include "pickerpages.h"

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using storage::Wiki;
using namespace quorlin::wiki::test;

// Pages in title order; "Rust" and "여행" are recommended (3 and 1 hits), "여행" also excluded
// in the cases that name it.
const Wiki cooking = page(QStringLiteral("c"), QStringLiteral("요리"));

// Keeps the order of the rows, so a comparison checks sorting as well as membership.
QStringList ids(const QList<Wiki> &wikis)
{
    QStringList result;
    for (const Wiki &wiki : wikis)
        result.append(wiki.id);
    return result;
}

QStringList ids(const QList<RecommendedWiki> &entries)
{
    QStringList result;
    for (const RecommendedWiki &entry : entries)
        result.append(entry.wiki.id);
    return result;
}

// What Return picks, written "new:<title>", "wiki:<id>" or "" for nothing.
QString picked(const std::optional<DestinationChoice> &choice)
{
    if (!choice)
        return {};
    return choice->kind == DestinationChoice::Kind::newPage ? QStringLiteral("new:") + choice->title
                                                            : wikiDestinationKey(choice->wiki);
}

// The offer and the query are the input, the fields after them the expected result. The offer is
// filled in the order pages, recommendations, suggested title, excluded key.
struct Case {
    const char *name;
    DestinationPickerOffer offer;
    QString query;
    bool typedRow;
    // Holds nullopt when no suggested row is expected, which differs from a row with an empty
    // title.
    std::optional<QString> suggestedRow;
    QStringList recommended;
    QStringList others;
    QString otherHeader;
    bool emptyText;
    QString submit;
};

TEST(DestinationPickerRowsTest, RowsAndReturnFollowTheQuery)
{
    const QList<Wiki> all{rust, rustBook, trip, cooking};
    const QList<RecommendedWiki> recommended{{rust, 3}, {trip, 1}};
    const std::optional<QString> none;
    // The offer names the excluded page by its destination key, here "wiki:t", not by its bare id.
    const QString tripKey = wikiDestinationKey(trip);
    // A non-empty query drops the recommended section, and the header returns to the plain 위키. For
    // " Boo " the blanks go first; "Boo" lies inside "Rust Book" but equals no title, so the typed
    // row shows and Return gives "new:Boo", not "wiki:rb". "  rUST " equals "Rust" apart from
    // case, so there is no typed row, yet "Rust Book" still matches.
    const Case cases[] = {
        {"nothing at all", {{}, {}, none, none}, "", false, none, {}, {}, "위키", true, ""},
        {"only a suggested name: the row and the empty text; Return picks nothing",
         {{}, {}, QStringLiteral("독서"), none}, "", false, QStringLiteral("독서"), {}, {}, "위키", true, ""},
        {"a suggested name equal to a page apart from case is not offered",
         {all, {}, QStringLiteral("rust book"), none}, "", false, none, {}, {"r", "rb", "t", "c"}, "위키",
         false, "wiki:r"},
        {"empty query: recommended first, the rest under 모든 위키, Return takes the first recommended",
         {all, recommended, QStringLiteral("독서"), none}, "", false, QStringLiteral("독서"), {"r", "t"},
         {"rb", "c"}, "모든 위키", false, "wiki:r"},
        {"blanks only count as empty", {all, recommended, none, none}, " \t\n ", false, none, {"r", "t"},
         {"rb", "c"}, "모든 위키", false, "wiki:r"},
        {"a title apart from case and blanks: no new row, every containing page, Return the first",
         {all, recommended, none, none}, "  rUST ", false, none, {}, {"r", "rb"}, "위키", false, "wiki:r"},
        {"part of a title: the typed row first, matching pages below, Return the new page",
         {all, recommended, none, none}, " Boo ", true, none, {}, {"rb"}, "위키", false, "new:Boo"},
        {"a new name matching nothing: the typed row alone", {all, recommended, none, none}, "독서", true,
         none, {}, {}, "위키", false, "new:독서"},
        {"the excluded page is offered nowhere, even when recommended", {all, recommended, none, tripKey}, "",
         false, none, {"r"}, {"rb", "c"}, "모든 위키", false, "wiki:r"},
        {"the excluded page's title: no typed row and no rows, Return does nothing",
         {all, recommended, none, tripKey}, "여행", false, none, {}, {}, "위키", true, ""},
        {"a recommended page missing from the list is still listed", {{cooking}, {{rust, 2}}, none, none}, "",
         false, none, {"r"}, {"c"}, "모든 위키", false, "wiki:r"},
        {"no recommendation: Return takes the first page", {all, {}, none, none}, "", false, none, {},
         {"r", "rb", "t", "c"}, "위키", false, "wiki:r"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since the cases share the same expectation lines.
        SCOPED_TRACE(c.name);
        const DestinationPickerRows rows = destinationPickerRows(c.offer, c.query);
        EXPECT_EQ(rows.showsTypedRow, c.typedRow);
        EXPECT_EQ(rows.suggestedRowTitle, c.suggestedRow);
        EXPECT_EQ(ids(rows.recommendedRows), c.recommended);
        EXPECT_EQ(ids(rows.otherRows), c.others);
        EXPECT_EQ(rows.otherHeader(), c.otherHeader);
        EXPECT_EQ(rows.showsEmptyText(), c.emptyText);
        EXPECT_EQ(picked(rows.submit()), c.submit);
    }
}

TEST(DestinationPickerRowsTest, CaptionsAndLabels)
{
    // A count of 0 or 1 gives the caption without a number; from 2 on the number is part of the
    // text.
    EXPECT_EQ(DestinationPickerRows::hitCaption(0), QStringLiteral("가까워요"));
    EXPECT_EQ(DestinationPickerRows::hitCaption(1), QStringLiteral("가까워요"));
    EXPECT_EQ(DestinationPickerRows::hitCaption(2), QStringLiteral("메모 2개와 가까워요"));
    EXPECT_EQ(DestinationPickerRows::hitCaption(12), QStringLiteral("메모 12개와 가까워요"));
    // The escaped bytes are the UTF-8 form of the curly quotes U+2018 and U+2019 around the title.
    EXPECT_EQ(DestinationPickerRows::newRowLabel(QStringLiteral("독서")),
              QString::fromUtf8("\xE2\x80\x98독서\xE2\x80\x99 새 위키로"));
    EXPECT_EQ(DestinationPickerRows::emptyText, QStringLiteral("맞는 위키가 없어요"));
    EXPECT_EQ(DestinationPickerRows::suggestedCaption, QStringLiteral("추천 이름"));
}

} // namespace
} // namespace quorlin::wiki
