/*
 * Works out a month day by day without a database: applyWeekRule fills the cells from the weekday
 * shifts, and reportDayCodes gives the matching codes, both looking up holidays in the same
 * HolidayFlags.
 */
#include "WeekRule.h"

#include <QDate>

namespace qz::shifts {

bool isLeaveMark(const QString& cell)
{
    const QString trimmed = cell.trimmed();
    return trimmed == QLatin1String("*") || trimmed == kLeaveMark;
}

bool dayExists(int year, int month, int day)
{
    return QDate::isValid(year, month, day);
}

void HolidayFlags::set(int month, int day)
{
    // The arrays have an unused index 0, so month and day serve as indexes directly.
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
        m_flags[size_t(month)][size_t(day)] = true;
}

bool HolidayFlags::isHoliday(int month, int day) const
{
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && m_flags[size_t(month)][size_t(day)];
}

void applyWeekRule(const WeekRule& rule, int year, int month, const HolidayFlags& holidays, MonthDays& days)
{
    for (int day = 1; day <= kMonthDays; ++day) {
        const QDate date(year, month, day);
        if (!date.isValid())
            continue;
        // dayOfWeek gives 1 for Monday, so a Wednesday reads index 2.
        QString cell = rule.shifts[size_t(date.dayOfWeek() - 1)].trimmed();
        // Existing days are overwritten even when the result is empty.
        if ((holidays.isHoliday(month, day) && rule.vacationArrange == 0) || rule.keepArrange == 0)
            cell.clear();
        days[size_t(day - 1)] = cell;
    }
}

QStringList reportDayCodes(int year, int month, const HolidayFlags& holidays)
{
    QStringList codes;
    for (int day = 1; day <= kMonthDays; ++day) {
        const QDate date(year, month, day);
        QString code = QStringLiteral("0");
        if (date.isValid()) {
            if (date.dayOfWeek() >= 6)
                code = QStringLiteral("2");
            // Tested after the weekend, so a holiday on a Sunday gives "1", not "2".
            if (holidays.isHoliday(month, day))
                code = QStringLiteral("1");
        }
        codes << code;
    }
    return codes;
}

} // namespace qz::shifts
