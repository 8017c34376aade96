/*
 * Drives the calendar popup that picks a day or a range of days as a date filter. Each popover
 * comes from make, which fixes clock, zone, locale and first weekday, so that results do not
 * depend on the machine, and records each reported filter in written. The tests click, hover or
 * page, then compare that record with the popover's own state. The order matters in the range
 * test: the first click sets one day, and the second completes the range and closes the popup.
 */
#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/library/calendarpopover.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorlin::ui::library;

namespace {

const QTimeZone calendarZone("Asia/Seoul");

// Noon by default, well away from the midnights at which the day changes.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), calendarZone);
}

class CalendarPopoverTest : public quorlin::ui::design::test::ControlsFixture {
protected:
    std::unique_ptr<CalendarPopover> make(QList<QDateTime> dates, std::optional<DateRangeFilter> filter = {},
                                          Qt::DayOfWeek first = Qt::Sunday, QDateTime now = at(2025, 6, 20))
    {
        CalendarPopover::Setup setup;
        setup.capturedDates = std::move(dates);
        setup.filter = filter;
        setup.zone = calendarZone;
        // The popover gets a clock to call, not a fixed time; the lambda holds its own copy of
        // now.
        setup.now = [now] { return now; };
        setup.locale = QLocale(QLocale::Korean, QLocale::SouthKorea);
        setup.firstDayOfWeek = first;
        auto popover = std::make_unique<CalendarPopover>(setup);
        // The lambda writes into the fixture, so a popover must not outlive its test. The locals
        // in the tests are destroyed before the fixture is.
        QObject::connect(popover.get(), &CalendarPopover::filterChanged, popover.get(),
                         [this](const std::optional<DateRangeFilter> &f) { written.append(f); });
        return popover;
    }
    static int blanksBefore(const CalendarPopover &popover)
    {
        int blanks = 0;
        // Kept in a local because first() returns a reference into the list; looping straight over
        // a temporary would leave that reference dangling. An empty cell stands for a place before
        // the 1st, and the list must have at least one week.
        const auto weeks = popover.weeks();
        for (const auto &cell : weeks.first()) {
            if (cell)
                break;
            ++blanks;
        }
        return blanks;
    }
    // Gives the filter expected for two days, in either order.
    DateRangeFilter range(const QDate &a, const QDate &b) const
    {
        return DateRangeFilter::between(a.startOfDay(calendarZone), b.startOfDay(calendarZone), calendarZone);
    }
    // Shared by all popovers of one test, so its size counts what they reported together.
    QList<std::optional<DateRangeFilter>> written;
};

