#pragma once
// The ranges of the numbers that the leave, overtime and balance rules multiply into minutes or
// store in whole-number columns. Every window that takes such a number holds it to its range, so
// that what the rules compute from it fits the record: the minutes of a record and the holiday
// balances are INTEGER columns, 32 bits on a database server. A number outside its range is
// refused with its box and the range named, and nothing is stored.
#include <QString>
#include <QVariantList>

namespace qz::leave {

struct NumberRange {
    double lowest;
    double highest;

    // Whether the value is a finite number from lowest to highest.
    bool holds(double value) const;
};

// A unit of leave and overtime minutes. The unit an entry proposes is its type's AttendUnit, a
// 16-bit column; an entry's unit takes the same range (a unit below 1 counts as 1 minute).
inline constexpr NumberRange kUnitRange{-32768, 32767};

// Hours of a holiday balance or of a month's standard working time, stored as whole minutes.
// A million hours (60 million minutes) leaves a balance room for the minutes that confirmations
// and seniority counts add to it within a 32-bit column.
inline constexpr NumberRange kBalanceHoursRange{-1.0e6, 1.0e6};

// The balance minutes that every write of a holiday balance (AttendRule.SpecialHoliday and
// BatchHoliday) leaves in it: the balance hours' range in minutes. A write that would leave a
// balance outside it is refused as a whole.
inline constexpr NumberRange kBalanceMinutesRange{kBalanceHoursRange.lowest * 60, kBalanceHoursRange.highest * 60};

// A count ratio and a patch ratio (a ratio not above 0 counts as 1, a negative patch ratio as 1).
// One record's minutes and its patch minutes fit a balance: the longest entry (1440 minutes)
// times the largest count ratio, rounded up to the largest unit, and that total times the largest
// patch ratio: 100 x (1440 x 100 + 32767) < 60,000,000. Real ratios (1, 1.5, 2, 3) lie far within.
inline constexpr NumberRange kRatioRange{-100, 100};
static_assert(kRatioRange.highest * (1440 * kRatioRange.highest + kUnitRange.highest) <= kBalanceMinutesRange.highest);

// The whole minutes a leave or overtime record stores (TotalTime, and the patch minutes that a
// confirmation credits to a balance): a 32-bit INTEGER column on a database server. Numbers within
// their ranges always give minutes within it; a record's own numbers beyond those ranges, kept
// through an edit, may not, and such an entry is refused.
inline constexpr NumberRange kRecordMinutesRange{-2147483648.0, 2147483647.0};

// The whole minutes of a balance's range as the bound values of "BETWEEN ? AND ?".
QVariantList balanceMinutesBounds();

// A typed number against a range: true when the text is a number outside the range, an infinite
// or undefined one, or one too large to be read ("1e999"). A text that is no number at all is
// not outside: the rule that reads it decides what it counts as (an entry's unit and ratios
// count such a text as 1).
bool outsideRange(const QString& text, const NumberRange& range);

} // namespace qz::leave
