// The attendance period that an analysis range must lie in.
#include "engine/AnalysisPeriod.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

TEST(AnalysisPeriod, RangesAgainstCalendarMonthsAndPeriodsFromADay)
{
    struct Case { QStringList field; QDate from, to; RangeCheck result; };
    const Case cases[] = {
        {{"0"}, {2024, 3, 1}, {2024, 3, 31}, RangeCheck::Ok},
        {{"0"}, {2024, 3, 5}, {2024, 3, 4}, RangeCheck::ToBeforeFrom},
        {{"0", "26"}, {2024, 3, 1}, {2024, 3, 25}, RangeCheck::Ok},
        {{"0", "26"}, {2024, 3, 26}, {2024, 3, 31}, RangeCheck::Ok},
        {{"0", "26"}, {2024, 3, 20}, {2024, 3, 28}, RangeCheck::OutsidePeriod},
        {{"0", "x"}, {2024, 3, 1}, {2024, 3, 2}, RangeCheck::OutsidePeriod},
        {{"0", "31"}, {2024, 4, 1}, {2024, 4, 30}, RangeCheck::Ok}, // April has no day 31
        // A range across a month end is refused, even where it would fit the period.
        {{"0", "26"}, {2024, 3, 26}, {2024, 4, 5}, RangeCheck::OutsidePeriod},
        {{"0"}, {2024, 3, 31}, {2024, 4, 1}, RangeCheck::OutsidePeriod},
        {{""}, {2024, 2, 1}, {2024, 2, 29}, RangeCheck::Ok}, // an empty setting: calendar months
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkAnalyzeRange(c.field, c.from, c.to), c.result)
            << c.field.join(u',').toStdString() << " " << c.from.toString(Qt::ISODate).toStdString() << ".."
            << c.to.toString(Qt::ISODate).toStdString();
}
