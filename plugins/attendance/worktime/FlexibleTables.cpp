#include "FlexibleTables.h"

#include "SharedWrite.h"

#include "qz/DatabaseFailure.h"
#include "qz/WriteTransaction.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace qz::attendance {

namespace {

using records::Statement;

const QString kDayTable = QStringLiteral("FlexibleWT");
const QString kSixTable = QStringLiteral("FlexibleWTSix");
const QString kSumTable = QStringLiteral("FlexibleWTSum");
// The text of a column the day does not reach: empty, never NULL.
const QString kEmptyText = QStringLiteral("");

const QString kPunchColumns = QStringLiteral("SELECT IOData.HolderNo, IOData.IODate, IOData.IOTime FROM ");
const QString kHolderJoin = QStringLiteral("(IOData INNER JOIN HolderData ON IOData.HolderNo = HolderData.HolderNo)");
const QString kDoorJoin = QStringLiteral(" INNER JOIN DoorUnit ON DoorUnit.DoorNo = IOData.DoorNo"
                                         " WHERE DoorUnit.AttendanceSelect = ? AND IOData.IODate >= ? AND IOData.IODate <= ?");
const QString kPunchOrder = QStringLiteral(" ORDER BY IOData.HolderNo, IOData.IODate, IOData.IOTime");

const QString& tableOf(FlexibleStages stages)
{
    return stages == FlexibleStages::Six ? kSixTable : kDayTable;
}

// Rows of the first confirmed leave of each holder-day, by upper-case holder and ISO date.
QString leaveKey(const QString& holderNo, const QDate& date)
{
    return holderNo.toUpper() + u'|' + date.toString(Qt::ISODate);
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Runs a prepared insert with its values; the database's message in error on failure.
bool insertRow(QSqlDatabase& db, QSqlQuery& insert, const QVariantList& values, QString* error)
{
    for (int i = 0; i < values.size(); ++i)
        insert.bindValue(i, values.at(i));
    if (insert.exec())
        return true;
    noteFailure(db, insert.lastError());
    return fail(error, insert.lastError().text());
}

// Replaces the session's rows of table: deletes them, then inserts every row that rowValues
// gives (the table's columns before SessionKey), all in one transaction that takes no gap
// locks, so workstations replacing their own rows at once never deadlock.
template <typename Rows>
bool replaceSessionRows(QSqlDatabase& db, const QString& table, const QStringList& columns, const QString& sessionKey,
                        const Rows& rows, QString* error)
{
    return worktime::runSharedWrite(db, [&](QString* failure) {
        if (!records::execStatement(db, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE SessionKey = ?"), {sessionKey}},
                                    failure))
            return false;
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(",SessionKey) VALUES (")
                            + records::placeholders(int(columns.size()) + 1) + u')')) {
            noteFailure(db, insert.lastError());
            return fail(failure, insert.lastError().text());
        }
        for (const auto& row : rows) {
            QVariantList values = row;
            values << sessionKey;
            if (!insertRow(db, insert, values, failure))
                return false;
        }
        return true;
    }, error);
}

QString optionalText(const std::optional<int>& minutes)
{
    return minutes ? minutesText(*minutes) : kEmptyText;
}

} // namespace

records::Statement flexiblePunchStatement(const FlexibleRequest& request)
{
    const FlexibleSelection& selection = request.selection;
    const QVariantList periodValues = {1, request.from, request.to};
    if (selection.kind == FlexibleSelection::Kind::All && selection.restriction.isEmpty())
        return {kPunchColumns + QStringLiteral("IOData") + kDoorJoin + kPunchOrder, periodValues};
    Statement statement{kPunchColumns + kHolderJoin + kDoorJoin, periodValues};
    switch (selection.kind) {
    case FlexibleSelection::Kind::All: {
        const Statement rights = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), selection.restriction);
        statement.sql += rights.sql;
        statement.values += rights.values;
        break;
    }
    case FlexibleSelection::Kind::Holder:
        statement.sql += QStringLiteral(" AND IOData.HolderNo = ?");
        statement.values << selection.holderNo;
        [[fallthrough]];
    case FlexibleSelection::Kind::Department:
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        statement.values << selection.departmentNo;
        break;
    }
    statement.sql += kPunchOrder;
    return statement;
}