TEST_F(CalendarPopoverTest, gridsFollowTheFirstWeekday)
{
    // Rows are blanks plus days, divided by seven and rounded up. June 2025 starts on a Sunday:
    // from Sunday 0 + 30 needs 5 rows, from Monday 6 + 30 = 36 needs 6. February 2026 fills 28
    // cells, exactly 4 rows.
    const struct {
        const char *name;
        QDateTime month; // shown through a filter in it
        Qt::DayOfWeek first;
        int blanks;
        int rows;
        QString firstTitle;
    } cases[] = {
        {"June 2025 from Sunday (starts on Sunday)", at(2025, 6, 10), Qt::Sunday, 0, 5, "일"},
        {"June 2025 from Monday", at(2025, 6, 10), Qt::Monday, 6, 6, "월"},
        {"February 2026 from Sunday: four rows", at(2026, 2, 10), Qt::Sunday, 0, 4, "일"},
        {"March 2025 from Sunday: 31 days from Saturday", at(2025, 3, 10), Qt::Sunday, 6, 6, "일"},
        {"March 2025 from Monday", at(2025, 3, 10), Qt::Monday, 5, 6, "월"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QDate day = c.month.date();
        // The clock stands at March 2026, after all the months in the table, so the month shown
        // comes from the filter and not from today.
        auto popover = make({c.month}, range(day, day), c.first, at(2026, 3, 1));
        EXPECT_EQ(blanksBefore(*popover), c.blanks);
        EXPECT_EQ(popover->weeks().size(), c.rows);
        EXPECT_EQ(popover->weekdaySymbols().first(), c.firstTitle);
        EXPECT_EQ(popover->weekdaySymbols().size(), 7);
    }
    auto popover = make({});
    EXPECT_EQ(popover->width(), 270);
}

TEST_F(CalendarPopoverTest, firstClickFiltersOneDaySecondClickSetsTheRangeAndCloses)
{
    auto popover = make({at(2025, 6, 12), at(2025, 6, 20), at(2025, 6, 20)});
    popover->show();
    // Stops the test here if the cell is missing, as the next lines use cells through their
    // pointers.
    ASSERT_NE(popover->dayCell(QDate(2025, 6, 20)), nullptr);
    EXPECT_FALSE(popover->dayCell(QDate(2025, 6, 13))->isEnabled()); // no memo that day
    QTest::mouseClick(popover->dayCell(QDate(2025, 6, 20)), Qt::LeftButton);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0), range(QDate(2025, 6, 20), QDate(2025, 6, 20)));
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->footerText()->text(), QStringLiteral("한 번 더 누르면 그 날까지의 기간"));
    EXPECT_EQ(popover->footerButton()->text(), QStringLiteral("이 날짜만"));

    // Hovering the 12th paints the band back to it; the older cell's late leave keeps it.
    popover->hoverDay(QDate(2025, 6, 12));
    popover->leaveDay(QDate(2025, 6, 20));
    EXPECT_EQ(popover->hoveredDay(), QDate(2025, 6, 12));
    // The band runs from the earlier to the later day although the later one was clicked first.
    // Nothing is reported yet; that takes the second click.
    EXPECT_EQ(popover->effectiveRange(), range(QDate(2025, 6, 12), QDate(2025, 6, 20)));
    QTest::mouseClick(popover->dayCell(QDate(2025, 6, 12)), Qt::LeftButton);
    EXPECT_EQ(written.last(), range(QDate(2025, 6, 12), QDate(2025, 6, 20)));
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(CalendarPopoverTest, closingElsewhereKeepsTheFirstClicksDay)
{
    auto popover = make({at(2025, 6, 20)});
    popover->show();
    popover->select(QDate(2025, 6, 20));
    popover->close(); // as a click outside the popup does
    // Still one entry: closing neither clears the day nor reports it again.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0), range(QDate(2025, 6, 20), QDate(2025, 6, 20)));
}

TEST_F(CalendarPopoverTest, footerStatesAndPaging)
{
    // One memo in April sets how far back paging goes; the five on 20 June give the count in the
    // footer.
    QList<QDateTime> dates{at(2025, 4, 2)};
    for (int i = 0; i < 5; ++i)
        dates.append(at(2025, 6, 20));
    auto popover = make(dates);
    EXPECT_EQ(popover->footerText()->text(), QStringLiteral("점이 있는 날에 메모가 있어요"));
    EXPECT_TRUE(popover->footerButton()->isEnabled()); // today (the 20th) has memos
    // June is the current month by the fixed clock, so there is nothing later to page to.
    EXPECT_FALSE(popover->nextButton()->isEnabled());
    EXPECT_TRUE(popover->previousButton()->isEnabled());
    // Two steps lead from June to April through May, which has no memos and is not skipped.
    popover->shiftMonth(-1);
    popover->shiftMonth(-1);
    EXPECT_EQ(popover->visibleMonth(), QDate(2025, 4, 1));
    EXPECT_FALSE(popover->previousButton()->isEnabled()); // the earliest memo's month

    auto filtered = make(dates, range(QDate(2025, 6, 20), QDate(2025, 6, 20)));
    EXPECT_EQ(filtered->footerText()->text(), QStringLiteral("6월 20일 · 메모 5개"));
    EXPECT_EQ(filtered->footerButton()->text(), QStringLiteral("날짜 해제"));
    filtered->show();
    QTest::mouseClick(filtered->footerButton(), Qt::LeftButton);
    // One entry for both popovers, so neither paging nor starting with a filter reports anything.
    // The entry is an empty optional, which means the filter was cleared.
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written.at(0));
    EXPECT_FALSE(filtered->isVisible());
}

TEST_F(CalendarPopoverTest, emptyLibraryDisablesEverything)
{
    auto popover = make({});
    EXPECT_FALSE(popover->previousButton()->isEnabled());
    EXPECT_FALSE(popover->nextButton()->isEnabled());
    EXPECT_FALSE(popover->footerButton()->isEnabled());
    // The month's cells exist even without memos, so each real day is checked and the blank places
    // are passed over.
    const auto weeks = popover->weeks();
    for (const auto &week : weeks)
        for (const auto &day : week)
            if (day) {
                EXPECT_FALSE(popover->dayCell(*day)->isEnabled());
            }
}

} // namespace
