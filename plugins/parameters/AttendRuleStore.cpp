/*
 * Builds the queries on AttendRule and writes its rows. ruleJoin is the common select behind the
 * three list statements, and ruleValuesOf turns a full row into RuleValues. A single edit goes
 * through saveRule, which checks the user's rights and compares with the row as it was read. The
 * bulk writers instead update one target row at a time through ruleRowUpdate and writeRow, without
 * comparing old values.
 */
#include "AttendRuleStore.h"

#include "qz/WriteTransaction.h"
#include "qz/attendance/AttendRules.h"
#include "qz/leave/NumberRanges.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QSqlQuery>

namespace qz::parameters {

namespace {

// The rules of the holders on service whose department exists, with the holders' columns.
records::Statement ruleJoin(const QSqlDatabase& db, const QString& columns, const QString& departmentNo,
                            const QStringList& restriction)
{
    // A list of departments reads their holders first, by the department index.
    const bool narrowed = !departmentNo.trimmed().isEmpty() || !restriction.isEmpty();
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside an inserted text
    // is not replaced again. The text ends within the WHERE clause, which lets further conditions
    // be appended with AND.
    records::Statement statement{
        QStringLiteral("SELECT %1 FROM (DepartmentData INNER JOIN HolderData ON DepartmentData.DepartmentNo = "
                       "HolderData.DepartmentNo) INNER JOIN AttendRule ON %2 WHERE HolderData.PunchCard = 1")
            .arg(columns, attendance::holderOfRow(db, QStringLiteral("AttendRule.HolderNo"), narrowed)),
        {}};
    if (!departmentNo.trimmed().isEmpty()) {
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        statement.values << departmentNo.trimmed();
    }
    // Placeholders are bound by position: the department number first, then the scope's values, in
    // the order in which their SQL is appended. The scope's SQL follows the WHERE conditions
    // directly, so it must be empty or bring its own AND.
    const records::Statement scope = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    statement.sql += scope.sql + QStringLiteral(" ORDER BY AttendRule.HolderNo");
    statement.values += scope.values;
    return statement;
}

// The way through double also reads a column delivered as the text "1.0", for which toInt would
// give 0. Fractions are cut off and null gives 0.
int intOf(const QSqlRecord& row, const char* column)
{
    return int(row.value(QLatin1String(column)).toDouble());
}

// Returns 64 bits so that large balances do not overflow an int. Whole numbers pass through double
// exactly up to 2^53, and 480.9 becomes 480.
qint64 minutesOf(const QSqlRecord& row, const char* column)
{
    return qint64(row.value(QLatin1String(column)).toDouble());
}

} // namespace

// Any non-zero flag counts as true. A column absent from the row silently reads as 0, false or an
// empty text, so the row must carry the full AttendRule columns; one from ruleHolderStatement does
// not.
RuleValues ruleValuesOf(const QSqlRecord& row)
{
    RuleValues values;
    values.standardWorkTime = minutesOf(row, "StandardWorkTime");
    values.specialHoliday = minutesOf(row, "SpecialHoliday");
    values.batchHoliday = minutesOf(row, "BatchHoliday");
    values.becomePatch = intOf(row, "BecomePatch") != 0;
    values.patchRatio = row.value(QStringLiteral("PatchRatio")).toDouble();
    values.otNoArrange = intOf(row, "OtNoArrange") != 0;
    values.mailList = row.value(QStringLiteral("MailList")).toString();
    return values;
}

bool synchroniseRules(QSqlDatabase& db, QString* error)
{
    // The removal runs first, and a failure there skips the adding. For addMissingRules only the
    // presence of a result counts, not its value, so a run that finds nothing to add can still
    // succeed.
    return inWriteTransaction(db, [&] {
        return attendance::removeRulesOfGoneHolders(db, error) && attendance::addMissingRules(db, error).has_value();
    });
}

records::Statement ruleListStatement(const QSqlDatabase& db, const QString& departmentNo, const QStringList& restriction)
{
    return ruleJoin(db, QStringLiteral("AttendRule.*, HolderData.HolderName, DepartmentData.DepartmentName"), departmentNo,
                    restriction);
}

records::Statement ruleHolderStatement(const QSqlDatabase& db, const QString& departmentNo,
                                       const QStringList& restriction)
{
    return ruleJoin(db, QStringLiteral("AttendRule.HolderNo, HolderData.HolderName"), departmentNo, restriction);
}

// No department number is passed, so restriction alone narrows the rows. AttendRule.* brings the
// HolderNo by which the row writers find their row again.
records::Statement ruleTargetStatement(const QSqlDatabase& db, const QStringList& restriction)
{
    return ruleJoin(db, QStringLiteral("AttendRule.*, HolderData.HolderName, HolderData.StartDate, HolderData.ExpiredDate, "
                                   "HolderData.DepartmentNo"),
                    QString(), restriction);
}

std::optional<QSqlRecord> readRuleRow(QSqlDatabase& db, const QString& holderNo)
{
    QSqlQuery query(db);
    // holderKeyIs and holderKeyValues belong together: the first supplies the condition with its
    // placeholders, the second the values in matching order. Changing one side to a plain
    // comparison would break the binding.
    query.prepare(QStringLiteral("SELECT * FROM AttendRule WHERE ") + attendance::holderKeyIs(db, QStringLiteral("HolderNo")));
    for (const QVariant& value : attendance::holderKeyValues(holderNo))
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.record();
}

std::optional<RuleValues> readRule(QSqlDatabase& db, const QString& holderNo)
{
    const std::optional<QSqlRecord> row = readRuleRow(db, holderNo);
    return row ? std::optional<RuleValues>(ruleValuesOf(*row)) : std::nullopt;
}

records::RowUpdate saveRule(QSqlDatabase& db, const QSqlRecord& read, const RuleValues& values, RuleFields fields,
                            QString* error, bool* notYours)
{
    // The holder comes from the row read, as RuleValues carries no number. The check stands before
    // any write, and a refusal also returns Failed, so callers must look at notYours to tell it
    // from a database error.
    if (!pickers::mayActOn(db, read.value(QStringLiteral("HolderNo")).toString(), notYours, error))
        return records::RowUpdate::Failed;
    std::vector<records::ChangedColumn> changes;
    // Each entry pairs the value as read with the new one, which gives updateReadRow what it needs
    // to notice a change made in between. With only BatchHoliday in fields, the list has that
    // single entry.
    const auto write = [&](RuleField field, const char* column, const QVariant& value) {
        if (fields.testFlag(field))
            changes.push_back({QLatin1String(column), read.value(QLatin1String(column)), value});
    };
    write(RuleField::StandardWorkTime, "StandardWorkTime", values.standardWorkTime);
    write(RuleField::SpecialHoliday, "SpecialHoliday", values.specialHoliday);
    write(RuleField::BatchHoliday, "BatchHoliday", values.batchHoliday);
    write(RuleField::BecomePatch, "BecomePatch", values.becomePatch ? 1 : 0);
    write(RuleField::PatchRatio, "PatchRatio", values.patchRatio);
    write(RuleField::OtNoArrange, "OtNoArrange", values.otNoArrange ? 1 : 0);
    // A null QString would be bound as SQL NULL, so a non-null text is put in its place.
    write(RuleField::MailList, "MailList", values.mailList.isNull() ? QStringLiteral("") : values.mailList);
    return records::updateReadRow(db, QStringLiteral("AttendRule"),
                                  {{QStringLiteral("HolderNo"), read.value(QStringLiteral("HolderNo"))}}, changes, error);
}

pickers::RowResult writeRow(QSqlDatabase& db, const records::Statement& update, QString* error)
{
    return records::execStatement(db, update, error) ? pickers::RowResult::Written : pickers::RowResult::Failed;
}

bool copiedMinutesInRange(const RuleValues& values)
{
    // batchHoliday is not checked because ruleCopyWriter does not write it. A further minutes
    // column in the copy would have to be added here too.
    for (const qint64 minutes : {values.standardWorkTime, values.specialHoliday})
        if (!leave::kBalanceMinutesRange.holds(double(minutes)))
            return false;
    return true;
}

records::Statement ruleRowUpdate(const QSqlDatabase& db, const QString& assignments, const QVariantList& values,
                                 const QSqlRecord& row)
{
    // The placeholders of SET come before those of WHERE, so the assignment values must precede
    // the key values. With "BatchHoliday = 0" and no values, only the key is bound. The
    // assignments go into the SQL as they stand, so they should be fixed text.
    return {QStringLiteral("UPDATE AttendRule SET %1 WHERE %2")
                .arg(assignments, attendance::holderKeyIs(db, QStringLiteral("HolderNo"))),
            values + attendance::holderKeyValues(row.value(QStringLiteral("HolderNo")).toString())};
}

pickers::RowWriter ruleCopyWriter(QSqlDatabase& db, const RuleValues& source)
{
    // The writer keeps its own copy of source but refers to db, which must outlive it. The six
    // values follow the order of the six question marks; a new column has to be added at the same
    // position in both.
    return [&db, source](const QSqlRecord& row, QString* error) {
        return writeRow(db,
                        ruleRowUpdate(db, QStringLiteral("StandardWorkTime = ?, SpecialHoliday = ?, BecomePatch = ?, "
                                                     "PatchRatio = ?, OtNoArrange = ?, MailList = ?"),
                                      {source.standardWorkTime, source.specialHoliday, source.becomePatch ? 1 : 0,
                                       source.patchRatio, source.otNoArrange ? 1 : 0,
                                       source.mailList.isNull() ? QStringLiteral("") : source.mailList},
                                      row),
                        error);
    };
}

pickers::RowWriter patchZeroWriter(QSqlDatabase& db)
{
    // The zero stands in the SQL itself, so the value list is empty and the row serves only to
    // supply its HolderNo.
    return [&db](const QSqlRecord& row, QString* error) {
        return writeRow(db, ruleRowUpdate(db, QStringLiteral("BatchHoliday = 0"), {}, row), error);
    };
}

pickers::RowWriter clearSpecialHolidayWriter(QSqlDatabase& db)
{
    // The stored balance is not compared with the one in row, so a balance changed since the
    // target rows were read is set to zero as well.
    return [&db](const QSqlRecord& row, QString* error) {
        return writeRow(db, ruleRowUpdate(db, QStringLiteral("SpecialHoliday = 0"), {}, row), error);
    };
}

} // namespace qz::parameters
