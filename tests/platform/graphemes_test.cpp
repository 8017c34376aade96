#include "platform/graphemes.h"

#include "support/casenames.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorlin::platform {
namespace {

struct ClusterCase {
    const char *name;
    QString text;
    std::vector<qsizetype> boundaries;
    friend void PrintTo(const ClusterCase &c, std::ostream *out) { *out << c.name; }
};

// UTF-16 lengths: an emoji or a regional indicator is 2 units, ZWJ, VS16 and keycap 1 each.
const ClusterCase kCases[] = {
    {"empty", QString(), {0}},
    {"ascii", QStringLiteral("ab"), {0, 1, 2}},
    // Qt 6.4 pairs indicators from the start of the text: 2, 4, 8, 10 here.
    {"flags after an emoji", QStringLiteral("👦🇰🇷🇰🇷"), {0, 2, 6, 10}},
    {"flags after a letter", QStringLiteral("a🇰🇷🇯🇵"), {0, 1, 5, 9}},
    {"odd indicator run", QStringLiteral("🇰🇷🇰"), {0, 4, 6}},
    {"flag between hangul", QStringLiteral("한🇰🇷글"), {0, 1, 5, 6}},
    {"zwj family", QStringLiteral("x👨‍👩‍👧‍👦y"), {0, 1, 12, 13}},
    {"skin tone", QStringLiteral("👍🏽👍"), {0, 4, 6}},
    {"keycap", QStringLiteral("1️⃣2"), {0, 3, 4}},
    {"combining marks", QStringLiteral("e\u0301\u0323x"), {0, 3, 4}},
    {"conjoining jamo", QStringLiteral("\u1100\u1161\u11A8\u1100\u1161"), {0, 3, 5}},
    {"precomposed hangul", QStringLiteral("한국어"), {0, 1, 2, 3}},
    {"cr lf", QStringLiteral("a\r\nb"), {0, 1, 3, 4}},
};

class GraphemesTest : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(GraphemesTest, BoundariesCountAndPrefixesAgree)
{
    const ClusterCase &c = GetParam();
    EXPECT_EQ(graphemeBoundaries(c.text), c.boundaries);

    const auto clusters = qsizetype(c.boundaries.size()) - 1;
    EXPECT_EQ(graphemeCount(c.text), clusters);
    EXPECT_EQ(graphemePrefixLength(c.text, 0), 0);
    EXPECT_EQ(graphemePrefixLength(c.text, -1), 0);
    for (qsizetype n = 1; n <= clusters + 1; ++n) {
        EXPECT_EQ(graphemePrefixLength(c.text, n), c.boundaries[std::min(n, clusters)])
            << "first " << n << " clusters";
    }
    // A head of at most n units ends on the last boundary up to n.
    for (qsizetype n = -1; n <= c.text.size() + 1; ++n) {
        const auto last = std::upper_bound(c.boundaries.begin(), c.boundaries.end(), std::max<qsizetype>(n, 0)) - 1;
        EXPECT_EQ(graphemeHeadLength(c.text, n), *last) << "at most " << n << " units";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphemesTest, ::testing::ValuesIn(kCases), quorlin::test::CaseNames());

TEST(GraphemesTest, ViewsIntoLongerTextsEndAtTheView)
{
    const QString text = QStringLiteral("🇰🇷🇯🇵");
    // The view starts inside the first flag: its indicators pair from the view's own start.
    EXPECT_EQ(graphemeBoundaries(QStringView(text).sliced(2)), (std::vector<qsizetype>{0, 4, 6}));
    EXPECT_EQ(graphemeCount(QStringView(text).first(4)), 1);
}

} // namespace
} // namespace quorlin::platform
