#pragma once
// Seniority rules of the annual holiday (SpecialRule) without widgets: the entitlement a holder's
// seniority earns, the checks before a count, the row writer of the count, and the rule table.
//
// Seniority is counted in whole days from the holder's start date to the rule's base date, and
// in years of YearDay days. Five brackets [start, end) of years give their days; below the first
// bracket the last-calculation switch grants a pro-rata share; from OverYear years on every
// PerYear years add IncDay days (a part of a step counts as that part); a holiday day has DayHr
// hours; the balance never goes above MaxNo days.
#include "qz/leave/NumberRanges.h"
#include "qz/pickers/TargetRun.h"
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

namespace qz::parameters {

struct SeniorityBracket {
    std::optional<double> startYears; // included
    std::optional<double> endYears;   // excluded
    std::optional<int> days;
};

struct SeniorityRule {
    QString ruleNo;
    QString ruleName;
    QDate baseDate;
    std::array<SeniorityBracket, 5> brackets;
    double overYear = 0; // seniority in years from which the increment applies
    double perYear = 0;  // years of one increment step
    double incDay = 0;   // days added per step
    double dayHr = 0;    // hours of one holiday day
    double yearDay = 0;  // days of one seniority year
    std::optional<double> maxDays; // ceiling of the balance in days
    bool lastCalculation = false;  // pro-rata share below the first bracket
};

// The hours of one holiday day (DayHr) and the ceiling in days (MaxNo) a rule takes: a day has at
// most 24 hours, and the ceiling in minutes, DayHr x MaxNo x 60, stays within a balance's range.
inline constexpr leave::NumberRange kDayHoursRange{0, 24};
inline constexpr leave::NumberRange kMaxDaysRange{0, 41666};
static_assert(kDayHoursRange.highest * kMaxDaysRange.highest * 60 <= leave::kBalanceMinutesRange.highest);

// What keeps Count from running with the rule, as a message key; nullptr when it may run.
// A rule without days per year or per step would divide by zero, and one without hours per
// day or maximum would cap every balance at 0.
const char* countProblem(const SeniorityRule& rule);

// The minutes a seniority of this many whole days earns (before the ceiling), held within a
// trillion minutes either way: beyond that lies no balance.
qint64 entitlementMinutes(const SeniorityRule& rule, qint64 days);

// The ceiling in minutes: DayHr x MaxNo x 60.
double ceilingMinutes(const SeniorityRule& rule);

// The balance after the count: current + added, or the ceiling (cut to whole minutes) when that
// is more.
qint64 countedBalance(qint64 current, qint64 added, double ceiling);

// The whole days of seniority at the base date; nullopt for a holder the count leaves alone: one
// with an expiry date, without a start date, or starting after the base date.
std::optional<qint64> seniorityDays(const QVariant& startDate, const QVariant& expiredDate, const QDate& baseDate);

// The count's row writer: adds the entitlement to the row's current SpecialHoliday in the
// database (not to a value read earlier), capped by the ceiling; skips the holders
// seniorityDays leaves alone. The rule must pass countProblem(). A balance the count would leave
// outside a balance's range (qz/leave/NumberRanges.h) fails the row, and so the whole count,
// with outOfRange as the error: its %1 is the holder number, %2 and %3 the range in hours.
pickers::RowWriter countWriter(QSqlDatabase& db, const SeniorityRule& rule, const QString& outOfRange);

// The rule table.
std::optional<std::vector<SeniorityRule>> loadSpecialRules(QSqlDatabase& db);
std::optional<bool> specialRuleExists(QSqlDatabase& db, const QString& ruleNo);
bool insertSpecialRule(QSqlDatabase& db, const SeniorityRule& rule, QString* error = nullptr);
// Saves the edit of a rule read as read: only the columns whose values differ are written, and
// only while another user has not changed them since (see records::updateReadRow).
records::RowUpdate updateSpecialRule(QSqlDatabase& db, const SeniorityRule& read, const SeniorityRule& rule,
                                     QString* error = nullptr);
bool deleteSpecialRule(QSqlDatabase& db, const QString& ruleNo, QString* error = nullptr);

// A date column's value as a date (DATE columns arrive as dates or as ISO text).
QDate dateOf(const QVariant& value);

} // namespace qz::parameters
