#pragma once

#include "ui/library/daterangefilter.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// The month calendar of the memo library's date chip: a Qt::Popup under the chip. Days with
// memos carry a dot (0.4, 0.7 or full opacity for 1, 2–4 and 5 or more memos) and can be
// clicked; the others cannot. Pages from the earliest memo's month to the current month.
//
//   idle    ── click a day ──▶ picking (one-day filter written at once, stays open)
//   picking ── click a day ──▶ range from the anchor to that day written, closed
//   picking ── "이 날짜만" ──▶ closed, the one-day filter kept
//   idle    ── "오늘" / "날짜 해제" ──▶ today's filter / none written, closed
//
// Closing by a click elsewhere changes nothing, so a first click's one-day filter stays.
//
// Threads: GUI thread only.
class CalendarPopover : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QList<QDateTime> capturedDates;
        std::optional<DateRangeFilter> filter;
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QLocale locale = QLocale::system();
        // The column that comes first; none: the locale's.
        std::optional<Qt::DayOfWeek> firstDayOfWeek;
    };

    static constexpr int cellSide = 34;
    static constexpr int padding = 16;
    static constexpr int popoverWidth = 7 * cellSide + 2 * padding; // 270

    explicit CalendarPopover(Setup setup, QWidget *parent = nullptr);

    // The grid's model.
    QDate visibleMonth() const { return m_month; }
    QStringList weekdaySymbols() const;
    // Rows of seven; blanks before the first and after the last day, never other months' days.
    QList<QList<std::optional<QDate>>> weeks() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void shiftMonth(int months);
    int countOn(const QDate &day) const { return m_counts.value(day); }
    std::optional<DateRangeFilter> effectiveRange() const;
    int memoCount(const DateRangeFilter &filter) const;
    const std::optional<QDate> &anchor() const { return m_anchor; }
    const std::optional<QDate> &hoveredDay() const { return m_hovered; }
    const std::optional<DateRangeFilter> &filter() const { return m_filter; }
    // The click rule on a day.
    void select(const QDate &day);
    // Pointer tracking of the cells; a leave clears only the day it names.
    void hoverDay(const QDate &day);
    void leaveDay(const QDate &day);

    // The parts tests and screenshots look at.
    design::PaddedLabel *monthTitle() const { return m_title; }
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    // The cell of a day of the visible month; null for other days.
    QAbstractButton *dayCell(const QDate &day) const;
    design::PaddedLabel *footerText() const { return m_footerText; }
    design::QuorlinButton *footerButton() const { return m_footerButton; }

    // Shows the popup below anchor's bottom edge, left-aligned with it.
    void popupBelow(QWidget *anchor);

Q_SIGNALS:
    void filterChanged(const std::optional<DateRangeFilter> &filter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class DayCell;

    void rebuild();
    void refreshCells();
    void refreshFooter();
    void setFilter(const std::optional<DateRangeFilter> &filter);
    QDate today() const;
    DateRangeFilter oneDay(const QDate &day) const;

    Setup m_setup;
    Qt::DayOfWeek m_firstDay;
    QHash<QDate, int> m_counts;
    std::optional<QDate> m_earliest;
    std::optional<DateRangeFilter> m_filter;
    QDate m_month;
    std::optional<QDate> m_anchor;
    std::optional<QDate> m_hovered;

    design::PaddedLabel *m_title = nullptr;
    QAbstractButton *m_previous = nullptr;
    QAbstractButton *m_next = nullptr;
    QWidget *m_grid = nullptr;
    QList<DayCell *> m_cells;
    design::PaddedLabel *m_footerText = nullptr;
    design::QuorlinButton *m_footerButton = nullptr;
};

} // namespace quorlin::ui::library
