#include "FlexibleTables.h"

#include "FlexibleSession.h"
#include "SharedWrite.h"

#include "qz/DatabaseFailure.h"
#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

namespace qz::attendance {

namespace {

using records::Statement;

const QString kDayTable = QStringLiteral("FlexibleWT");
const QString kSixTable = QStringLiteral("FlexibleWTSix");
const QString kSumTable = QStringLiteral("FlexibleWTSum");
// The text of a column the day does not reach: empty, never NULL.
const QString kEmptyText = QStringLiteral("");

const QString kPunchColumns = QStringLiteral("SELECT IOData.HolderNo, IOData.IODate, IOData.IOTime FROM ");
const QString kPunchCount = QStringLiteral("SELECT COUNT(*) FROM ");
const QString kHolderJoin = QStringLiteral("(IOData INNER JOIN HolderData ON IOData.HolderNo = HolderData.HolderNo)");
const QString kDoorJoin = QStringLiteral(" INNER JOIN DoorUnit ON DoorUnit.DoorNo = IOData.DoorNo"
                                         " WHERE DoorUnit.AttendanceSelect = ? AND IOData.IODate >= ? AND IOData.IODate <= ?");
const QString kPunchOrder = QStringLiteral(" ORDER BY IOData.HolderNo, IOData.IODate, IOData.IOTime");

const QString& tableOf(FlexibleStages stages)
{
    return stages == FlexibleStages::Six ? kSixTable : kDayTable;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Replaces the session's rows of table: deletes them, then inserts rowCount rows, bindRow
// binding the values of a row (the table's columns before SessionKey) by position, all in one
// transaction that takes no gap locks, so workstations replacing their own rows at once never
// deadlock. One prepared insert serves every row; the session key is bound once.
bool replaceSessionRows(QSqlDatabase& db, const QString& table, const QStringList& columns, const QString& sessionKey,
                        size_t rowCount, const std::function<void(QSqlQuery& insert, size_t row)>& bindRow, QString* error)
{
    return worktime::runSharedWrite(db, [&](QString* failure) {
        // A try that runs on a reopened connection holds the session's lock again first.
        if (!holdFlexibleSession(db, sessionKey, failure))
            return false;
        if (!records::execStatement(db, {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE SessionKey = ?"), {sessionKey}},
                                    failure))
            return false;
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(",SessionKey) VALUES (")
                            + records::placeholders(int(columns.size()) + 1) + u')')) {
            noteFailure(db, insert.lastError());
            return fail(failure, insert.lastError().text());
        }
        insert.bindValue(int(columns.size()), sessionKey);
        for (size_t row = 0; row < rowCount; ++row) {
            bindRow(insert, row);
            if (!insert.exec()) {
                noteFailure(db, insert.lastError());
                return fail(failure, insert.lastError().text());
            }
        }
        return true;
    }, error);
}

// "HH:MM" of every minute of a day, made once: the daily rows bind these shared texts.
const QString& clockTextOfMinute(int minute)
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        all.reserve(24 * 60);
        for (int m = 0; m < 24 * 60; ++m)
            all.push_back(clockText(m / 60, m % 60));
        return all;
    }();
    return texts[size_t(minute)];
}

// What the daily row of a holder-day holds, kept small while a period's rows wait for their
// write: the counted punches as minutes of the day and the sums of the stages in minutes.
struct DayRow {
    static constexpr qint16 kNone = -1;
    QString holderNo; // shared by the rows of one holder
    QDate date;
    std::array<qint16, 12> counted{};
    qint16 sums[3] = {kNone, kNone, kNone}; // AM, PM and OT
    qint16 total = 0;
    qint8 countedSize = 0;
};

DayRow dayRow(const FlexibleDay& day, FlexibleStages stages)
{
    const int limit = countedLimit(stages);
    const int stagesPerSum = stageCount(stages) / 3; // AM, PM and OT take one stage each, or two
    DayRow row;
    row.holderNo = day.holderNo;
    row.date = day.date;
    row.countedSize = qint8(std::min<qsizetype>(day.counted.size(), limit));
    for (int rank = 0; rank < row.countedSize; ++rank) {
        const ClockTime time = parseClock(day.counted.at(rank));
        row.counted[size_t(rank)] = qint16(time.hour * 60 + time.minute);
    }
    for (int sum = 0; sum < 3; ++sum)
        if (const std::optional<int> minutes = day.stagesMinutes(sum * stagesPerSum, stagesPerSum))
            row.sums[sum] = qint16(*minutes);
    row.total = qint16(day.totalMinutes());
    return row;
}

