#pragma once
// The month calendar of the holiday window, without widgets: where the days of a month lie on
// the 37 day slots (seven a row, Sunday first), the colour column of a slot, the hint of a day
// without a holiday, and the years the year box offers.
#include <QString>

#include <optional>

namespace qz::basic {

constexpr int kDaySlots = 37;

struct MonthSlots {
    int firstSlot = 0; // the slot of the 1st: 1 for a Sunday ... 7 for a Saturday
    int days = 0;      // days of the month, leap years included

    // The day shown in a slot (1..37); 0 for the slots before and after the month.
    int dayAt(int slot) const;
    int slotOf(int day) const { return firstSlot + day - 1; }
};

// An invalid year or month gives empty slots.
MonthSlots monthSlots(int year, int month);

enum class SlotColumn { Sunday, Weekday, Saturday };
SlotColumn slotColumn(int slot);

// The hint of a day without a holiday: month and day, two digits each ("12/25").
QString dayHint(int month, int day);

struct YearRange {
    int first = 0;
    int last = 0;
};

// The years of the year box: from 1999, or the earliest stored holiday when that is earlier, to
// five years after the current one, or the latest stored holiday when that is later. Stored
// years outside 1900..2199 (written outside the suite) do not stretch the list.
YearRange offeredYears(std::optional<int> earliestStored, std::optional<int> latestStored, int currentYear);

} // namespace qz::basic
