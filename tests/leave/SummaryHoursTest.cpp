// The hours of a summary cell, from the minutes the database summed.
#include "qz/leave/RecordSummary.h"

#include <gtest/gtest.h>

using qz::leave::RecordKind;
using qz::leave::summaryHoursText;

namespace {

// One row of the table: the kind of record, the summed minutes and the exact cell text expected.
struct HoursCase {
    RecordKind kind;
    qint64 minutes;
    const char* text;
};

class SummaryHoursTest : public ::testing::TestWithParam<HoursCase> {};

TEST_P(SummaryHoursTest, WritesTheHoursOfTheSummedMinutes)
{
    const HoursCase& c = GetParam();
    // The minutes are streamed after the check because the two texts alone would not tell which
    // row failed.
    EXPECT_EQ(summaryHoursText(c.kind, c.minutes, QLocale::c()).toStdString(), c.text) << c.minutes;
}

// Leave is rounded to one decimal and keeps its zero: 20 minutes are 0.33 hours, written 0.3, and
// 65 are 1.08, written 1.1. Overtime takes up to two decimals and drops a leading zero, so 20
// minutes are .33 and none at all is an empty cell.
INSTANTIATE_TEST_SUITE_P(
    Cells, SummaryHoursTest,
    ::testing::Values(HoursCase{RecordKind::Leave, 60, "1"}, HoursCase{RecordKind::Leave, 450, "7.5"},
                      HoursCase{RecordKind::Leave, 20, "0.3"}, HoursCase{RecordKind::Leave, 65, "1.1"},
                      HoursCase{RecordKind::Leave, 0, "0"}, HoursCase{RecordKind::Leave, 60000, "1000"},
                      HoursCase{RecordKind::Leave, -90, "-1.5"},
                      HoursCase{RecordKind::OverTime, 30, ".5"}, HoursCase{RecordKind::OverTime, 0, ""},
                      HoursCase{RecordKind::OverTime, 60, "1"}, HoursCase{RecordKind::OverTime, 20, ".33"},
                      HoursCase{RecordKind::OverTime, 125, "2.08"}, HoursCase{RecordKind::OverTime, 90, "1.5"},
                      HoursCase{RecordKind::OverTime, 60000, "1000"}));

TEST(SummaryHoursLocaleTest, UsesTheLocalesDecimalSeparatorWithoutGrouping)
{
    // The locale is named here so that the result does not depend on the machine's own.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(summaryHoursText(RecordKind::Leave, 450, german).toStdString(), "7,5");
    EXPECT_EQ(summaryHoursText(RecordKind::OverTime, 60090, german).toStdString(), "1001,5");
}

} // namespace
