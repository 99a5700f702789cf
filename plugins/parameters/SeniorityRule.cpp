/*
 * Computes the special-holiday minutes a holder earns by seniority and stores the rules for it in
 * SpecialRule. For each row, countWriter takes the days of service from seniorityDays, turns them
 * into minutes with entitlementMinutes, and adds these to the balance in AttendRule up to the
 * ceiling. A rule should pass countProblem before it is counted, because the calculation divides
 * by its figures. Loading, inserting and updating share one column list and one order of values.
 */
#include "SeniorityRule.h"

#include "AttendRuleStore.h"
#include "qz/attendance/AttendRules.h"
#include "qz/records/RecordQueries.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace qz::parameters {

namespace {

// Whole minutes toward zero, held within a trillion either way so that the conversion stays
// defined for any rule (a product of figures that is no number counts as none).
qint64 truncated(double value)
{
    constexpr double kMost = 1.0e12;
    return std::isnan(value) ? 0 : qint64(std::trunc(std::clamp(value, -kMost, kMost)));
}

// An absent figure is bound as a typed NULL, so an empty bracket bound is stored as empty and not
// as 0.
QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant optionalValue(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

std::optional<double> optionalDouble(const QVariant& value)
{
    // Blank text counts as absent, like NULL, and so does text that is no number.
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<int> optionalInt(const QVariant& value)
{
    // Read as a double first, so that a text such as "7.0" is accepted; fractions are cut, 7.9
    // giving 7.
    const std::optional<double> number = optionalDouble(value);
    return number ? std::optional<int>(int(std::trunc(*number))) : std::nullopt;
}

// RuleNo must stay first and the others in the order of valuesAfterNumber. updateSpecialRule also
// splits this text at comma and blank, so the separator has to remain exactly that.
const QString kColumns = QStringLiteral(
    "RuleNo, RuleName, BaseDate, SYear1, EYear1, Day1, SYear2, EYear2, Day2, SYear3, EYear3, Day3, "
    "SYear4, EYear4, Day4, SYear5, EYear5, Day5, OverYear, PerYear, IncDay, DayHr, YearDay, MaxNo, LastNo");

// The values of kColumns but the rule number, in their order.
QVariantList valuesAfterNumber(const SeniorityRule& rule)
{
    QVariantList values{rule.ruleName.isNull() ? QStringLiteral("") : rule.ruleName,
                        rule.baseDate.isValid() ? QVariant(rule.baseDate) : QVariant(QMetaType(QMetaType::QDate))};
    for (const SeniorityBracket& bracket : rule.brackets)
        values << optionalValue(bracket.startYears) << optionalValue(bracket.endYears) << optionalValue(bracket.days);
    values << rule.overYear << rule.perYear << rule.incDay << rule.dayHr << rule.yearDay << optionalValue(rule.maxDays)
           << (rule.lastCalculation ? 1 : 0);
    return values;
}

SeniorityRule ruleOf(const QSqlRecord& row)
{
    SeniorityRule rule;
    rule.ruleNo = records::trimmedValue(row, QStringLiteral("RuleNo"));
    rule.ruleName = records::trimmedValue(row, QStringLiteral("RuleName"));
    rule.baseDate = dateOf(row.value(QStringLiteral("BaseDate")));
    for (int k = 0; k < 5; ++k) {
        const QString n = QString::number(k + 1);
        rule.brackets[size_t(k)] = {optionalDouble(row.value(QStringLiteral("SYear") + n)),
                                    optionalDouble(row.value(QStringLiteral("EYear") + n)),
                                    optionalInt(row.value(QStringLiteral("Day") + n))};
    }
    rule.overYear = row.value(QStringLiteral("OverYear")).toDouble();
    rule.perYear = row.value(QStringLiteral("PerYear")).toDouble();
    rule.incDay = row.value(QStringLiteral("IncDay")).toDouble();
    rule.dayHr = row.value(QStringLiteral("DayHr")).toDouble();
    rule.yearDay = row.value(QStringLiteral("YearDay")).toDouble();
    rule.maxDays = optionalDouble(row.value(QStringLiteral("MaxNo")));
    rule.lastCalculation = row.value(QStringLiteral("LastNo")).toInt() != 0;
    return rule;
}

} // namespace

QDate dateOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate();
    // Only the date part of a text is used: "2024-03-01 08:30:00" gives 2024-03-01. Text not in
    // ISO form gives an invalid date.
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

const char* countProblem(const SeniorityRule& rule)
{
    if (!rule.baseDate.isValid())
        return "RuleBaseDateMissing";
    // Written as "not greater than 0" so that a NaN is refused too; "<= 0" would let it pass.
    // yearDay and perYear are divisors in entitlementMinutes.
    if (!(rule.yearDay > 0))
        return "RuleYearDayNotPositive";
    if (!(rule.perYear > 0))
        return "RulePerYearNotPositive";
    if (!(rule.dayHr > 0))
        return "RuleDayHrNotPositive";
    if (!rule.maxDays || !(*rule.maxDays > 0))
        return "RuleMaxNotPositive";
    return nullptr;
}

// Finds the bracket that holds the days of service, then adds the increments for long service.
// With yearDay 365, dayHr 8 and a bracket from 1 to 3 years worth 7 days, 500 days lie between 365
// and 1095 and give 7 * 8 * 60 = 3360 minutes.
qint64 entitlementMinutes(const SeniorityRule& rule, qint64 days)
{
    const double y = rule.yearDay;
    const double h = rule.dayHr;
    const double d = double(days);
    qint64 added = 0;
    double lo = 0;
    double hi = 0;
    double dayNo = 0;
    const SeniorityBracket& first = rule.brackets[0];
    for (const SeniorityBracket& bracket : rule.brackets) {
        // An empty bound keeps the bound of the bracket before.
        if (bracket.startYears)
            lo = double(truncated(*bracket.startYears * y));
        // dayNo changes only along with an end bound, so after the loop it holds the days of the
        // last bracket passed that had one.
        if (bracket.endYears) {
            hi = double(truncated(*bracket.endYears * y));
            dayNo = double(bracket.days.value_or(0));
        }
        // The start belongs to the bracket and the end does not: with brackets 1 to 3 and 3 to 5
        // years, day 1095 falls into the second.
        if (lo <= d && d < hi) {
            added = truncated(double(bracket.days.value_or(0)) * h * 60.0);
            break;
        }
        // Before the first bracket, lastCalculation grants a share of its days: 100 of 365 days
        // towards 7 days of 8 hours give 920 minutes, cut from 920.5. The division is sound,
        // because days that are not negative can only lie below a start greater than 0.
        const double firstStart = first.startYears.value_or(0) * y;
        if (rule.lastCalculation && d < firstStart) {
            if (first.startYears && first.days)
                added = truncated(d / firstStart * double(*first.days) * h * 60.0);
            break;
        }
    }
    // The factors h and 60 stand on both sides, so this asks whether the service has reached
    // overYear years.
    if (h * d * 60.0 >= rule.overYear * y * h * 60.0) {
        // No bracket matched, or it gave nothing, so the days of the last bracket serve as the
        // base. With 14 days there, overYear 10, perYear 1, incDay 1 and 8 hours, 4380 days (12
        // years) give 6720 + 2 * 480 = 7680 minutes.
        if (added == 0)
            added = truncated(h * dayNo * 60.0);
        // Only the years of service are cut to whole numbers, not the steps: with perYear 2, a
        // single year beyond overYear adds half of incDay.
        added = truncated(double(added) + (std::floor(d / y) - rule.overYear) / rule.perYear * rule.incDay * h * 60.0);
    }
    return added;
}

double ceilingMinutes(const SeniorityRule& rule)
{
    // 14 days of 8 hours make 6720 minutes. A missing maximum counts as 0, which countProblem
    // refuses beforehand.
    return rule.dayHr * rule.maxDays.value_or(0) * 60.0;
}

qint64 countedBalance(qint64 current, qint64 added, double ceiling)
{
    const qint64 total = current + added;
    // The ceiling also lowers a balance that was already above it: 7000 + 0 under a ceiling of
    // 6720 gives 6720.
    return double(total) <= ceiling ? total : truncated(ceiling);
}

std::optional<qint64> seniorityDays(const QVariant& startDate, const QVariant& expiredDate, const QDate& baseDate)
{
    // Any text in the expiry field excludes the holder, even if it cannot be read as a date.
    if (dateOf(expiredDate).isValid() || !expiredDate.toString().trimmed().isEmpty())
        return std::nullopt;
    const QDate start = dateOf(startDate);
    // A start on the base date itself is allowed and gives 0 days; a later one gives no result, so
    // the count is never negative.
    if (!start.isValid() || !baseDate.isValid() || start > baseDate)
        return std::nullopt;
    return start.daysTo(baseDate);
}

pickers::RowWriter countWriter(QSqlDatabase& db, const SeniorityRule& rule, const QString& outOfRange)
{
    // The rule and the message are copied, but db is held by reference: the connection object must
    // outlive the returned writer.
    return [&db, rule, outOfRange](const QSqlRecord& row, QString* error) {
        const std::optional<qint64> days = seniorityDays(row.value(QStringLiteral("StartDate")),
                                                         row.value(QStringLiteral("ExpiredDate")), rule.baseDate);
        if (!days)
            return pickers::RowResult::Skipped;
        const qint64 added = entitlementMinutes(rule, *days);
        // Cut to whole minutes as in countedBalance, so that the SQL below reaches the same
        // figure.
        const qint64 ceiling = truncated(ceilingMinutes(rule));
        const QString holderNo = records::trimmedValue(row, QStringLiteral("HolderNo"));
        // The balance as it is in the database now: leave confirmed meanwhile is not undone. It is
        // written only when it stays within a balance's range.
        const QString balance = QStringLiteral("CASE WHEN COALESCE(SpecialHoliday, 0) + ? <= ? "
                                               "THEN COALESCE(SpecialHoliday, 0) + ? ELSE ? END");
        // One value for each "?" of the CASE, in order. The expression stands in the SET part and
        // again in the condition, so these four are bound twice, the second time followed by the
        // two bounds.
        const QVariantList balanceValues{added, ceiling, added, ceiling};
        const QVariantList range = leave::balanceMinutesBounds();
        records::Statement update = ruleRowUpdate(db, QStringLiteral("SpecialHoliday = %1").arg(balance), balanceValues, row);
        update.sql += QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(balance);
        update.values += balanceValues + range;
        QSqlQuery query(db);
        if (!records::runQuery(query, update, error))
            return pickers::RowResult::Failed;
        if (query.numRowsAffected() > 0)
            return pickers::RowResult::Written;
        // No row changed: the balance already held its new value (MariaDB counts changed rows
        // only), or the new value lies outside the range.
        const std::optional<bool> outside = records::hasRow(
            db,
            {QStringLiteral("SELECT 1 FROM AttendRule WHERE %1 AND %2 NOT BETWEEN ? AND ?")
                 .arg(attendance::holderKeyIs(db, QStringLiteral("HolderNo")), balance),
             attendance::holderKeyValues(holderNo) + balanceValues + range},
            error);
        if (!outside)
            return pickers::RowResult::Failed;
        if (!*outside)
            return pickers::RowResult::Written;
        // The text needs the markers %1 to %3, for the holder number and the lowest and highest
        // hours allowed.
        if (error)
            *error = QString(outOfRange)
                         .arg(holderNo, QString::number(leave::kBalanceHoursRange.lowest, 'g', 15),
                              QString::number(leave::kBalanceHoursRange.highest, 'g', 15));
        return pickers::RowResult::Failed;
    };
}

std::optional<std::vector<SeniorityRule>> loadSpecialRules(QSqlDatabase& db)
{
    // Each row is copied into a rule as it passes, so a forward-only query is enough. A table
    // without rules gives an empty vector; a failed query gives nullopt.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM SpecialRule ORDER BY RuleNo").arg(kColumns)))
        return std::nullopt;
    std::vector<SeniorityRule> rules;
    while (query.next())
        rules.push_back(ruleOf(query.record()));
    return rules;
}

std::optional<bool> specialRuleExists(QSqlDatabase& db, const QString& ruleNo)
{
    return records::hasRow(db, {QStringLiteral("SELECT RuleNo FROM SpecialRule WHERE RuleNo = ?"), {ruleNo.trimmed()}});
}

bool insertSpecialRule(QSqlDatabase& db, const SeniorityRule& rule, QString* error)
{
    QVariantList values{rule.ruleNo.trimmed()};
    values += valuesAfterNumber(rule);
    // The placeholders are counted from the values, so a value without its column in kColumns, or
    // the reverse, makes the statement invalid.
    return records::execStatement(
        db,
        {QStringLiteral("INSERT INTO SpecialRule (%1) VALUES (%2)").arg(kColumns, records::placeholders(int(values.size()))),
         values},
        error);
}

records::RowUpdate updateSpecialRule(QSqlDatabase& db, const SeniorityRule& read, const SeniorityRule& rule,
                                     QString* error)
{
    // Dropping RuleNo lines the names up with both value lists, index by index. The row is found
    // by the number as it was read; a different number in rule is not written.
    const QStringList columns = kColumns.split(QStringLiteral(", ")).mid(1);
    const QVariantList before = valuesAfterNumber(read);
    const QVariantList after = valuesAfterNumber(rule);
    std::vector<records::ChangedColumn> changes;
    for (int i = 0; i < columns.size(); ++i)
        if (before[i] != after[i])
            changes.push_back({columns[i], before[i], after[i]});
    return records::updateReadRow(db, QStringLiteral("SpecialRule"), {{QStringLiteral("RuleNo"), read.ruleNo.trimmed()}},
                                  changes, error);
}

bool deleteSpecialRule(QSqlDatabase& db, const QString& ruleNo, QString* error)
{
    return records::execStatement(db, {QStringLiteral("DELETE FROM SpecialRule WHERE RuleNo = ?"), {ruleNo.trimmed()}},
                                  error);
}

} // namespace qz::parameters