// Replaces the session's daily rows of a mode with rows, in one transaction.
bool writeDayRows(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages, const std::vector<DayRow>& rows,
                  const QStringList& weekdayNames, QString* error)
{
    const int limit = countedLimit(stages);
    QStringList columns = flexibleDayColumns(stages);
    if (stages == FlexibleStages::Three)
        columns << QStringLiteral("DayOfAWeek");
    return replaceSessionRows(db, tableOf(stages), columns, sessionKey, rows.size(), [&](QSqlQuery& insert, size_t index) {
        const DayRow& row = rows[index];
        int column = 0;
        insert.bindValue(column++, row.holderNo);
        insert.bindValue(column++, row.date);
        for (int rank = 0; rank < limit; ++rank)
            insert.bindValue(column++, rank < row.countedSize ? clockTextOfMinute(row.counted[size_t(rank)]) : kEmptyText);
        for (const qint16 sum : row.sums)
            insert.bindValue(column++, sum == DayRow::kNone ? kEmptyText : minutesText(sum));
        insert.bindValue(column++, minutesText(row.total));
        if (stages == FlexibleStages::Three)
            insert.bindValue(column, weekdayNames.value(row.date.dayOfWeek() % 7)); // Sunday first
    }, error);
}

// The first confirmed leave of each holder-day of a period, by holder key (foldedKey) and date:
// per holder its days in date order, the texts of equal times shared.
class FirstLeaves {
public:
    bool load(QSqlDatabase& db, const QDate& from, const QDate& to, QString* error)
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!records::runQuery(query, {QStringLiteral("SELECT HolderNo, LeaveDate, FromTime, ToTime FROM LeaveData"
                                                      " WHERE Confirm = ? AND LeaveDate >= ? AND LeaveDate <= ?"
                                                      " ORDER BY HolderNo, LeaveDate, FromTime"),
                                       {1, from, to}},
                               error))
            return false;
        QSet<QString> times;
        const auto shared = [&times](const QString& text) { return *times.insert(text); };
        std::vector<Day>* days = nullptr;
        QString lastHolder;
        while (query.next()) {
            const QString holder = foldedKey(query.value(0).toString());
            if (!days || holder != lastHolder) {
                lastHolder = holder;
                days = &m_days[holder];
            }
            const qint64 day = query.value(1).toDate().toJulianDay();
            // The first row of a day is its leave (the rows come by date and FromTime).
            if (std::any_of(days->rbegin(), days->rend(), [day](const Day& d) { return d.julianDay == day; }))
                continue;
            days->push_back({day, {shared(query.value(2).toString()), shared(query.value(3).toString())}});
        }
        for (auto it = m_days.begin(); it != m_days.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [](const Day& a, const Day& b) { return a.julianDay < b.julianDay; });
        return true;
    }

    // The leave of a holder-day; nullptr when it has none.
    const FlexibleLeave* find(const QString& holderKey, const QDate& date) const
    {
        const auto holder = m_days.constFind(holderKey);
        if (holder == m_days.cend())
            return nullptr;
        const qint64 day = date.toJulianDay();
        const auto found = std::lower_bound(holder->cbegin(), holder->cend(), day,
                                            [](const Day& d, qint64 value) { return d.julianDay < value; });
        return found != holder->cend() && found->julianDay == day ? &found->leave : nullptr;
    }

private:
    struct Day {
        qint64 julianDay;
        FlexibleLeave leave;
    };
    QHash<QString, std::vector<Day>> m_days;
};

// The tables and conditions of the punches of a request, after FROM, with their values.
Statement punchSource(const FlexibleRequest& request)
{
    const FlexibleSelection& selection = request.selection;
    const QVariantList periodValues = {1, request.from, request.to};
    if (selection.kind == FlexibleSelection::Kind::All && selection.restriction.isEmpty())
        return {QStringLiteral("IOData") + kDoorJoin, periodValues};
    Statement statement{kHolderJoin + kDoorJoin, periodValues};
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
    return statement;
}

// The statements that read the punches of a request, in holder, date and time order one after
// the other. MariaDB's client library holds the whole result of a statement: when a request has
// more than kSlicePunches punches there (a year of a large site), they are read in slices of
// holder numbers bounded by holder numbers of HolderData, each of about that many punches (a
// punch's holder number falls in one slice whether it has a holder row or not). Each slice is a
// search of its own for the server, dearer per punch than one reading of them all, so smaller
// requests keep the one statement. SQLite hands rows over as it steps.
constexpr int kSlicePunches = 1000000; // about 50 MB in MariaDB's client library

