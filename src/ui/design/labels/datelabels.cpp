#include "ui/design/labels/datelabels.h"

#include <cstdlib>

namespace quorlin::ui::design {

namespace {

QString timeText(const QTime &time)
{
    const int hour = time.hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return (hour < 12 ? QStringLiteral("오전 ") : QStringLiteral("오후 "))
        + QString::number(hour12) + u':' + QStringLiteral("%1").arg(time.minute(), 2, 10, QChar(u'0'));
}

QString dayText(const QDate &day, const QCalendar &calendar)
{
    return QStringLiteral("%1월 %2일").arg(day.month(calendar)).arg(day.day(calendar));
}

QString yearText(const QDate &day, const QCalendar &calendar)
{
    return QStringLiteral("%1년 ").arg(day.year(calendar));
}

// The two instants as local wall times of the context's zone.
QDateTime local(const QDateTime &instant, const DateLabelContext &context)
{
    return instant.toTimeZone(context.timeZone);
}

// Whole calendar months from `from` to `to` (from <= to): the largest m with from + m months
// not after to.
int wholeMonths(const QDateTime &from, const QDateTime &to, const QCalendar &calendar)
{
    const QDate a = from.date();
    const QDate b = to.date();
    int months = (b.year(calendar) - a.year(calendar)) * 12 + b.month(calendar) - a.month(calendar);
    auto shifted = [&](int m) { return QDateTime(a.addMonths(m, calendar), from.time(), from.timeZone()); };
    while (months > 0 && shifted(months) > to)
        --months;
    return std::max(0, months);
}

} // namespace

QString relativeDayLabel(const QDateTime &date, const QDateTime &now,
                         const DateLabelContext &context)
{
    const QDateTime when = local(date, context);
    const QDate today = local(now, context).date();
    const QString time = timeText(when.time());
    if (when.date() == today)
        return QStringLiteral("오늘 ") + time;
    const QDate yesterday = today.addDays(-1);
    if (yesterday.isValid() && when.date() == yesterday)
        return QStringLiteral("어제 ") + time;
    return dayLabel(date, now, context);
}

QString fullDateTimeLabel(const QDateTime &date, const DateLabelContext &context)
{
    const QDateTime when = local(date, context);
    return yearText(when.date(), context.calendar) + dayText(when.date(), context.calendar)
        + u' ' + timeText(when.time());
}

QString dayLabel(const QDateTime &date, const QDateTime &now, const DateLabelContext &context)
{
    const QDate day = local(date, context).date();
    const QString text = dayText(day, context.calendar);
    if (day.year(context.calendar) == local(now, context).date().year(context.calendar))
        return text;
    return yearText(day, context.calendar) + text;
}

QString monthLabel(const QDateTime &date, const DateLabelContext &context)
{
    const QDate day = local(date, context).date();
    return yearText(day, context.calendar) + QStringLiteral("%1월").arg(day.month(context.calendar));
}

QString relativeTimeLabel(const QDateTime &date, const QDateTime &now,
                          const DateLabelContext &context)
{
    const qint64 ms = now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch();
    if (std::llabs(ms) < 60'000)
        return QStringLiteral("방금");
    const bool past = ms > 0;
    const QDateTime from = local(past ? date : now, context);
    const QDateTime to = local(past ? now : date, context);
    const QString suffix = past ? QStringLiteral(" 전") : QStringLiteral(" 후");
    const int months = wholeMonths(from, to, context.calendar);
    if (months >= 12)
        return QStringLiteral("%1년").arg(months / 12) + suffix;
    if (months >= 1)
        return QStringLiteral("%1개월").arg(months) + suffix;
    const qint64 seconds = std::llabs(ms) / 1000;
    // Days count calendar days of the zone, so a change of daylight saving time is one day.
    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && to.time() < from.time())
        --days;
    if (days >= 7)
        return QStringLiteral("%1주").arg(days / 7) + suffix;
    if (days >= 1)
        return QStringLiteral("%1일").arg(days) + suffix;
    if (seconds >= 3600)
        return QStringLiteral("%1시간").arg(seconds / 3600) + suffix;
    return QStringLiteral("%1분").arg(seconds / 60) + suffix;
}

} // namespace quorlin::ui::design
