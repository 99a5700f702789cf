/*
 * Builds the SELECTs of the attendance reports and turns their rows into records. A
 * ReportSelection becomes a WHERE fragment, which the day and month reports append to a shared
 * join and the patch report to its own join over AttendRule. The patch report takes two steps:
 * readPatchYear gathers the minutes, then readPatchReport sets them beside the stored balance.
 * Field names, selected columns and appended values match by position only, so a change to one
 * needs the same change to the others. A failed read gives nullopt, whereas a selection without
 * holders gives a record set without records.
 */
#include "AttendanceReportQueries.h"

#include "qz/leave/Confirmation.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>


namespace qz::attendance {

namespace {

using records::Statement;

// The join of the holders' attendance rows with the holders and their departments.
const QString kHolderJoin = QStringLiteral(
    " FROM DepartmentData, HolderData, AttendResult"
    " WHERE AttendResult.HolderNo = HolderData.HolderNo AND HolderData.DepartmentNo = DepartmentData.DepartmentNo"
    " AND HolderData.PunchCard = 1 AND AttendResult.YearNo = ? AND AttendResult.MonthNo = ?");
const QString kHolderOrder = QStringLiteral(" ORDER BY DepartmentData.DepartmentNo, AttendResult.HolderNo");

// Fields are added in the order of names, which has to be the order in which the readers line up a
// row's values. The first field refused ends the loop.
bool addTextFields(reportdata::RecordSet& records, const QStringList& names, int width)
{
    for (const QString& name : names)
        if (!records.addField(name, width))
            return false;
    return true;
}

// The numbers start at 1: numbered("Day", 3) gives Day1, Day2 and Day3.
QStringList numbered(const QString& prefix, int last)
{
    QStringList names;
    for (int n = 1; n <= last; ++n)
        names << prefix + QString::number(n);
    return names;
}

// The same order as the first four columns of the SELECTs, which holderValues reads by index.
const QStringList kHolderFields = {QStringLiteral("DepartmentName"), QStringLiteral("DepartmentNo"),
                                   QStringLiteral("HolderNo"), QStringLiteral("HolderName")};

// The four holder values of a report row whose first columns are DepartmentName,
// DepartmentNo, HolderNo and HolderName.
QStringList holderValues(const QSqlQuery& query)
{
    QStringList values;
    for (int column = 0; column < 4; ++column)
        values << query.value(column).toString().trimmed();
    return values;
}

// The report rows of a month for the selection, the given AttendResult columns after the four
// holder columns; none when the selection's batch was not stored (*error).
std::optional<Statement> monthStatement(int year, int month, const QString& dayColumns,
                                        const ReportSelection& selection, qz::KeyLists& lists, QString* error)
{
    // The holder number is taken from AttendResult here, the table that kHolderJoin reads the
    // attendance from.
    const std::optional<Statement> condition = selection.condition(QStringLiteral("AttendResult.HolderNo"), lists, error);
    if (!condition)
        return std::nullopt;
    Statement statement{QStringLiteral("SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo,"
                                       " AttendResult.HolderNo, HolderData.HolderName, ")
                            + dayColumns + kHolderJoin + condition->sql + kHolderOrder,
                        {year, month}};
    // Placeholders are bound by position. The two in kHolderJoin stand before those of the
    // condition, so year and month have to come first in the list.
    statement.values += condition->values;
    return statement;
}

// Returns true on failure, so that callers can chain it behind a missing statement with || and
// leave by one return. Forward-only has to be set before the statement runs; it suits readers that
// walk the rows once with next(). Running another statement on the same query drops the earlier
// rows, so callers read them to the end first.
bool failed(QSqlQuery& query, const Statement& statement, QString* error)
{
    query.setForwardOnly(true);
    return !records::runQuery(query, statement, error);
}

} // namespace

// Gives a fragment to append to a WHERE clause that already has a condition, with its values in
// the order of its placeholders. The user's restriction is applied for each kind, in addition to
// the chosen department or batch, so a choice can narrow the user's departments but not widen
// them.
std::optional<records::Statement> ReportSelection::condition(const QString& holderColumn, qz::KeyLists& lists,
                                                             QString* error) const
{
    switch (kind) {
    case Kind::All:
        return pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    case Kind::Department: {
        // A department taken from the user since the list was filled reports nobody.
        Statement statement{QStringLiteral(" AND DepartmentData.DepartmentNo = ?"), {departmentNo}};
        const Statement departments = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
        statement.sql += departments.sql;
        statement.values += departments.values;
        return statement;
    }
    case Kind::Batch: {
        // The batch list is the workstation's, perhaps chosen by another user: the user's
        // departments still apply. It may hold every holder of a large site: the statement reads
        // it from a key list instead of binding a value per holder.
        Statement statement{QStringLiteral(" AND 1 = 0"), {}};
        // An empty batch keeps the condition 1 = 0 and matches nobody; leaving the holder
        // condition out instead would report every permitted holder.
        if (!holderNos.isEmpty()) {
            const int list = lists.store(holderNos);
            // Returning nullopt keeps a list that could not be stored apart from an empty batch,
            // which is a valid selection without rows.
            if (list == -1) {
                if (error)
                    *error = lists.lastError().text();
                return std::nullopt;
            }
            // Only the list's number is bound. holderColumn becomes part of the SQL text, so it
            // has to be a fixed column name, as both callers pass it.
            statement = {QStringLiteral(" AND ") + holderColumn + QStringLiteral(" IN (") + lists.select() + u')', {list}};
        }
        const Statement departments = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
        statement.sql += departments.sql;
        statement.values += departments.values;
        return statement;
    }
    }
    return Statement{};
}

std::optional<std::vector<AttendTypeName>> readLegendTypes(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    // A NULL Visible fails the comparison as 0 does, so such a type stays out of the legend.
    if (failed(query, {QStringLiteral("SELECT AttendNo, AttendName FROM AttendType WHERE Visible > 0 ORDER BY AttendIndex"), {}},
               error))
        return std::nullopt;
    std::vector<AttendTypeName> types;
    while (query.next())
        types.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return types;
}

std::optional<reportdata::RecordSet> readDayReport(QSqlDatabase& db, const QDate& date,
                                                   const ReportSelection& selection, QString* error)
{
    qz::KeyLists lists(db); // outlives the query that reads its list
    QSqlQuery query(db);
    // Reads hidden types as well, unlike the legend: a stored code is decoded whether or not the
    // statistics show its type.
    if (failed(query, {QStringLiteral("SELECT AttendNo, AttendName FROM AttendType"), {}}, error))
        return std::nullopt;
    QHash<QString, QString> namesByCode;
    while (query.next())
        namesByCode.insert(query.value(0).toString().trimmed(), query.value(1).toString().trimmed());

    // The day's column: one of the fixed names Day1..Day31.
    const QString dayColumn = QStringLiteral("AttendResult.Day") + QString::number(date.day());
    // Only the column of the one day is selected, so it arrives as value(4), right after the four
    // holder columns.
    const std::optional<Statement> statement = monthStatement(date.year(), date.month(), dayColumn, selection, lists, error);
    if (!statement || failed(query, *statement, error))
        return std::nullopt;
    reportdata::RecordSet records;
    // Four holder fields and 13 statuses make 17 fields, the number of values each row below
    // appends.
    addTextFields(records, kHolderFields + numbered(QStringLiteral("Status"), kDayStatusCount), 20);
    while (query.next()) {
        QStringList values = holderValues(query);
        for (const QString& status : dayStatuses(query.value(4).toString(), namesByCode))
            values << status;
        records.append(values);
    }
    return records;
}

std::optional<reportdata::RecordSet> readMonthReport(QSqlDatabase& db, int year, int month,
                                                     const ReportSelection& selection, QString* error)
{
    // One list serves as both the selected columns and the field names, which keeps the two in
    // step.
    const QStringList days = numbered(QStringLiteral("Day"), 31);
    qz::KeyLists lists(db);
    // The separator carries the table name for every column but the first, which gets it from the
    // front: "AttendResult.Day1, AttendResult.Day2" and so on.
    const std::optional<Statement> statement = monthStatement(
        year, month, QStringLiteral("AttendResult.") + days.join(QStringLiteral(", AttendResult.")), selection, lists, error);
    QSqlQuery query(db);
    if (!statement || failed(query, *statement, error))
        return std::nullopt;
    reportdata::RecordSet records;
    addTextFields(records, kHolderFields, 20);
    addTextFields(records, days, 4);
    while (query.next()) {
        QStringList values = holderValues(query);
        // Day1 is column 4 and Day31 column 34. All 31 are read for a shorter month too, so the
        // number of values always fits the fields.
        for (int day = 1; day <= 31; ++day)
            values << monthDayCode(query.value(3 + day).toString());
        records.append(values);
    }
    return records;
}

// Fills the rows in three passes over one query object: holders with a rule, credits, then debits.
// A holder with records but no rule row also gets an entry here, but readPatchReport starts from
// AttendRule and so does not print it.
std::optional<PatchYear> readPatchYear(QSqlDatabase& db, int year, int firstMonth, int lastMonth, QString* error)
{
    PatchYear patch;
    QSqlQuery query(db);
    if (failed(query, {QStringLiteral("SELECT HolderNo FROM AttendRule"), {}}, error))
        return std::nullopt;
    while (query.next())
        patch.addHolder(query.value(0).toString());

    // A first month after the last leaves an empty range: no record counts.
    const QDate from(year, firstMonth, 1);
    // Needed only to ask for the month's length: for month 2 of 2024 the period ends on the 29th,
    // for 2023 on the 28th.
    const QDate lastMonthStart(year, lastMonth, 1);
    const QDate to(year, lastMonth, lastMonthStart.daysInMonth());
    // Record by record, each with the minutes its confirmation credited to or debited from the
    // balance, so that the months add up to what the balance received: an overtime whose
    // holder's rule does not turn overtime into patch holiday was confirmed with nothing credited.
    const Statement credits{QStringLiteral("SELECT HolderNo, OverTimeDate, CreditedTime FROM OverTimeData"
                                           " WHERE Confirm = 1 AND BecomePatch = 1 AND OverTimeDate >= ? AND OverTimeDate <= ?"),
                            {from, to}};
    if (failed(query, credits, error))
        return std::nullopt;
    // The period lies within one year, so the month number alone picks the slot. The date
    // conditions also drop records with a NULL date, whose month 0 would make addCredit throw.
    while (query.next())
        patch.addCredit(query.value(0).toString(), query.value(1).toDate().month(), query.value(2).toLongLong());
    const Statement debits{QStringLiteral("SELECT HolderNo, LeaveDate, TotalTime FROM LeaveData"
                                          " WHERE Confirm = 1 AND (AttendNo = 'BX' OR AttendNo = 'SH')"
                                          " AND LeaveDate >= ? AND LeaveDate <= ?"),
                           {from, to}};
    if (failed(query, debits, error))
        return std::nullopt;
    // TotalTime passes through the rule that the confirmation debits by; adding up the raw column
    // could drift from what the balance lost.
    while (query.next())
        patch.addDebit(query.value(0).toString(), query.value(1).toDate().month(),
                       leave::leaveDebitMinutes(query.value(2)));
    return patch;
}

// The year is only printed, not used to select rows, so patch has to be computed for the same year
// by the caller. SpecialHoliday and BatchHoliday are the values stored now, whichever year is
// reported.
std::optional<reportdata::RecordSet> readPatchReport(QSqlDatabase& db, int year, const PatchYear& patch,
                                                     const ReportSelection& selection, QString* error)
{
    qz::KeyLists lists(db);
    // This join has no AttendResult, so a batch is matched against the holder number of
    // AttendRule.
    const std::optional<Statement> condition = selection.condition(QStringLiteral("AttendRule.HolderNo"), lists, error);
    if (!condition)
        return std::nullopt;
    Statement statement{QStringLiteral("SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo,"
                                       " AttendRule.HolderNo, HolderData.HolderName, AttendRule.SpecialHoliday, AttendRule.BatchHoliday"
                                       " FROM DepartmentData, HolderData, AttendRule"
                                       " WHERE AttendRule.HolderNo = HolderData.HolderNo AND HolderData.DepartmentNo = DepartmentData.DepartmentNo"
                                       " AND HolderData.PunchCard = 1")
                            + condition->sql + QStringLiteral(" ORDER BY DepartmentData.DepartmentNo, AttendRule.HolderNo"),
                        condition->values};
    QSqlQuery query(db);
    if (failed(query, statement, error))
        return std::nullopt;
    reportdata::RecordSet records;
    QStringList months;
    // Credit and debit alternate, MonInc1, MonDec1, MonInc2 and so on, as the loop that appends
    // the values does.
    for (int month = 1; month <= 12; ++month)
        months << QStringLiteral("MonInc") + QString::number(month) << QStringLiteral("MonDec") + QString::number(month);
    addTextFields(records, kHolderFields + QStringList{QStringLiteral("SpecialHoliday"), QStringLiteral("BatchHoliday"),
                                                       QStringLiteral("YearNo")}
                               + months + QStringList{QStringLiteral("TotalPatchTime")},
                  20);
    // Declared outside the loop because row may refer to it. It stands in with zeros for a holder
    // whose rule row was added after patch was computed.
    const PatchYearRow none;
    while (query.next()) {
        const QString holderNo = query.value(2).toString().trimmed();
        const auto found = patch.rows().find(holderNo);
        const PatchYearRow& row = found == patch.rows().end() ? none : found->second;
        // Printed twice, as BatchHoliday and as TotalPatchTime. The year's credits and debits are
        // not added to it, since confirmed records have already changed the stored balance.
        const QString balance = query.value(5).toString().trimmed();
        QStringList values = holderValues(query);
        values << query.value(4).toString().trimmed() << balance << QString::number(year);
        // With 4 holder values, 3 values before the months, 24 month values and the closing
        // balance, a row has 32 values, one per field.
        for (size_t month = 0; month < 12; ++month)
            values << QString::number(row.credits[month]) << QString::number(row.debits[month]);
        values << balance;
        records.append(values);
    }
    return records;
}

} // namespace qz::attendance
