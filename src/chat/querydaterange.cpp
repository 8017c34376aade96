#include "chat/querydaterange.h"

#include <QLocale>

#include <array>

namespace quorlin::chat {

namespace {

enum class Span { dayBeforeYesterday, yesterday, today, thisWeek, lastWeek, thisMonth, lastMonth, recent };

struct DateWords {
    Span span;
    std::array<const char16_t *, 2> words;
};

// Tested in this order; the first row with a word in the question wins. "그저께" comes before
// "어제" so that the day before yesterday is not read as yesterday.
constexpr std::array<DateWords, 8> kDateWords{{
    {Span::dayBeforeYesterday, {u"그저께", u"그제"}},
    {Span::yesterday, {u"어제", u"어젯"}},
    {Span::today, {u"오늘", u"today"}},
    {Span::thisWeek, {u"이번 주", u"이번주"}},
    {Span::lastWeek, {u"지난주", u"지난 주"}},
    {Span::thisMonth, {u"이번 달", u"이번달"}},
    {Span::lastMonth, {u"지난달", u"지난 달"}},
    {Span::recent, {u"최근", u"요즘"}},
}};

std::optional<Span> spanOf(const QString &question)
{
    for (const DateWords &row : kDateWords) {
        for (const char16_t *word : row.words) {
            if (question.contains(QStringView(word), Qt::CaseSensitive))
                return row.span;
        }
    }
    return std::nullopt;
}

// The range runs from the start of firstDay to the start of endDay. Both ends are starts of
// calendar days rather than "start plus n times 24 hours", so a range across a daylight-saving
// change keeps whole days, and in a zone whose clocks skip midnight the day starts at the first
// moment that exists.
std::optional<QueryDateRange> dayRange(QDate firstDay, QDate endDay, const QTimeZone &zone)
{
    QueryDateRange range{firstDay.startOfDay(zone), endDay.startOfDay(zone)};
    if (!range.start.isValid() || !range.end.isValid())
        return std::nullopt;
    return range;
}

} // namespace

QueryCalendar QueryCalendar::system()
{
    return {QTimeZone::systemTimeZone(), QLocale::system().firstDayOfWeek()};
}

bool QueryDateRange::contains(const QDateTime &moment) const
{
    return moment.isValid() && start <= moment && moment < end;
}

std::optional<QueryDateRange> parseQueryDateRange(const QString &question, const QDateTime &now,
                                                  const QueryCalendar &calendar)
{
    const std::optional<Span> span = spanOf(question);
    if (!span || !now.isValid() || !calendar.timeZone.isValid())
        return std::nullopt;

    const QDate today = now.toTimeZone(calendar.timeZone).date();
    if (!today.isValid())
        return std::nullopt;
    // Qt numbers weekdays Monday 1 to Sunday 7; the distance back to the week's first day is the
    // same in any numbering.
    const int daysIntoWeek = (today.dayOfWeek() - int(calendar.firstDayOfWeek) + 7) % 7;
    const QDate weekStart = today.addDays(-daysIntoWeek);
    const QDate monthStart(today.year(), today.month(), 1);
    const QTimeZone &zone = calendar.timeZone;

    switch (*span) {
    case Span::dayBeforeYesterday:
        return dayRange(today.addDays(-2), today.addDays(-1), zone);
    case Span::yesterday:
        return dayRange(today.addDays(-1), today, zone);
    case Span::today:
        return dayRange(today, today.addDays(1), zone);
    case Span::thisWeek:
        return dayRange(weekStart, weekStart.addDays(7), zone);
    case Span::lastWeek:
        return dayRange(weekStart.addDays(-7), weekStart, zone);
    case Span::thisMonth:
        return dayRange(monthStart, monthStart.addMonths(1), zone);
    case Span::lastMonth:
        return dayRange(monthStart.addMonths(-1), monthStart, zone);
    case Span::recent:
        // Seven days ending at the start of tomorrow, today included.
        return dayRange(today.addDays(-6), today.addDays(1), zone);
    }
    return std::nullopt;
}

} // namespace quorlin::chat
