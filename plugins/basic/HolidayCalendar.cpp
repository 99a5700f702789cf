/*
 * Works out the calendar by arithmetic alone: monthSlots() places the 1st by its weekday, dayAt()
 * turns a slot back into a day, and offeredYears() widens a default range by stored years that
 * pass isSane().
 */
#include "HolidayCalendar.h"

#include <QDate>

#include <algorithm>

namespace qz::basic {

namespace {

constexpr int kFirstOfferedYear = 1999;
constexpr int kYearsAhead = 5;
constexpr int kEarliestSaneYear = 1900;
constexpr int kLatestSaneYear = 2199;

bool isSane(int year)
{
    return year >= kEarliestSaneYear && year <= kLatestSaneYear;
}

} // namespace

int MonthSlots::dayAt(int slot) const
{
    // With the 1st in slot 4 and 30 days, slot 33 gives day 30; slots 3 and 34 work out as 0 and
    // 31 and are answered with 0.
    const int day = slot - firstSlot + 1;
    return days > 0 && slot >= 1 && slot <= kDaySlots && day >= 1 && day <= days ? day : 0;
}

MonthSlots monthSlots(int year, int month)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    // dayOfWeek: Monday 1 ... Sunday 7; the calendar starts its rows on Sunday.
    return {first.dayOfWeek() % 7 + 1, first.daysInMonth()};
}

SlotColumn slotColumn(int slot)
{
    switch (slot % 7) {
    case 1: return SlotColumn::Sunday;
    case 0: return SlotColumn::Saturday;
    default: return SlotColumn::Weekday;
    }
}

QString dayHint(int month, int day)
{
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

YearRange offeredYears(std::optional<int> earliestStored, std::optional<int> latestStored, int currentYear)
{
    // The max keeps the range from ending before it starts when the clock stands before 1994.
    YearRange range{kFirstOfferedYear, std::max(kFirstOfferedYear, currentYear + kYearsAhead)};
    if (earliestStored && isSane(*earliestStored))
        range.first = std::min(range.first, *earliestStored);
    if (latestStored && isSane(*latestStored))
        range.last = std::max(range.last, *latestStored);
    return range;
}

} // namespace qz::basic
