/*
 * Checks a filter made of two midnights, the starts of its first and last day. The tests build it
 * either through between, which orders and trims its inputs, or directly from midnights, and then
 * ask it whether an instant lies inside or what its label is. The zone is passed in again for both
 * questions, because the end of the last day has to be worked out by calendar and not by adding 24
 * hours.
 */
#include "ui/design/labels/datelabels.h"
#include "ui/library/daterangefilter.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using quorlin::ui::library::DateRangeFilter;

namespace {

const QTimeZone seoulZone("Asia/Seoul");
// Clocks go forward on 10 March 2024 and back on 3 November 2024.
const QTimeZone newYork("America/New_York");

QDateTime at(int y, int m, int d, int h, int min, int s, const QTimeZone &zone)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), zone);
}

TEST(DateRangeFilter, normalisesToWholeDaysInEitherOrder)
{
    const DateRangeFilter forward =
        DateRangeFilter::between(at(2025, 3, 5, 9, 0, 0, seoulZone), at(2025, 3, 12, 23, 59, 0, seoulZone), seoulZone);
    const DateRangeFilter backward =
        DateRangeFilter::between(at(2025, 3, 12, 23, 59, 0, seoulZone), at(2025, 3, 5, 9, 0, 0, seoulZone), seoulZone);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.start, at(2025, 3, 5, 0, 0, 0, seoulZone));
    // The end is the start of the last day, not its close: 23:59 on the 12th becomes 00:00 on the
    // 12th. A single day therefore has equal start and end.
    EXPECT_EQ(forward.end, at(2025, 3, 12, 0, 0, 0, seoulZone));

    const DateRangeFilter oneDay =
        DateRangeFilter::between(at(2025, 3, 5, 9, 0, 0, seoulZone), at(2025, 3, 5, 23, 59, 0, seoulZone), seoulZone);
    EXPECT_EQ(oneDay.start, oneDay.end);
    EXPECT_EQ(oneDay.start, at(2025, 3, 5, 0, 0, 0, seoulZone));
    // Same start but a later end, so a comparison that looked at the start alone would fail here.
    EXPECT_FALSE(oneDay == (DateRangeFilter{oneDay.start, forward.end}));
}

TEST(DateRangeFilter, containsUpToTheNextCalendarMidnight)
{
    struct Case {
        const char *name;
        QTimeZone zone;
        QDate first, last;
        QDateTime instant;
        bool expected;
    };
    // The range takes in its first midnight and leaves out the one after its last day. On 10 March
    // midnight plus 24 hours is 01:00 on the 11th, so a fixed-length day would wrongly take in
    // 00:30. On 3 November the same sum gives 23:00 that evening and would wrongly leave out
    // 23:30.
    const Case cases[] = {
        {"first instant", seoulZone, {2025, 3, 5}, {2025, 3, 12}, at(2025, 3, 5, 0, 0, 0, seoulZone), true},
        {"just before start", seoulZone, {2025, 3, 5}, {2025, 3, 12},
         at(2025, 3, 5, 0, 0, 0, seoulZone).addMSecs(-1), false},
        {"last second", seoulZone, {2025, 3, 5}, {2025, 3, 12}, at(2025, 3, 12, 23, 59, 59, seoulZone), true},
        {"next midnight", seoulZone, {2025, 3, 5}, {2025, 3, 12}, at(2025, 3, 13, 0, 0, 0, seoulZone), false},
        // A 23-hour last day: 24 hours after its midnight is already the next day's 01:00.
        {"short day, last second", newYork, {2024, 3, 10}, {2024, 3, 10},
         at(2024, 3, 10, 23, 59, 59, newYork), true},
        {"short day, next midnight", newYork, {2024, 3, 10}, {2024, 3, 10},
         at(2024, 3, 11, 0, 30, 0, newYork), false},
        // A 25-hour last day: its last hour lies more than 24 hours after its midnight.
        {"long day, last hour", newYork, {2024, 11, 3}, {2024, 11, 3},
         at(2024, 11, 3, 23, 30, 0, newYork), true},
        {"long day, next midnight", newYork, {2024, 11, 3}, {2024, 11, 3},
         at(2024, 11, 4, 0, 0, 0, newYork), false},
    };
    for (const Case &c : cases) {
        // Built without between, so the bounds must already be midnights in the case's own zone.
        const DateRangeFilter filter{c.first.startOfDay(c.zone), c.last.startOfDay(c.zone)};
        EXPECT_EQ(filter.contains(c.instant, c.zone), c.expected) << c.name;
    }
}

TEST(DateRangeFilter, labelsOneDayAMonthRangeAndLongerRanges)
{
    const QDateTime now = at(2025, 6, 1, 12, 0, 0, seoulZone);
    const quorlin::ui::design::DateLabelContext context{seoulZone, QCalendar()};
    // Narrows the general day label to the one-argument form label takes, with now and context
    // held by reference.
    const auto dayLabel = [&](const QDateTime &date) {
        return quorlin::ui::design::dayLabel(date, now, context);
    };
    struct Case {
        QDate first, last;
        QString expected;
    };
    // The clock is in 2025, so days of that year carry no year and others do. A range within a
    // month shortens its end to the day, and one across New Year names the year only on the 2024
    // side, even for two neighbouring days.
    const Case cases[] = {
        {{2025, 6, 1}, {2025, 6, 1}, QStringLiteral("6월 1일")},
        {{2023, 6, 1}, {2023, 6, 1}, QStringLiteral("2023년 6월 1일")},
        {{2025, 3, 5}, {2025, 3, 12}, QStringLiteral("3월 5일–12일")},
        {{2025, 3, 28}, {2025, 4, 2}, QStringLiteral("3월 28일–4월 2일")},
        {{2024, 12, 30}, {2025, 1, 2}, QStringLiteral("2024년 12월 30일–1월 2일")},
        {{2024, 12, 31}, {2025, 1, 1}, QStringLiteral("2024년 12월 31일–1월 1일")},
        {{2023, 5, 3}, {2023, 5, 9}, QStringLiteral("2023년 5월 3일–9일")},
    };
    for (const Case &c : cases) {
        // Both bounds are midnights in the same zone that label is given, so its days match the
        // table's.
        const DateRangeFilter filter{c.first.startOfDay(seoulZone), c.last.startOfDay(seoulZone)};
        EXPECT_EQ(filter.label(dayLabel, seoulZone), c.expected) << c.expected.toStdString();
    }
}

} // namespace
