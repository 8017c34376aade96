/*
 * Pins down what a model status shows and when two statuses count as equal. Progress is stored
 * raw, and the percentage and display text are derived from it, so out-of-range and non-finite
 * reports are tested both as shown and as kept. Equality works on the raw value, which is why
 * statuses with the same text can still differ.
 */
#include "search/modelstatus.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorlin::search {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The text is held as UTF-8 bytes and turned into a QString only when compared.
struct TextCase {
    ModelStatus status;
    const char *text;
};

TEST(ModelStatusTest, DisplayTextForEveryCase)
{
    // Idle, loading and a default status share one text without a percentage, while refining
    // already says search is ready.
    const TextCase cases[] = {
        {ModelStatus::downloading(0.0), "검색 준비 중\u2026 0%"},
        {ModelStatus::downloading(0.457), "검색 준비 중\u2026 45%"},
        {ModelStatus::downloading(1.0), "검색 준비 중\u2026 100%"},
        {ModelStatus::refining(0.999), "검색 준비됨 \u00B7 마저 받는 중 99%"},
        {ModelStatus::refining(0.5), "검색 준비됨 \u00B7 마저 받는 중 50%"},
        {ModelStatus::idle(), "검색 준비 중\u2026"},
        {ModelStatus::loading(), "검색 준비 중\u2026"},
        {ModelStatus(), "검색 준비 중\u2026"},
        {ModelStatus::ready(), "검색 준비됨"},
        {ModelStatus::failed(), "검색을 쓸 수 없어요"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.status.displayText(), QString::fromUtf8(c.text)) << c.text;
}

TEST(ModelStatusTest, PercentIsClampedThenTruncated)
{
    // Truncation means 0.999 gives 99, so 100 appears only once progress reaches 1.0. Finite
    // values clamp to the nearer end, but both infinities and NaN give 0, so positive infinity
    // does not read as complete.
    const struct {
        double progress;
        int percent;
    } cases[] = {
        {-0.2, 0}, {0.0, 0}, {0.0099, 0}, {0.4567, 45}, {0.999, 99}, {1.0, 100}, {1.7, 100},
        {nan, 0}, {inf, 0}, {-inf, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ModelStatus::downloading(c.progress).percent(), c.percent) << c.progress;
        EXPECT_EQ(ModelStatus::refining(c.progress).percent(), c.percent) << c.progress;
    }
    EXPECT_EQ(ModelStatus::downloading(nan).displayText(), QStringLiteral("검색 준비 중\u2026 0%"));
    EXPECT_EQ(ModelStatus::refining(1.7).clampedProgress(), 1.0);
}

TEST(ModelStatusTest, EqualityComparesCaseAndProgress)
{
    EXPECT_EQ(ModelStatus::downloading(0.5), ModelStatus::downloading(0.5));
    EXPECT_NE(ModelStatus::downloading(0.5), ModelStatus::downloading(0.51));
    EXPECT_NE(ModelStatus::downloading(0.5), ModelStatus::refining(0.5));
    EXPECT_NE(ModelStatus::idle(), ModelStatus::loading());
    EXPECT_EQ(ModelStatus(), ModelStatus::idle());
    // A repeated NaN report is the same status, so a skip-equal setter stays quiet.
    EXPECT_EQ(ModelStatus::downloading(nan), ModelStatus::downloading(nan));
    // Both display 0%, yet an undefined progress is not the same report as a real zero.
    EXPECT_NE(ModelStatus::downloading(nan), ModelStatus::downloading(0.0));
    // The raw progress is kept: two reports that display alike are still different reports.
    EXPECT_NE(ModelStatus::downloading(1.0), ModelStatus::downloading(1.7));
    EXPECT_EQ(ModelStatus::downloading(1.7).progress(), 1.7);
}

} // namespace
} // namespace quorlin::search
