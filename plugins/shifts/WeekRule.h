#pragma once
// The arrangement of a month without a database: a holder's week rule applied to a month, the
// holidays of a year and the day codes of the arrangement report.
#include <QString>
#include <QStringList>

#include <array>

namespace qz::shifts {

inline constexpr int kMonthDays = 31;
// The leave mark of a day off taken as leave AH; the single "*" is cleared like it.
inline const QString kLeaveMark = QStringLiteral("**");
bool isLeaveMark(const QString& cell);

// Whether year, month and day form a date.
bool dayExists(int year, int month, int day);

// A holder's week rule: the shift of ISO weekdays 1 (Monday) to 7 (Sunday), whether holidays keep
// the weekday's shift, and whether the week rule applies to the holder at all.
struct WeekRule {
    std::array<QString, 7> shifts;
    int vacationArrange = 0;
    int keepArrange = 1;
};

// The holidays of one year, by month 1..12 and day 1..31.
class HolidayFlags {
public:
    // Days outside 1..12 / 1..31 are ignored.
    void set(int month, int day);
    bool isHoliday(int month, int day) const;

private:
    std::array<std::array<bool, 32>, 13> m_flags{};
};

// The day cells Day1..Day31 of one arrangement row.
using MonthDays = std::array<QString, kMonthDays>;

// Fills the days the month has from the week rule: a holiday stays empty unless VacationArrange
// is 1, and a holder not arranged by week rule (KeepArrange 0) gets an empty month. Days the month
// does not have are left as they are.
void applyWeekRule(const WeekRule& rule, int year, int month, const HolidayFlags& holidays, MonthDays& days);

// The report's day codes of days 1..31: "1" holiday, "2" Saturday or Sunday, "0" other days and
// days the month does not have.
QStringList reportDayCodes(int year, int month, const HolidayFlags& holidays);

} // namespace qz::shifts
