// The stored time texts read back: the two forms the program and SQLite's CURRENT_TIMESTAMP
// write, in UTC, and nothing else.

#include "storage/recordrow.h"
#include "support/casenames.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorlin::storage {
namespace {

// Feeds a table of texts through recordrow::dateTimeFromText, one test per text. A case carries a
// name, the text as UTF-16 and the instant it must give, or no value when the text must be
// refused. A text that is read is also written out with recordrow::dateTimeText and read again,
// which holds reader and writer to each other.
struct StoredTimeCase {
    const char *name;
    const char16_t *text;
    std::optional<QDateTime> expected;
    // GoogleTest finds this friend by the argument's type and prints the case's name where it
    // would otherwise dump the struct's bytes.
    friend void PrintTo(const StoredTimeCase &c, std::ostream *out) { *out << c.name; }
};

// The milliseconds default to 0, so "whole seconds" and "zero milliseconds" expect the same
// instant from two different texts.
QDateTime utcTime(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

class StoredTimeTextTest : public ::testing::TestWithParam<StoredTimeCase> {};

TEST_P(StoredTimeTextTest, ReadsTheStoredFormsOnly)
{
    const StoredTimeCase &c = GetParam();
    const std::optional<QDateTime> read = recordrow::dateTimeFromText(QString::fromUtf16(c.text));
    // Stops the case when only one side holds a value. Past this point both hold one or neither
    // does, which makes the dereferences below valid.
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read)
        return;
    EXPECT_EQ(*read, *c.expected);
    // QDateTime compares instants, so a local time naming the same moment would pass the
    // comparison above; this requires the value itself to be in UTC.
    EXPECT_EQ(read->timeSpec(), Qt::UTC);
    // What is written reads back as the same instant.
    EXPECT_EQ(recordrow::dateTimeFromText(recordrow::dateTimeText(*read)), read);
}

// The calendar counts as well as the form: 2024-02-29 is read, 2025-02-29 is refused because 2025
// is no leap year. The 02:30:00.500 case must keep its hour, which a detour through local time
// could shift.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTimeTextTest,
    ::testing::Values(
        StoredTimeCase{"milliseconds", u"2025-03-04 05:06:07.089", utcTime(2025, 3, 4, 5, 6, 7, 89)},
        StoredTimeCase{"whole seconds", u"2025-03-04 05:06:07", utcTime(2025, 3, 4, 5, 6, 7)},
        StoredTimeCase{"zero milliseconds", u"2025-03-04 05:06:07.000", utcTime(2025, 3, 4, 5, 6, 7)},
        StoredTimeCase{"leap day", u"2024-02-29 00:00:00", utcTime(2024, 2, 29, 0, 0, 0)},
        StoredTimeCase{"hour a daylight saving change skips", u"2025-03-30 02:30:00.500",
                       utcTime(2025, 3, 30, 2, 30, 0, 500)},
        StoredTimeCase{"first year", u"0001-01-01 00:00:00", utcTime(1, 1, 1, 0, 0, 0)},
        StoredTimeCase{"last instant", u"9999-12-31 23:59:59.999", utcTime(9999, 12, 31, 23, 59, 59, 999)},
        StoredTimeCase{"empty", u"", std::nullopt},
        StoredTimeCase{"date only", u"2025-03-04", std::nullopt},
        StoredTimeCase{"T between date and clock", u"2025-03-04T05:06:07", std::nullopt},
        StoredTimeCase{"Z zone", u"2025-03-04 05:06:07Z", std::nullopt},
        StoredTimeCase{"Z after milliseconds", u"2025-03-04 05:06:07.089Z", std::nullopt},
        StoredTimeCase{"offset", u"2025-03-04 05:06:07+09:00", std::nullopt},
        StoredTimeCase{"one fraction digit", u"2025-03-04 05:06:07.5", std::nullopt},
        StoredTimeCase{"four fraction digits", u"2025-03-04 05:06:07.1234", std::nullopt},
        StoredTimeCase{"point without digits", u"2025-03-04 05:06:07.", std::nullopt},
        StoredTimeCase{"comma before milliseconds", u"2025-03-04 05:06:07,089", std::nullopt},
        StoredTimeCase{"trailing space", u"2025-03-04 05:06:07 ", std::nullopt},
        StoredTimeCase{"one digit month", u"2025-3-04 05:06:07.089", std::nullopt},
        StoredTimeCase{"space for a digit", u"2025-03-04  5:06:07", std::nullopt},
        StoredTimeCase{"sign in the year", u"+025-03-04 05:06:07", std::nullopt},
        StoredTimeCase{"sign in the milliseconds", u"2025-03-04 05:06:07.-89", std::nullopt},
        StoredTimeCase{"full-width digit", u"２025-03-04 05:06:07", std::nullopt},
        StoredTimeCase{"year zero", u"0000-03-04 05:06:07", std::nullopt},
        StoredTimeCase{"no such day", u"2025-02-29 05:06:07", std::nullopt},
        StoredTimeCase{"month 13", u"2025-13-01 05:06:07", std::nullopt},
        StoredTimeCase{"hour 24", u"2025-03-04 24:00:00", std::nullopt},
        StoredTimeCase{"minute 60", u"2025-03-04 05:60:00", std::nullopt},
        StoredTimeCase{"leap second", u"2025-03-04 23:59:60", std::nullopt}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::storage
