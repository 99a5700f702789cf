/*
 * Looks up holders, checks leave balances, and saves, deletes and repairs rows of the leave and
 * overtime tables, picking table and date column by record kind so that both share one path.
 * saveLeave and saveOverTime each build a column list and a value list in the same order and hand
 * them to saveRow, which checks rights, writes the row and queues the affected holder-days inside
 * one transaction. deleteRecords works through a batch in the same way. checkLeaveBalance only
 * reads and is not called while saving, so a caller that wants the balance enforced has to ask it
 * first.
 */
#include "qz/leave/LeaveRecords.h"

#include "qz/KeyText.h"
#include "qz/WriteTransaction.h"
#include "qz/attendance/AttendRules.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/pickers/HolderRights.h"
#include "qz/records/RecordQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::leave {

namespace {

// Runs a prepared statement with its values; on failure the database's message lands in error.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error)
{
    // The error text is written on failure only, so after a success the caller's string still
    // holds whatever it held before. A null error pointer is accepted, and the message is then
    // dropped.
    if (!query.prepare(sql)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    // Values are bound by position, so their order has to follow the question marks in the SQL.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

// Builds the placeholders of a statement: 3 gives "?, ?, ?" and 0 gives an empty text. The count
// has to equal the number of values bound afterwards.
QString inList(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A text value that is stored as an empty text, never as NULL, when nothing was given.
QString textOrEmpty(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Trimming a null text gives a null text again, which Qt would bind as SQL NULL; the literal
    // is empty but not null.
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

// Replaces an exact 0 with 1 before a unit or ratio is stored; other values, such as 0.5, pass
// unchanged.
double oneForZero(double value)
{
    return value == 0 ? 1.0 : value;
}

// Table and column names cannot be bound as values, so they are spliced into the SQL text from
// these fixed literals.
struct TableNames {
    QString table;
    QString dateColumn;
};

TableNames namesOf(RecordKind kind)
{
    return kind == RecordKind::Leave ? TableNames{QStringLiteral("LeaveData"), QStringLiteral("LeaveDate")}
                                     : TableNames{QStringLiteral("OverTimeData"), QStringLiteral("OverTimeDate")};
}

// The stored holder-day and confirmation of a row, read inside the write.
struct StoredRow {
    bool exists = false;
    QString holderNo;
    QDate date;
    QString attendNo;
    bool confirmed = false;
};

// Has three outcomes the callers must keep apart: nullopt when the query failed, a row with exists
// false when no record has this number, and a filled row otherwise. Holder number and type are
// trimmed here, so later comparisons need not do it.
std::optional<StoredRow> readRow(QSqlDatabase& db, RecordKind kind, qint64 dataNo, QString* error)
{
    const TableNames names = namesOf(kind);
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("SELECT HolderNo, %1, AttendNo, Confirm FROM %2 WHERE DataNo = ?")
                        .arg(names.dateColumn, names.table),
             {dataNo}, error))
        return std::nullopt;
    StoredRow row;
    if (query.next()) {
        row.exists = true;
        row.holderNo = query.value(0).toString().trimmed();
        row.date = query.value(1).toDate();
        row.attendNo = query.value(2).toString().trimmed();
        row.confirmed = query.value(3).toInt() != 0;
    }
    return row;
}

// The columns of a record that hold together: the minutes (and for overtime the patch minutes)
// are computed from the day's shift, the type, the times, unit and ratio, so an edit of any of
// them is written with all of them, or refused when another user changed one meanwhile.
QStringList computedColumns(RecordKind kind)
{
    QStringList columns{namesOf(kind).dateColumn,    QStringLiteral("AttendNo"), QStringLiteral("FromTime"),
                        QStringLiteral("ToTime"),    QStringLiteral("Unit"),     QStringLiteral("CountRatio"),
                        QStringLiteral("TotalTime")};
    if (kind == RecordKind::OverTime)
        columns << QStringLiteral("BecomePatch") << QStringLiteral("PatchRatio") << QStringLiteral("PatchTime");
    return columns;
}

// Inserts or updates one row of the kind's table with the given columns, then queues the days.
WriteResult saveRow(QSqlDatabase& db, RecordKind kind, const QStringList& columns, const QVariantList& values,
                    const QString& holderNo, const QDate& date, std::optional<qint64> editedDataNo,
                    const QSqlRecord& read)
{
    WriteResult result;
    const TableNames names = namesOf(kind);
    // Rights check, write and queueing share this transaction, so a record is not stored without
    // its day being queued. Each early return leaves before commit(), and the outcome keeps its
    // initial value unless the branch sets another.
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    QSqlQuery query(db);
    // The holders whose records the save writes: the record's and, for an edit, the one it had.
    QStringList holders{holderNo};
    std::optional<StoredRow> before;
    if (editedDataNo) {
        // The row is read again here because the rights and the confirmation have to be judged on
        // what is stored now, not on what the caller read earlier.
        before = readRow(db, kind, *editedDataNo, &result.error);
        if (!before)
            return result;
        if (!before->exists) {
            result.outcome = WriteOutcome::Gone;
            return result;
        }
        // Moving a record from one holder to another needs rights over both, so the former holder
        // is checked along with the new one.
        holders << before->holderNo;
    }
    const std::optional<QStringList> notYours = pickers::holdersNotYours(db, holders, &result.error);
    if (!notYours)
        return result;
    if (!notYours->isEmpty()) {
        result.outcome = WriteOutcome::NotYours;
        result.notYours = *notYours;
        return result;
    }
    if (before) {
        // Tested after the rights, so a user without rights over the holder gets NotYours even
        // when the record is confirmed as well.
        if (before->confirmed) {
            result.outcome = WriteOutcome::Confirmed;
            return result;
        }
        // Reports the former holder-day, which the caller may no longer know after a move. For a
        // new record these two fields are not set.
        result.holderNo = before->holderNo;
        result.date = before->date;
        std::vector<std::pair<QString, QVariant>> edited;
        // Columns and values are paired by index, so both lists must have the same length and
        // order.
        for (int i = 0; i < columns.size(); ++i)
            edited.emplace_back(columns.at(i), values.at(i));
        std::vector<records::ChangedColumn> changes = records::changedColumns(read, edited, {computedColumns(kind)});
        // A record the clerk has saved is the clerk's: the next analysis of its day keeps it.
        changes.push_back({QStringLiteral("AutoMark"), QVariant(), 0, false});
        // Confirm = 0 is part of the key, so the update addresses the row only while it is still
        // unconfirmed.
        const std::vector<std::pair<QString, QVariant>> key{{QStringLiteral("DataNo"), *editedDataNo},
                                                            {QStringLiteral("Confirm"), 0}};
        switch (records::updateReadRow(db, names.table, key, changes, &result.error)) {
        case records::RowUpdate::Failed:
            return result;
        case records::RowUpdate::Gone:
            result.outcome = WriteOutcome::Gone;
            return result;
        case records::RowUpdate::Changed:
            result.outcome = WriteOutcome::Changed;
            return result;
        case records::RowUpdate::Saved:
            break;
        }
        result.dataNo = *editedDataNo;
        // A record moved to another holder-day leaves its former day to analyse again as well.
        if (!qz::attendance::queueHolderDay(db, before->holderNo, before->date, &result.error))
            return result;
    } else {
        // Both record kinds pass 12 columns, nine common ones and three of their own, so the
        // statement gets 12 placeholders.
        if (!run(query, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(names.table, columns.join(QStringLiteral(", ")), inList(int(columns.size()))),
                 values, &result.error))
            return result;
        result.dataNo = query.lastInsertId().toLongLong();
    }
    // The commit is attempted only once the new holder-day is queued. An error text that is still
    // empty here means the commit itself failed, so the transaction supplies the message.
    if (!qz::attendance::queueHolderDay(db, holderNo, date, &result.error) || !transaction.commit()) {
        if (result.error.isEmpty())
            result.error = transaction.error();
        return result;
    }
    result.outcome = WriteOutcome::Written;
    return result;
}

} // namespace

// Tells which balance a leave type draws on. Blanks and letter case are ignored, so " sh " counts
// as SH; a type other than SH and BX draws on none.
BalanceKind balanceKindOf(const QString& attendNo)
{
    const QString code = attendNo.trimmed().toUpper();
    if (code == QStringLiteral("SH"))
        return BalanceKind::Special;
    if (code == QStringLiteral("BX"))
        return BalanceKind::Patch;
    return BalanceKind::None;
}

// Every type other than SH gets the patch text, including types without a balance, so the result
// means something only after a failed check.
const char* balanceShortKey(const QString& attendNo)
{
    return balanceKindOf(attendNo) == BalanceKind::Special ? "Special Holiday Is Not Enough!!" : "PatchHolidayNotEnough";
}

// Finds a holder by typed number together with the attendance rule, if there is one. A blank
// number or an unknown one returns an untouched result rather than nullopt, which is kept for a
// failed query. An empty restriction list limits nothing. For a holder outside the list, number
// and name are still filled in, but found is false.
std::optional<HolderLookup> lookupHolder(QSqlDatabase& db, const QString& typedNo, const QStringList& restriction,
                                         QString* error)
{
    HolderLookup result;
    const QString number = typedNo.trimmed();
    if (number.isEmpty())
        return result;
    const QString sql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName, AttendRule.HolderNo, "
                                       "AttendRule.BecomePatch, AttendRule.PatchRatio, HolderData.DepartmentNo FROM "
                                       "HolderData LEFT JOIN AttendRule ON %1 WHERE %2")
                            .arg(qz::attendance::sameHolderNo(QStringLiteral("AttendRule.HolderNo"),
                                                              QStringLiteral("HolderData.HolderNo")),
                                 qz::attendance::sameHolderNo(QStringLiteral("HolderData.HolderNo"), QStringLiteral("?")));
    QSqlQuery query(db);
    if (!run(query, sql, {number}, error))
        return std::nullopt;
    if (!query.next())
        return result;
    result.holderNo = query.value(0).toString().trimmed();
    result.holderName = query.value(1).toString().trimmed();
    // A holder outside the departments is on file, but not the user's to act on.
    result.notYours = !restriction.isEmpty() && !containsKey(restriction, query.value(5).toString());
    result.found = !result.notYours;
    // The LEFT JOIN yields the holder even without a rule; the rule's own HolderNo is then NULL,
    // which is how a missing rule is told from one with zero values.
    result.hasRule = !query.value(2).isNull();
    if (result.hasRule) {
        result.becomePatch = query.value(3).toInt() != 0;
        result.patchRatio = query.value(4).toDouble();
    }
    return result;
}

// Compares the stored balance with this request plus the holder's other unconfirmed leave of the
// same type. With a balance of 480 and 240 minutes pending, a request for 240 needs 480 and
// passes, while 241 needs 481 and fails. Types without a balance return before any query.
std::optional<BalanceCheck> checkLeaveBalance(QSqlDatabase& db, const QString& holderNo, const QString& attendNo,
                                              int minutes, std::optional<qint64> editedDataNo, QString* error)
{
    BalanceCheck result;
    const BalanceKind kind = balanceKindOf(attendNo);
    if (kind == BalanceKind::None)
        return result;
    const QString code = kind == BalanceKind::Special ? QStringLiteral("SH") : QStringLiteral("BX");
    const QString column = kind == BalanceKind::Special ? QStringLiteral("SpecialHoliday") : QStringLiteral("BatchHoliday");

    const QString holderKey = qz::attendance::holderKeyIs(db, QStringLiteral("HolderNo"));
    const QVariantList holderValues = qz::attendance::holderKeyValues(holderNo);
    QSqlQuery pending(db);
    // An edited record is left out of the sum, since its old minutes would otherwise be counted on
    // top of its new ones. A new record has no number yet, so -1 stands in.
    if (!run(pending,
             QStringLiteral("SELECT SUM(TotalTime) FROM LeaveData WHERE %1 AND Confirm = 0 AND AttendNo = ? "
                            "AND DataNo <> ?")
                 .arg(holderKey),
             holderValues + QVariantList{code, editedDataNo.value_or(-1)}, error))
        return std::nullopt;
    // SUM over no rows gives NULL, which converts to 0, so no pending leave needs no special case.
    const qint64 others = pending.next() ? pending.value(0).toLongLong() : 0;

    QSqlQuery rule(db);
    if (!run(rule, QStringLiteral("SELECT %1 FROM AttendRule WHERE %2").arg(column, holderKey), holderValues, error))
        return std::nullopt;
    result.balance = rule.next() ? rule.value(0).toLongLong() : 0;
    result.needed = others + minutes;
    // A balance below 1 fails even when nothing is needed.
    result.passed = result.balance >= 1 && result.needed <= result.balance;
    return result;
}

namespace {

// The columns both record kinds store, with the day's column of the kind, and their values.
QStringList entryColumns(const QString& dateColumn)
{
    return {QStringLiteral("HolderNo"), dateColumn, QStringLiteral("AttendNo"), QStringLiteral("FromTime"),
            QStringLiteral("ToTime"), QStringLiteral("Unit"), QStringLiteral("CountRatio"), QStringLiteral("TotalTime"),
            QStringLiteral("Reason")};
}

// The order must match entryColumns entry by entry, because saveRow pairs the two lists by index.
QVariantList entryValues(const EntryRecord& record)
{
    return {record.holderNo.trimmed(),
            record.date,
            record.attendNo.trimmed(),
            record.fromTime,
            record.toTime,
            oneForZero(double(qint64(record.unit))),
            oneForZero(record.countRatio),
            record.totalTime,
            record.reason};
}

} // namespace

WriteResult saveLeave(QSqlDatabase& db, const LeaveRecord& record, std::optional<qint64> editedDataNo,
                      const QSqlRecord& read)
{
    const QStringList columns = entryColumns(QStringLiteral("LeaveDate"))
                                << QStringLiteral("CreatIOData") << QStringLiteral("DeviceNo") << QStringLiteral("DoorNo");
    // Without a punch to create, device and door are stored as "0" whatever the record holds; with
    // one, a missing number becomes an empty text.
    const QVariantList values = entryValues(record)
                                << (record.createPunch ? 1 : 0)
                                << (record.createPunch ? textOrEmpty(record.deviceNo) : QStringLiteral("0"))
                                << (record.createPunch ? textOrEmpty(record.doorNo) : QStringLiteral("0"));
    return saveRow(db, RecordKind::Leave, columns, values, record.holderNo.trimmed(), record.date, editedDataNo, read);
}

WriteResult saveOverTime(QSqlDatabase& db, const OverTimeRecord& record, std::optional<qint64> editedDataNo,
                         const QSqlRecord& read)
{
    const QStringList columns = entryColumns(QStringLiteral("OverTimeDate"))
                                << QStringLiteral("BecomePatch") << QStringLiteral("PatchRatio") << QStringLiteral("PatchTime");
    // When the overtime does not become patch time, its minutes are stored as 0 while the ratio is
    // kept as given.
    const QVariantList values = entryValues(record) << (record.becomePatch ? 1 : 0) << record.patchRatio
                                                    << (record.becomePatch ? record.patchTime : 0.0);
    return saveRow(db, RecordKind::OverTime, columns, values, record.holderNo.trimmed(), record.date, editedDataNo,
                   read);
}

// Deletes what it may and reports the rest: confirmed rows are counted, rows of holders the user
// has no rights over are named by holder, and numbers that no longer exist are passed over
// silently. A database error ends the whole batch before the commit, with ok not set.
DeleteResult deleteRecords(QSqlDatabase& db, RecordKind kind, const std::vector<qint64>& dataNos)
{
    DeleteResult result;
    const TableNames names = namesOf(kind);
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    std::vector<std::pair<qint64, StoredRow>> rows;
    QStringList holders;
    // All rows are read before the first delete, so the rights of their holders can be asked for
    // in one call.
    for (const qint64 dataNo : dataNos) {
        const std::optional<StoredRow> row = readRow(db, kind, dataNo, &result.error);
        if (!row)
            return result;
        if (!row->exists)
            continue;
        if (row->confirmed) {
            ++result.confirmedKept;
            continue;
        }
        rows.emplace_back(dataNo, *row);
        holders << row->holderNo;
    }
    const std::optional<QStringList> notYours = pickers::holdersNotYours(db, holders, &result.error);
    if (!notYours)
        return result;
    result.notYours = *notYours;
    const KeySet refused(result.notYours);
    for (const auto& [dataNo, row] : rows) {
        if (refused.contains(row.holderNo))
            continue;
        QSqlQuery query(db);
        // Confirm is tested again in the statement, so a confirmed row is not removed whatever the
        // earlier read said.
        if (!run(query, QStringLiteral("DELETE FROM %1 WHERE DataNo = ? AND Confirm = 0").arg(names.table), {dataNo},
                 &result.error))
            return result;
        // Deleting AH leave also empties the day's cell in ArrangeData, but only if it still holds
        // '**'; another entry there stays. For 7 March 2024 this is column Day7 in the row with
        // YearNo 2024 and MonthNo 3. The first arg() fills both places of %1.
        if (kind == RecordKind::Leave && row.attendNo.compare(QStringLiteral("AH"), Qt::CaseInsensitive) == 0
            && row.date.isValid()) {
            // The day column comes from a valid date (1..31), never from input.
            QSqlQuery arrange(db);
            if (!run(arrange, QStringLiteral("UPDATE ArrangeData SET Day%1 = '' WHERE %2 AND YearNo = ? "
                                             "AND MonthNo = ? AND Day%1 = '**'")
                                  .arg(row.date.day())
                                  .arg(qz::attendance::holderKeyIs(db, QStringLiteral("HolderNo"))),
                     qz::attendance::holderKeyValues(row.holderNo) + QVariantList{row.date.year(), row.date.month()},
                     &result.error))
                return result;
        }
        if (!qz::attendance::queueHolderDay(db, row.holderNo, row.date, &result.error))
            return result;
        result.deleted.push_back({dataNo, row.holderNo, row.date});
    }
    if (!transaction.commit()) {
        result.error = transaction.error();
        // The list was filled while the deletes ran; without the commit they do not count, so it
        // is emptied.
        result.deleted.clear();
        return result;
    }
    result.ok = true;
    return result;
}

// Removes rules and records whose holder is gone, then adds the rules that are missing, and
// returns what addMissingRules reported. The delete has no Confirm condition, so confirmed records
// of gone holders go too. All three steps share one transaction, and a failure in any of them
// returns nullopt.
std::optional<QStringList> repairRulesAndRecords(QSqlDatabase& db, RecordKind kind, QString* error)
{
    const TableNames names = namesOf(kind);
    std::optional<QStringList> added;
    const bool ok = inWriteTransaction(db, [&] {
        QSqlQuery query(db);
        if (!qz::attendance::removeRulesOfGoneHolders(db, error)
            || !run(query,
                    QStringLiteral("DELETE FROM %1 WHERE ").arg(names.table)
                        + qz::attendance::holderGone(db, names.table + QStringLiteral(".HolderNo")),
                    {}, error))
            return false;
        added = qz::attendance::addMissingRules(db, error);
        return added.has_value();
    });
    if (!ok)
        return std::nullopt;
    return added;
}

} // namespace qz::leave
