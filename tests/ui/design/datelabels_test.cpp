/*
 * Checks the Korean date labels against fixed tables: the day named relative to now, plain days,
 * months and full times, and the distance from now in words. The moments come from at() in Seoul
 * time and now is passed in, so the results do not depend on the clock or the zone of the machine.
 * A last test formats one moment with ICU as well and expects the same words, which ties the label
 * functions to the locale data.
 */
#include "ui/design/labels/datelabels.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

const DateLabelContext seoul{QTimeZone(QByteArrayLiteral("Asia/Seoul")), QCalendar()};

// Takes the date and time as a wall clock in Seoul shows them, in the zone that the label calls
// are given.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), seoul.timeZone);
}

TEST(DateLabelsTest, NamesTodayAndYesterdayBeforeTheYear)
{
    // Here now varies by row, because the label depends on calendar days and not on hours passed:
    // 23:59 is yesterday just 31 seconds later, at 00:00:30.
    struct Case {
        QDateTime date;
        QDateTime now;
        const char *label;
    };
    for (const Case &c : {
             Case{at(2025, 3, 5, 15, 7), at(2025, 3, 5, 18, 0), "오늘 오후 3:07"},
             Case{at(2025, 3, 5, 0, 5), at(2025, 3, 5, 23, 0), "오늘 오전 12:05"},
             Case{at(2025, 3, 5, 12, 0), at(2025, 3, 5, 9, 0), "오늘 오후 12:00"},
             // A later time today still reads today.
             Case{at(2025, 3, 5, 23, 59), at(2025, 3, 5, 0, 0, 30), "오늘 오후 11:59"},
             Case{at(2025, 3, 4, 23, 59), at(2025, 3, 5, 0, 0, 30), "어제 오후 11:59"},
             Case{at(2024, 12, 31, 9, 30), at(2025, 1, 1, 8, 0), "어제 오전 9:30"},
             Case{at(2024, 12, 30, 9, 30), at(2025, 1, 1, 8, 0), "2024년 12월 30일"},
             Case{at(2025, 3, 3, 15, 7), at(2025, 3, 5, 15, 7), "3월 3일"},
             Case{at(2025, 12, 25, 10, 0), at(2025, 3, 5, 15, 7), "12월 25일"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(relativeDayLabel(c.date, c.now, seoul), QString::fromUtf8(c.label));
    }
    // The zone decides the day: 16:00 UTC on the 4th is 01:00 on the 5th in Seoul.
    const QDateTime utc(QDate(2025, 3, 4), QTime(16, 0), QTimeZone::utc());
    EXPECT_EQ(relativeDayLabel(utc, at(2025, 3, 5, 9, 0), seoul), "오늘 오전 1:00");
}

TEST(DateLabelsTest, FormatsDaysMonthsAndFullTimes)
{
    const QDateTime now = at(2025, 3, 5, 15, 7);
    EXPECT_EQ(fullDateTimeLabel(at(2025, 3, 5, 15, 7), seoul), "2025년 3월 5일 오후 3:07");
    EXPECT_EQ(fullDateTimeLabel(at(2024, 12, 31, 0, 0), seoul), "2024년 12월 31일 오전 12:00");
    // The year is left out only when the date falls in the year of now, so a date ten months ahead
    // in 2026 shows it just as one in 2024 does.
    EXPECT_EQ(dayLabel(at(2025, 3, 5, 1, 0), now, seoul), "3월 5일");
    EXPECT_EQ(dayLabel(at(2024, 12, 31, 1, 0), now, seoul), "2024년 12월 31일");
    EXPECT_EQ(dayLabel(at(2026, 1, 2, 1, 0), now, seoul), "2026년 1월 2일");
    EXPECT_EQ(monthLabel(at(2025, 3, 5, 1, 0), seoul), "2025년 3월");
}

TEST(DateLabelsTest, WordsTheDistanceInTheLargestWholeUnit)
{
    const QDateTime now = at(2025, 3, 5, 15, 7);
    struct Case {
        QDateTime date;
        const char *label;
    };
    // Whole units are counted and the rest is dropped: 59.9 seconds is not yet a minute, 3 hours
    // and 59 seconds stays at 3 hours, 10 days gives 1 week, and 25 months gives 2 years.
    for (const Case &c : {
             Case{now.addMSecs(-59'900), "방금"},
             Case{now.addSecs(30), "방금"},
             Case{now.addSecs(-60), "1분 전"},
             Case{now.addSecs(-5 * 60), "5분 전"},
             Case{now.addSecs(5 * 60), "5분 후"},
             Case{now.addSecs(-3 * 3600 - 59), "3시간 전"},
             Case{now.addDays(-1), "1일 전"},
             Case{now.addDays(-2), "2일 전"},
             Case{now.addDays(-21), "3주 전"},
             Case{now.addMonths(-2), "2개월 전"},
             Case{now.addYears(-1), "1년 전"},
             Case{now.addMonths(-25), "2년 전"},
             Case{now.addDays(10), "1주 후"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(relativeTimeLabel(c.date, now, seoul), QString::fromUtf8(c.label));
    }
}

// ICU's ko_KR data gives the same words for the same fields.
TEST(DateLabelsTest, AgreesWithTheKoreanLocaleData)
{
    // ICU calls do nothing once status holds a failure, so the one check after formatting also
    // covers the pattern lookup and the formatter's construction.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale korean("ko", "KR");
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(korean, status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Seoul"));
    const QDateTime date = at(2025, 3, 5, 15, 7);
    // dayLabel gets the same date as its now, which keeps the year out and so matches the yearless
    // skeleton MMMd.
    for (const auto &[skeleton, ours] :
         {std::pair{"yMMMdjm", fullDateTimeLabel(date, seoul)},
          std::pair{"yMMM", monthLabel(date, seoul)},
          std::pair{"MMMd", dayLabel(date, date, seoul)}}) {
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(skeleton), status);
        icu::SimpleDateFormat format(pattern, korean, status);
        // Without this the formatter would use the default zone of the machine, and the hour could
        // differ.
        format.setTimeZone(*zone);
        icu::UnicodeString text;
        // UDate counts milliseconds since the epoch, the same unit Qt returns, so no scaling is
        // needed.
        format.format(UDate(date.toMSecsSinceEpoch()), text);
        ASSERT_TRUE(U_SUCCESS(status));
        std::string utf8;
        text.toUTF8String(utf8);
        EXPECT_EQ(QString::fromStdString(utf8), ours) << skeleton;
    }
}

} // namespace
} // namespace quorlin::ui::design
