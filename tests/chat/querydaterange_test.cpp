#include "chat/querydaterange.h"

#include "support/casenames.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorlin::chat {
namespace {

QDateTime at(const char *isoWithOffset)
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate);
    EXPECT_TRUE(moment.isValid()) << isoWithOffset;
    return moment;
}

QueryCalendar calendar(const char *zoneId, Qt::DayOfWeek firstDay = Qt::Monday)
{
    const QTimeZone zone{QByteArray(zoneId)};
    EXPECT_TRUE(zone.isValid()) << zoneId;
    return {zone, firstDay};
}

struct RangeCase {
    const char *name;
    const char16_t *question;
    const char *now;
    const char *zone;
    Qt::DayOfWeek firstDay;
    const char *start; // nullptr: no range
    const char *end;
    friend void PrintTo(const RangeCase &c, std::ostream *out) { *out << c.name; }
};

class QueryDateRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(QueryDateRangeTable, ReadsTheRangeTheQuestionNames)
{
    const RangeCase &c = GetParam();
    const std::optional<QueryDateRange> range = parseQueryDateRange(
        QString::fromUtf16(c.question), at(c.now), calendar(c.zone, c.firstDay));
    if (!c.start) {
        EXPECT_FALSE(range.has_value());
        return;
    }
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->start, at(c.start)) << range->start.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(range->end, at(c.end)) << range->end.toString(Qt::ISODate).toStdString();
}

// 2026-12-13 is a Sunday; Seoul keeps no daylight-saving time.
constexpr const char *kSeoulSunday = "2026-12-13T14:00:00+09:00";

