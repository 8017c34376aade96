#pragma once

#include <QCalendar>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace quorlin::ui::design {

// The short Korean labels of a point in time that every screen shows (capture, edit, revision
// and conversation times). They read Korean whatever the user's language; the time zone and the
// calendar come from the context, which callers take from the system (the default) and tests
// set. Forms: time "오후 3:07" (12-hour clock, 오전/오후 before it, two-digit minutes), day
// "3월 5일", day with year "2025년 3월 5일", month "2025년 3월".
//
// Pure functions of their arguments; any thread. No widgets.
struct DateLabelContext {
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QCalendar calendar = QCalendar();
};

// "오늘 " + time on now's day, "어제 " + time on the calendar day before (looked at before the
// year, so 31 December reads 어제 on 1 January), else the day, with the year when it differs
// from now's. A later time today still reads 오늘.
QString relativeDayLabel(const QDateTime &date, const QDateTime &now,
                         const DateLabelContext &context = {});
// "2025년 3월 5일 오후 3:07".
QString fullDateTimeLabel(const QDateTime &date, const DateLabelContext &context = {});
// The day, with the year when it differs from now's (past or future).
QString dayLabel(const QDateTime &date, const QDateTime &now,
                 const DateLabelContext &context = {});
// "2025년 3월".
QString monthLabel(const QDateTime &date, const DateLabelContext &context = {});
// "방금" when date and now are less than 60 s apart (either way); otherwise the largest whole
// unit of the difference in the calendar: "N분", "N시간", "N일", "N주", "N개월" or "N년",
// followed by " 전" for the past and " 후" for the future. Never "어제".
QString relativeTimeLabel(const QDateTime &date, const QDateTime &now,
                          const DateLabelContext &context = {});

} // namespace quorlin::ui::design