FlexibleOutcome readFlexibleDays(QSqlDatabase& db, const FlexibleRequest& request, std::vector<FlexibleDay>& days,
                                 const FlexibleProgress& progress, QString* error, int* skippedTimes)
{
    days.clear();
    if (skippedTimes)
        *skippedTimes = 0;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!records::runQuery(query, {QStringLiteral("SELECT HolderNo, LeaveDate, FromTime, ToTime FROM LeaveData"
                                                  " WHERE Confirm = ? AND LeaveDate >= ? AND LeaveDate <= ?"
                                                  " ORDER BY HolderNo, LeaveDate, FromTime"),
                                   {1, request.from, request.to}},
                           error))
        return FlexibleOutcome::Failed;
    QHash<QString, FlexibleLeave> firstLeave;
    while (query.next()) {
        const QString key = leaveKey(query.value(0).toString().trimmed(), query.value(1).toDate());
        if (!firstLeave.contains(key))
            firstLeave.insert(key, {query.value(2).toString(), query.value(3).toString()});
    }

    struct Punch {
        QString holderNo;
        QDate date;
        ClockTime time;
        int order; // within the date
    };
    std::vector<Punch> punches;
    if (!records::runQuery(query, flexiblePunchStatement(request), error))
        return FlexibleOutcome::Failed;
    QVariant lastDateValue;
    QDate lastDate;
    QString lastHolder;
    while (query.next()) {
        // Holders and dates repeat from punch to punch: each is read once.
        const QVariant dateValue = query.value(1);
        if (dateValue != lastDateValue) {
            lastDateValue = dateValue;
            lastDate = dateValue.toDate();
        }
        const QString holderNo = query.value(0).toString().trimmed();
        if (holderNo != lastHolder)
            lastHolder = holderNo;
        if (lastHolder.isEmpty())
            continue; // a punch without a holder number counts for nobody
        // A punch whose time is empty or forms no time is left out and counted; the others
        // of its holder-day and everybody else's still count.
        const QString text = query.value(2).toString();
        const std::optional<ClockTime> time = readPunchTime(text);
        if (!time || !lastDate.isValid()) {
            if (skippedTimes)
                ++*skippedTimes;
            continue;
        }
        punches.push_back({lastHolder, lastDate, *time, *punchOrder(text)});
    }
    query.finish();
    // The database orders the times as texts, where "7:55:00" follows "17:05:00": each
    // holder-day is put in the order of its times.
    const auto sameDay = [](const Punch& a, const Punch& b) {
        return a.date == b.date && a.holderNo.compare(b.holderNo, Qt::CaseInsensitive) == 0;
    };
    for (auto run = punches.begin(); run != punches.end();) {
        auto end = run + 1;
        while (end != punches.end() && sameDay(*run, *end))
            ++end;
        std::stable_sort(run, end, [](const Punch& a, const Punch& b) { return a.order < b.order; });
        run = end;
    }

    FlexiblePairing pairing(request.stages, request.leastPeriod);
    const int total = int(punches.size());
    // The leave of the holder-day in hand, looked up once per holder-day.
    const Punch* leaveOf = nullptr;
    const FlexibleLeave* leave = nullptr;
    for (int i = 0; i < total; ++i) {
        const Punch& punch = punches[size_t(i)];
        if (!leaveOf || leaveOf->date != punch.date || leaveOf->holderNo != punch.holderNo) {
            leaveOf = &punch;
            const auto found = firstLeave.constFind(leaveKey(punch.holderNo, punch.date));
            leave = found == firstLeave.cend() ? nullptr : &*found;
        }
        pairing.add(punch.holderNo, punch.date, punch.time, leave);
        if (progress && !progress(i + 1, total))
            return FlexibleOutcome::Cancelled;
    }
    days = pairing.takeDays();
    return FlexibleOutcome::Done;
}

QStringList flexibleDayColumns(FlexibleStages stages)
{
    if (stages == FlexibleStages::Six)
        return {"HolderNo", "FDate", "AMS", "AME", "AMS1", "AME1", "PMS", "PME", "PMS1", "PME1",
                "OTS", "OTE", "OTS1", "OTE1", "SumAM", "SumPM", "SumOT", "SumTotal"};
    return {"HolderNo", "FDate", "AMS", "AME", "PMS", "PME", "OTS", "OTE", "SumAM", "SumPM", "SumOT", "SumTotal"};
}

QStringList flexibleDayTitleKeys(FlexibleStages stages)
{
    if (stages == FlexibleStages::Six)
        return {"HolderNo", "FDate", "AMS61", "AME62", "AMS63", "AME64", "PMS65", "PME66", "PMS67", "PME68",
                "OTS69", "OTE610", "OTS611", "OTE612", "SumAM6", "SumPM6", "SumOT6", "SumTotal6"};
    return flexibleDayColumns(FlexibleStages::Three);
}

