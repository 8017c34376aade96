#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>

namespace quorlin::ui::library {

// The date restriction of the memo library: whole calendar days from start to end, both
// included. start and end are each the instant a day begins in the time zone the filter was made
// in; the operations take the zone at the moment of the call (the system zone unless a caller
// passes one), so a change of zone is followed.
//
// Any thread (a value).
struct DateRangeFilter {
    QDateTime start;
    QDateTime end;

    // The filter covering the days of a and b and every day between, whatever their order.
    static DateRangeFilter between(const QDateTime &a, const QDateTime &b,
                                   const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Whether instant falls on one of the days: at or after start and before the calendar
    // midnight that follows end (not 24 hours after it, so 23- and 25-hour days count whole).
    bool contains(const QDateTime &instant,
                  const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // The text naming the range: the day label of start alone for one day; within one month the
    // day label of start, "–" and end's day number with "일" ("3월 5일–12일"); otherwise both day
    // labels joined by "–". dayLabel is the screens' day label (with the year only when it is
    // not the current one); the model takes it in so it stays free of the widget layer.
    QString label(const std::function<QString(const QDateTime &)> &dayLabel,
                  const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    friend bool operator==(const DateRangeFilter &a, const DateRangeFilter &b)
    {
        return a.start == b.start && a.end == b.end;
    }
};

} // namespace quorlin::ui::library
