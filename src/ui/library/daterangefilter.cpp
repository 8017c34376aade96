/*
 * Turns two instants into a range of whole days, tests instants against it and names it. Both ends
 * are stored as day starts, and the calendar days are worked out again in the zone passed to each
 * call.
 */
#include "ui/library/daterangefilter.h"

namespace quorlin::ui::library {

namespace {

QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone)
{
    // Asks the date for its start instead of assuming 00:00, which does not exist where the clocks
    // skip midnight.
    return instant.toTimeZone(zone).date().startOfDay(zone);
}

} // namespace

DateRangeFilter DateRangeFilter::between(const QDateTime &a, const QDateTime &b,
                                         const QTimeZone &zone)
{
    const QDateTime dayA = startOfDay(a, zone);
    const QDateTime dayB = startOfDay(b, zone);
    // Two instants on one day give equal ends, which label() takes as the sign of a single day.
    return dayB < dayA ? DateRangeFilter{dayB, dayA} : DateRangeFilter{dayA, dayB};
}

bool DateRangeFilter::contains(const QDateTime &instant, const QTimeZone &zone) const
{
    if (instant < start)
        return false;
    // The next calendar midnight, by day arithmetic: on a day when the clocks change it is not
    // 24 hours away.
    const QDate lastDay = end.toTimeZone(zone).date();
    QDateTime bound = lastDay.addDays(1).startOfDay(zone);
    if (!bound.isValid())
        bound = end;
    return instant < bound;
}

QString DateRangeFilter::label(const std::function<QString(const QDateTime &)> &dayLabel,
                               const QTimeZone &zone) const
{
    const QString first = dayLabel(start);
    if (start == end)
        return first;
    const QDate startDay = start.toTimeZone(zone).date();
    const QDate endDay = end.toTimeZone(zone).date();
    // The year counts too: March of one year to March of the next needs both labels in full.
    if (startDay.year() == endDay.year() && startDay.month() == endDay.month())
        return first + QChar(0x2013) + QString::number(endDay.day()) + QStringLiteral("일");
    return first + QChar(0x2013) + dayLabel(end);
}

} // namespace quorlin::ui::library