bool writeFlexibleDays(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                       const std::vector<FlexibleDay>& days, const QStringList& weekdayNames, QString* error)
{
    const int limit = countedLimit(stages);
    const int stagesPerSum = stageCount(stages) / 3; // AM, PM and OT take one stage each, or two
    QStringList columns = flexibleDayColumns(stages);
    if (stages == FlexibleStages::Three)
        columns << QStringLiteral("DayOfAWeek");
    std::vector<QVariantList> rows;
    rows.reserve(days.size());
    for (const FlexibleDay& day : days) {
        QVariantList row{day.holderNo, day.date};
        for (int rank = 0; rank < limit; ++rank)
            row << (rank < day.counted.size() ? day.counted.at(rank) : kEmptyText);
        for (int sum = 0; sum < 3; ++sum)
            row << optionalText(day.stagesMinutes(sum * stagesPerSum, stagesPerSum));
        row << minutesText(day.totalMinutes());
        if (stages == FlexibleStages::Three)
            row << weekdayNames.value(day.date.dayOfWeek() % 7); // Sunday first
        rows.push_back(row);
    }
    return replaceSessionRows(db, tableOf(stages), columns, sessionKey, rows, error);
}

bool writeFlexibleSums(QSqlDatabase& db, const QString& sessionKey, const QDate& from, const QDate& to,
                       const std::vector<FlexibleHolderTotal>& totals, QString* error)
{
    std::vector<QVariantList> rows;
    rows.reserve(totals.size());
    for (const FlexibleHolderTotal& total : totals)
        rows.push_back({total.holderNo, from, to, QString::number(total.minutes), QString::number(total.minutes / 60),
                        QString::number(total.minutes % 60)});
    return replaceSessionRows(db, kSumTable,
                              {"HolderNo", "StartDate", "EndDate", "SumTotal", "SumHr", "SumMin"}, sessionKey, rows, error);
}

bool clearFlexibleSession(QSqlDatabase& db, const QString& sessionKey, QString* error)
{
    return worktime::runSharedWrite(db, [&](QString* failure) {
        for (const QString& table : {kDayTable, kSixTable, kSumTable})
            if (!records::execStatement(db, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE SessionKey = ?"), {sessionKey}},
                                        failure))
                return false;
        return true;
    }, error);
}

QString flexibleDayReport(FlexibleStages stages)
{
    const QString& table = tableOf(stages);
    return QStringLiteral("SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo, HolderData.HolderName, ")
                + table + QStringLiteral(".* FROM (HolderData INNER JOIN DepartmentData ON HolderData.DepartmentNo = DepartmentData.DepartmentNo)"
                                         " INNER JOIN ")
                + table + QStringLiteral(" ON ") + table + QStringLiteral(".HolderNo = HolderData.HolderNo WHERE ") + table
                + QStringLiteral(".SessionKey = :session ORDER BY DepartmentData.DepartmentNo, ") + table
                + QStringLiteral(".HolderNo, ") + table + QStringLiteral(".FDate");
}

QString flexibleSumReport()
{
    return QStringLiteral("SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo, HolderData.HolderName, FlexibleWTSum.*"
                           " FROM (HolderData INNER JOIN DepartmentData ON HolderData.DepartmentNo = DepartmentData.DepartmentNo)"
                           " INNER JOIN FlexibleWTSum ON FlexibleWTSum.HolderNo = HolderData.HolderNo WHERE FlexibleWTSum.SessionKey = :session"
                          " ORDER BY DepartmentData.DepartmentNo, FlexibleWTSum.HolderNo, FlexibleWTSum.StartDate");
}

records::Statement flexibleDayExport(FlexibleStages stages, const QString& sessionKey)
{
    return {QStringLiteral("SELECT ") + flexibleDayColumns(stages).join(u',') + QStringLiteral(" FROM ") + tableOf(stages)
                + QStringLiteral(" WHERE SessionKey = ? ORDER BY HolderNo, FDate"),
            {sessionKey}};
}

records::Statement flexibleSumExport(const QString& sessionKey)
{
    return {QStringLiteral("SELECT FlexibleWTSum.HolderNo, HolderData.HolderName, FlexibleWTSum.StartDate, FlexibleWTSum.EndDate,"
                           " FlexibleWTSum.SumHr, FlexibleWTSum.SumMin FROM FlexibleWTSum LEFT JOIN HolderData"
                           " ON HolderData.HolderNo = FlexibleWTSum.HolderNo WHERE FlexibleWTSum.SessionKey = ?"
                           " ORDER BY FlexibleWTSum.HolderNo"),
            {sessionKey}};
}

} // namespace qz::attendance