std::optional<std::vector<Statement>> punchStatements(QSqlDatabase& db, const FlexibleRequest& request, int punches,
                                                      QString* error)
{
    const Statement whole = flexiblePunchStatement(request);
    if (SqlDialect::of(db).kind() != SqlDialect::MySQL || punches <= kSlicePunches)
        return std::vector<Statement>{whole};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!records::runQuery(query, {QStringLiteral("SELECT HolderNo FROM HolderData ORDER BY HolderNo"), {}}, error))
        return std::nullopt;
    QVariantList holders;
    while (query.next())
        holders << query.value(0);
    const int sliceCount = (punches + kSlicePunches - 1) / kSlicePunches;
    const qsizetype perSlice = std::max<qsizetype>(1, (holders.size() + sliceCount - 1) / sliceCount);
    QVariantList bounds;
    for (qsizetype row = perSlice; row < holders.size(); row += perSlice)
        bounds << holders.at(row);
    const Statement source = punchSource(request);
    std::vector<Statement> slices;
    for (qsizetype slice = 0; slice <= bounds.size(); ++slice) {
        Statement statement{kPunchColumns + source.sql, source.values};
        if (slice > 0) {
            statement.sql += QStringLiteral(" AND IOData.HolderNo >= ?");
            statement.values << bounds.at(slice - 1);
        }
        if (slice < bounds.size()) {
            statement.sql += QStringLiteral(" AND IOData.HolderNo < ?");
            statement.values << bounds.at(slice);
        }
        statement.sql += kPunchOrder;
        slices.push_back(statement);
    }
    return slices;
}

// The punches of a request with a holder number.
std::optional<int> countPunches(QSqlDatabase& db, const FlexibleRequest& request, QString* error)
{
    Statement count = punchSource(request);
    count.sql = kPunchCount + count.sql + QStringLiteral(" AND TRIM(IOData.HolderNo) <> ''");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!records::runQuery(query, count, error) || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

// Reads the punches of a request in holder order and pairs them one holder at a time: the
// holder-days of a holder go to takeHolder when its last punch is read, so no more than one
// holder's punches and days are held. Punches without a holder number count for nobody; a
// punch whose time is empty or forms no time is left out and counted in skippedTimes.
FlexibleOutcome pairHolderByHolder(QSqlDatabase& db, const FlexibleRequest& request,
                                   const std::function<void(std::vector<FlexibleDay>& days)>& takeHolder,
                                   const FlexibleProgress& progress, QString* error, int* skippedTimes)
{
    if (skippedTimes)
        *skippedTimes = 0;
    FirstLeaves leaves;
    if (!leaves.load(db, request.from, request.to, error))
        return FlexibleOutcome::Failed;
    // The punches are counted for the progress box, and on MariaDB to choose the statements.
    int total = 0;
    if (progress || SqlDialect::of(db).kind() == SqlDialect::MySQL) {
        const std::optional<int> counted = countPunches(db, request, error);
        if (!counted)
            return FlexibleOutcome::Failed;
        total = *counted;
    }

    struct Punch {
        QString holderNo;
        QDate date;
        ClockTime time;
        int order; // within the date
    };
    std::vector<Punch> punches; // of the holder in hand
    const auto pairHolder = [&] {
        // The database orders the times as texts, where "7:55:00" follows "17:05:00": each
        // holder-day is put in the order of its times.
        for (auto run = punches.begin(); run != punches.end();) {
            auto end = run + 1;
            while (end != punches.end() && end->date == run->date)
                ++end;
            std::stable_sort(run, end, [](const Punch& a, const Punch& b) { return a.order < b.order; });
            run = end;
        }
        FlexiblePairing pairing(request.stages, request.leastPeriod);
        // The leave of the holder-day in hand, looked up once per holder-day.
        const Punch* leaveOf = nullptr;
        const FlexibleLeave* leave = nullptr;
        for (const Punch& punch : punches) {
            if (!leaveOf || leaveOf->date != punch.date || leaveOf->holderNo != punch.holderNo) {
                leaveOf = &punch;
                leave = leaves.find(foldedKey(punch.holderNo), punch.date);
            }
            pairing.add(punch.holderNo, punch.date, punch.time, leave);
        }
        std::vector<FlexibleDay> days = pairing.takeDays();
        takeHolder(days);
        punches.clear();
    };

    const std::optional<std::vector<Statement>> statements = punchStatements(db, request, total, error);
    if (!statements)
        return FlexibleOutcome::Failed;
    QVariant lastDateValue;
    QDate lastDate;
    QString lastHolder;
    int done = 0;
    for (const Statement& statement : *statements) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!records::runQuery(query, statement, error))
            return FlexibleOutcome::Failed;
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
            if (!punches.empty() && !sameKey(punches.back().holderNo, lastHolder))
                pairHolder();
            if (progress && !progress(++done, total))
                return FlexibleOutcome::Cancelled;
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
    }
    if (!punches.empty())
        pairHolder();
    return FlexibleOutcome::Done;
}

} // namespace