INSTANTIATE_TEST_SUITE_P(
    Words, QueryDateRangeTable,
    ::testing::Values(
        RangeCase{"DayBeforeYesterday", u"그저께 저장한 거", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-12-11T00:00:00+09:00", "2026-12-12T00:00:00+09:00"},
        RangeCase{"DayBeforeYesterdayShort", u"그제 본 기사", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-11T00:00:00+09:00", "2026-12-12T00:00:00+09:00"},
        RangeCase{"LastNightIsYesterday", u"어젯밤 메모", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-12-12T00:00:00+09:00", "2026-12-13T00:00:00+09:00"},
        RangeCase{"Today", u"오늘 뭐 했지", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-12-13T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"TodayInEnglish", u"what did I save today", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-13T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"CapitalTodayIsNotADate", u"Today I learned", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, nullptr, nullptr},
        RangeCase{"SundayEndsAMondayWeek", u"이번 주 메모", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-07T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"SundayStartsASundayWeek", u"이번주 메모", kSeoulSunday, "Asia/Seoul",
                  Qt::Sunday, "2026-12-13T00:00:00+09:00", "2026-12-20T00:00:00+09:00"},
        RangeCase{"WednesdaySundayWeek", u"이번 주", "2026-12-16T10:00:00+09:00", "Asia/Seoul",
                  Qt::Sunday, "2026-12-13T00:00:00+09:00", "2026-12-20T00:00:00+09:00"},
        RangeCase{"WednesdayMondayWeek", u"이번주", "2026-12-16T10:00:00+09:00", "Asia/Seoul",
                  Qt::Monday, "2026-12-14T00:00:00+09:00", "2026-12-21T00:00:00+09:00"},
        RangeCase{"WeekBoundaryLastSecond", u"이번 주", "2026-12-13T23:59:59+09:00",
                  "Asia/Seoul", Qt::Monday, "2026-12-07T00:00:00+09:00",
                  "2026-12-14T00:00:00+09:00"},
        RangeCase{"WeekBoundaryFirstMoment", u"이번 주", "2026-12-14T00:00:00+09:00",
                  "Asia/Seoul", Qt::Monday, "2026-12-14T00:00:00+09:00",
                  "2026-12-21T00:00:00+09:00"},
        RangeCase{"LastWeek", u"지난주에 읽은 글", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-11-30T00:00:00+09:00", "2026-12-07T00:00:00+09:00"},
        RangeCase{"LastWeekSpaced", u"지난 주에 읽은 글", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-11-30T00:00:00+09:00", "2026-12-07T00:00:00+09:00"},
        RangeCase{"ThisMonthRunsIntoNextYear", u"이번 달 정리", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-01T00:00:00+09:00", "2027-01-01T00:00:00+09:00"},
        RangeCase{"LastMonth", u"지난달 회의", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-11-01T00:00:00+09:00", "2026-12-01T00:00:00+09:00"},
        RangeCase{"LastMonthOnTheFirst", u"지난 달 회의", "2026-12-01T09:00:00+09:00",
                  "Asia/Seoul", Qt::Monday, "2026-11-01T00:00:00+09:00",
                  "2026-12-01T00:00:00+09:00"},
        RangeCase{"YearBoundaryLastMonth", u"지난달", "2027-01-01T00:30:00+09:00", "Asia/Seoul",
                  Qt::Monday, "2026-12-01T00:00:00+09:00", "2027-01-01T00:00:00+09:00"},
        RangeCase{"YearBoundaryYesterday", u"어제", "2027-01-01T00:30:00+09:00", "Asia/Seoul",
                  Qt::Monday, "2026-12-31T00:00:00+09:00", "2027-01-01T00:00:00+09:00"},
        RangeCase{"YearBoundaryLastWeek", u"지난주", "2027-01-02T12:00:00+09:00", "Asia/Seoul",
                  Qt::Monday, "2026-12-21T00:00:00+09:00", "2026-12-28T00:00:00+09:00"},
        RangeCase{"RecentIncludesToday", u"최근에 저장한 것", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-07T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"RecentSpokenWord", u"요즘 관심사", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-12-07T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"EarlierWordWins", u"최근 말고 오늘", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  "2026-12-13T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"YesterdayBeatsLastWeek", u"지난주 말고 어제", kSeoulSunday, "Asia/Seoul",
                  Qt::Monday, "2026-12-12T00:00:00+09:00", "2026-12-13T00:00:00+09:00"},
        RangeCase{"NowGivenInAnotherZone", u"오늘", "2026-12-12T20:00:00Z", "Asia/Seoul",
                  Qt::Monday, "2026-12-13T00:00:00+09:00", "2026-12-14T00:00:00+09:00"},
        RangeCase{"NoDateWord", u"회의록 요약해 줘", kSeoulSunday, "Asia/Seoul", Qt::Monday,
                  nullptr, nullptr},
        RangeCase{"Blank", u"", kSeoulSunday, "Asia/Seoul", Qt::Monday, nullptr, nullptr}),
    quorlin::test::CaseNames());

// Days, weeks and months follow the zone's clock changes: Berlin moves to summer time on
// 2026-03-29 (a 23-hour day) and back on 2026-10-25 (a 25-hour day). Santiago skips from
// 2026-09-05 24:00 to 01:00, so that day starts at 01:00.
INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, QueryDateRangeTable,
    ::testing::Values(
        RangeCase{"SpringForwardToday", u"오늘", "2026-03-29T12:00:00+02:00", "Europe/Berlin",
                  Qt::Monday, "2026-03-29T00:00:00+01:00", "2026-03-30T00:00:00+02:00"},
        RangeCase{"SpringForwardYesterday", u"어제", "2026-03-30T08:00:00+02:00",
                  "Europe/Berlin", Qt::Monday, "2026-03-29T00:00:00+01:00",
                  "2026-03-30T00:00:00+02:00"},
        RangeCase{"SpringForwardWeek", u"이번 주", "2026-03-29T12:00:00+02:00", "Europe/Berlin",
                  Qt::Monday, "2026-03-23T00:00:00+01:00", "2026-03-30T00:00:00+02:00"},
        RangeCase{"SpringForwardRecent", u"최근", "2026-04-01T12:00:00+02:00", "Europe/Berlin",
                  Qt::Monday, "2026-03-26T00:00:00+01:00", "2026-04-02T00:00:00+02:00"},
        RangeCase{"FallBackToday", u"오늘", "2026-10-25T02:30:00+01:00", "Europe/Berlin",
                  Qt::Monday, "2026-10-25T00:00:00+02:00", "2026-10-26T00:00:00+01:00"},
        RangeCase{"FallBackLastMonth", u"지난달", "2026-11-05T12:00:00+01:00", "Europe/Berlin",
                  Qt::Monday, "2026-10-01T00:00:00+02:00", "2026-11-01T00:00:00+01:00"},
        RangeCase{"MidnightSkippedToday", u"오늘", "2026-09-06T12:00:00-03:00",
                  "America/Santiago", Qt::Monday, "2026-09-06T01:00:00-03:00",
                  "2026-09-07T00:00:00-03:00"},
        RangeCase{"MidnightSkippedYesterday", u"어제", "2026-09-07T12:00:00-03:00",
                  "America/Santiago", Qt::Monday, "2026-09-06T01:00:00-03:00",
                  "2026-09-07T00:00:00-03:00"}),
    quorlin::test::CaseNames());

TEST(QueryDateRange, IsHalfOpen)
{
    const auto range = parseQueryDateRange(QStringLiteral("오늘"), at(kSeoulSunday),
                                           calendar("Asia/Seoul"));
    ASSERT_TRUE(range.has_value());
    EXPECT_TRUE(range->contains(range->start));
    EXPECT_TRUE(range->contains(range->end.addMSecs(-1)));
    EXPECT_FALSE(range->contains(range->start.addMSecs(-1)));
    // A memo captured exactly at midnight belongs to the next day, not to both.
    EXPECT_FALSE(range->contains(range->end));
    EXPECT_FALSE(range->contains(QDateTime()));

    const auto tomorrow = parseQueryDateRange(QStringLiteral("오늘"), range->end,
                                              calendar("Asia/Seoul"));
    ASSERT_TRUE(tomorrow.has_value());
    EXPECT_TRUE(tomorrow->contains(range->end));
}

TEST(QueryDateRange, ConsecutiveDaysTileAYearWithDaylightSaving)
{
    // Every day of 2026 in Berlin: yesterday seen from tomorrow is today, and today ends where
    // tomorrow begins, with no gap or overlap at either clock change.
    const QueryCalendar berlin = calendar("Europe/Berlin");
    for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
        const QDateTime noon(day, QTime(12, 0), berlin.timeZone);
        const QDateTime nextNoon(day.addDays(1), QTime(12, 0), berlin.timeZone);
        const auto today = parseQueryDateRange(QStringLiteral("오늘"), noon, berlin);
        const auto yesterdayFromTomorrow =
            parseQueryDateRange(QStringLiteral("어제"), nextNoon, berlin);
        const auto tomorrow = parseQueryDateRange(QStringLiteral("오늘"), nextNoon, berlin);
        ASSERT_TRUE(today && yesterdayFromTomorrow && tomorrow) << day.toString().toStdString();
        EXPECT_EQ(*today, *yesterdayFromTomorrow) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(today->end, tomorrow->start) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(today->start.toTimeZone(berlin.timeZone).time(), QTime(0, 0));
    }
}

TEST(QueryDateRange, GivesNoRangeWhenTheDatesCannotBeComputed)
{
    EXPECT_FALSE(parseQueryDateRange(QStringLiteral("오늘"), QDateTime(), calendar("Asia/Seoul")));
    EXPECT_FALSE(parseQueryDateRange(QStringLiteral("오늘"), at(kSeoulSunday),
                                     QueryCalendar{QTimeZone(), Qt::Monday}));
}

TEST(QueryDateRange, LongQuestionsAreReadWhole)
{
    const QString filler = QStringLiteral("가").repeated(10000);
    EXPECT_FALSE(parseQueryDateRange(filler, at(kSeoulSunday), calendar("Asia/Seoul")));
    const auto range = parseQueryDateRange(filler + QStringLiteral("어제"), at(kSeoulSunday),
                                           calendar("Asia/Seoul"));
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->start, at("2026-12-12T00:00:00+09:00"));
}

} // namespace
} // namespace quorlin::chat
