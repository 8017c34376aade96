#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorlin::chat {

// The calendar a question's date words are read in: the user's time zone and the first day of
// their week. Days, weeks and months are counted in this zone, so a day may last 23 or 25 hours
// around a daylight-saving change.
struct QueryCalendar {
    QTimeZone timeZone;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;

    // The system's time zone and the first weekday of the system locale.
    static QueryCalendar system();
};

// A time range named by a question, half-open: it holds the moments at or after start and
// before end, so consecutive days (or weeks, or months) never share a moment.
struct QueryDateRange {
    QDateTime start;
    QDateTime end;

    // True when moment lies in [start, end). A moment exactly at end belongs to the next range.
    bool contains(const QDateTime &moment) const;

    // Compares instants, whatever time zone each side is expressed in.
    friend bool operator==(const QueryDateRange &a, const QueryDateRange &b)
    {
        return a.start == b.start && a.end == b.end;
    }
};

// Reads the first relative date word of question ("그저께", "어제", "오늘", "이번 주", "지난주",
// "이번 달", "지난달", "최근" and their spellings) and returns the range it names, counted from
// the day that contains now in calendar. The words are tested in that fixed order and the first
// one found decides, so "어제 그리고 지난주" is yesterday.
//
// Returns nothing when the question names no date, or when now or the calendar cannot give the
// dates (an invalid moment or time zone). Pure; any thread.
std::optional<QueryDateRange> parseQueryDateRange(const QString &question, const QDateTime &now,
                                                  const QueryCalendar &calendar);

} // namespace quorlin::chat