records::Statement flexiblePunchStatement(const FlexibleRequest& request)
{
    Statement statement = punchSource(request);
    statement.sql = kPunchColumns + statement.sql + kPunchOrder;
    return statement;
}

FlexibleOutcome readFlexibleDays(QSqlDatabase& db, const FlexibleRequest& request, std::vector<FlexibleDay>& days,
                                 const FlexibleProgress& progress, QString* error, int* skippedTimes)
{
    days.clear();
    std::vector<FlexibleDay> read;
    const FlexibleOutcome outcome = pairHolderByHolder(db, request, [&read](std::vector<FlexibleDay>& holderDays) {
        std::move(holderDays.begin(), holderDays.end(), std::back_inserter(read));
    }, progress, error, skippedTimes);
    if (outcome == FlexibleOutcome::Done)
        days = std::move(read);
    return outcome;
}

FlexibleOutcome computeFlexibleDays(QSqlDatabase& db, const QString& sessionKey, const FlexibleRequest& request,
                                    const QStringList& weekdayNames, const FlexibleProgress& progress, QString* error,
                                    int* skippedTimes)
{
    std::vector<DayRow> rows;
    const FlexibleOutcome outcome = pairHolderByHolder(db, request, [&](std::vector<FlexibleDay>& holderDays) {
        for (const FlexibleDay& day : holderDays)
            rows.push_back(dayRow(day, request.stages));
    }, progress, error, skippedTimes);
    if (outcome != FlexibleOutcome::Done)
        return outcome;
    return writeDayRows(db, sessionKey, request.stages, rows, weekdayNames, error) ? FlexibleOutcome::Done
                                                                                   : FlexibleOutcome::WriteFailed;
}

FlexibleOutcome computeFlexibleSums(QSqlDatabase& db, const QString& sessionKey, const FlexibleRequest& request,
                                    const FlexibleProgress& progress, QString* error, int* skippedTimes)
{
    std::vector<FlexibleHolderTotal> totals;
    const FlexibleOutcome outcome = pairHolderByHolder(db, request, [&totals](std::vector<FlexibleDay>& holderDays) {
        for (FlexibleHolderTotal& total : holderTotals(holderDays))
            totals.push_back(std::move(total));
    }, progress, error, skippedTimes);
    if (outcome != FlexibleOutcome::Done)
        return outcome;
    return writeFlexibleSums(db, sessionKey, request.from, request.to, totals, error) ? FlexibleOutcome::Done
                                                                                      : FlexibleOutcome::WriteFailed;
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
    std::vector<DayRow> rows;
    rows.reserve(days.size());
    for (const FlexibleDay& day : days)
        rows.push_back(dayRow(day, stages));
    return writeDayRows(db, sessionKey, stages, rows, weekdayNames, error);
}

bool writeFlexibleSums(QSqlDatabase& db, const QString& sessionKey, const QDate& from, const QDate& to,
                       const std::vector<FlexibleHolderTotal>& totals, QString* error)
{
    return replaceSessionRows(db, kSumTable, {"HolderNo", "StartDate", "EndDate", "SumTotal", "SumHr", "SumMin"}, sessionKey,
                              totals.size(), [&](QSqlQuery& insert, size_t index) {
        const FlexibleHolderTotal& total = totals[index];
        insert.bindValue(0, total.holderNo);
        insert.bindValue(1, from);
        insert.bindValue(2, to);
        insert.bindValue(3, QString::number(total.minutes));
        insert.bindValue(4, QString::number(total.minutes / 60));
        insert.bindValue(5, QString::number(total.minutes % 60));
    }, error);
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
