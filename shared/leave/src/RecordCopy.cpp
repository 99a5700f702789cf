/*
 * Copies one stored leave or overtime record to other holders or to other days of its own holder.
 * readCopySource loads the record as a column list with a matching value list, and both copying
 * routes build their INSERT from that pair. copyWriter returns a function that handles one holder
 * row at a time, while patchOverRange walks a range of days in a transaction of its own. Both pass
 * over a holder-day that already has a record with the same start time, and both queue each day
 * they add.
 */
#include "qz/leave/RecordCopy.h"

#include "qz/WriteTransaction.h"
#include "qz/attendance/AttendRules.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/pickers/HolderRights.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace qz::leave {

namespace {

// The copied list leaves out holder and date, which each copy sets anew. Its order also fixes the
// order of the values, so readers and writers have to use the same list.
struct KindNames {
    QString table;
    QString dateColumn;
    QStringList copied;
};

KindNames namesOf(RecordKind kind)
{
    if (kind == RecordKind::Leave)
        return {QStringLiteral("LeaveData"), QStringLiteral("LeaveDate"),
                {QStringLiteral("AttendNo"), QStringLiteral("FromTime"), QStringLiteral("ToTime"), QStringLiteral("Unit"),
                 QStringLiteral("TotalTime"), QStringLiteral("Reason"), QStringLiteral("CountRatio"),
                 QStringLiteral("CreatIOData"), QStringLiteral("DeviceNo"), QStringLiteral("DoorNo")}};
    return {QStringLiteral("OverTimeData"), QStringLiteral("OverTimeDate"),
            {QStringLiteral("AttendNo"), QStringLiteral("FromTime"), QStringLiteral("ToTime"), QStringLiteral("Unit"),
             QStringLiteral("TotalTime"), QStringLiteral("Reason"), QStringLiteral("CountRatio"),
             QStringLiteral("PatchRatio"), QStringLiteral("BecomePatch"), QStringLiteral("PatchTime")}};
}

} // namespace

// Returns nullopt only when the query fails; a record that no longer exists comes back with found
// false.
std::optional<SourceRead> readCopySource(QSqlDatabase& db, RecordKind kind, qint64 dataNo, QString* error)
{
    const KindNames names = namesOf(kind);
    QSqlQuery query(db);
    if (!records::runQuery(query,
                           {QStringLiteral("SELECT HolderNo, %1, %2 FROM %3 WHERE DataNo = ?")
                                .arg(names.dateColumn, names.copied.join(QStringLiteral(", ")), names.table),
                            {dataNo}},
                           error))
        return std::nullopt;
    SourceRead result;
    if (!query.next())
        return result;
    result.found = true;
    result.source.kind = kind;
    result.source.holderNo = query.value(0).toString().trimmed();
    result.source.date = query.value(1).toDate();
    result.source.columns = names.copied;
    // Holder and date take positions 0 and 1 of the SELECT, so the copied columns start at 2.
    for (int i = 0; i < names.copied.size(); ++i)
        result.source.values << query.value(2 + i);
    result.source.fromTime = query.value(QStringLiteral("FromTime")).toString();
    return result;
}

// The returned function keeps a reference to db, so the connection has to outlive it; source and
// names are held as copies. It opens no transaction, which leaves that to whoever runs it.
pickers::RowWriter copyWriter(QSqlDatabase& db, const CopySource& source, CopyWritten written)
{
    const KindNames names = namesOf(source.kind);
    return [&db, source, names, written = std::move(written)](const QSqlRecord& row, QString* error) {
        // The copy keeps the holder's number as stored, blanks included.
        const QString storedNo = row.value(QStringLiteral("HolderNo")).toString();
        const QString holderNo = storedNo.trimmed();
        QSqlQuery existing(db);
        // Start time is part of the match, so a record at another time on the same day does not
        // block the copy. A holder listed twice is written once, because the second pass finds the
        // first row and is skipped.
        if (!records::runQuery(existing,
                               {QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND %3 = ? AND FromTime = ?")
                                    .arg(names.table, attendance::holderKeyIs(db, QStringLiteral("HolderNo")), names.dateColumn),
                                attendance::holderKeyValues(holderNo) + QVariantList{source.date, source.fromTime}},
                               error))
            return pickers::RowResult::Failed;
        if (existing.next() && existing.value(0).toInt() > 0)
            return pickers::RowResult::Skipped;
        QSqlQuery insert(db);
        // Holder and date come first, as in the column list of the INSERT, and the placeholders
        // are counted from the finished list.
        QVariantList values{storedNo, source.date};
        values += source.values;
        if (!records::runQuery(insert,
                               {QStringLiteral("INSERT INTO %1 (HolderNo, %2, %3) VALUES (%4)")
                                    .arg(names.table, names.dateColumn, source.columns.join(QStringLiteral(", ")),
                                         records::placeholders(int(values.size()))),
                                values},
                               error))
            return pickers::RowResult::Failed;
        if (!qz::attendance::queueHolderDay(db, holderNo, source.date, error))
            return pickers::RowResult::Failed;
        if (written)
            written(holderNo, source.date);
        return pickers::RowResult::Written;
    };
}

// Adds the source record to each day from range.from to range.to, both included, so equal dates
// mean one day. Days already filled or blank in ArrangeData are passed over without an error, and
// Done with 0 added is a possible result.
PatchResult patchOverRange(QSqlDatabase& db, const CopySource& source, const PatchRange& range, CopyWritten written)
{
    PatchResult result;
    if (!range.from.isValid() || !range.to.isValid() || range.from > range.to) {
        result.outcome = PatchOutcome::BadRange;
        return result;
    }
    const KindNames names = namesOf(source.kind);
    QVariantList values = source.values;
    if (source.kind == RecordKind::OverTime) {
        // An overtime source has to carry both columns, as one from readCopySource does, since the
        // indexes are used unchecked. The range's choice replaces the source's own, and without
        // patch time the copied minutes become 0.
        const qsizetype become = source.columns.indexOf(QStringLiteral("BecomePatch"));
        const qsizetype patchTime = source.columns.indexOf(QStringLiteral("PatchTime"));
        values[become] = range.becomePatch ? 1 : 0;
        if (!range.becomePatch)
            values[patchTime] = 0;
    }
    std::vector<QDate> addedDays;
    bool notYours = false;
    const bool ok = inWriteTransaction(db, [&] {
        if (!pickers::mayActOn(db, source.holderNo, &notYours, &result.error))
            return false;
        // The added rows keep the holder's number as stored, blanks included.
        const std::optional<QString> storedNo = attendance::storedHolderNo(db, source.holderNo, &result.error);
        if (!storedNo)
            return false;
        const QString holderIs = attendance::holderKeyIs(db, QStringLiteral("HolderNo"));
        const QVariantList holderValues = attendance::holderKeyValues(source.holderNo);
        QSqlQuery arrange(db);
        // Year * 12 + month numbers the months without gaps, so a range across New Year needs no
        // special case: December 2023 is 24288 and January 2024 is 24289. The same number is the
        // key of the hash below.
        if (!records::runQuery(arrange,
                               {QStringLiteral("SELECT * FROM ArrangeData WHERE %1 AND YearNo * 12 + MonthNo BETWEEN ? AND ?")
                                    .arg(holderIs),
                                holderValues
                                    + QVariantList{range.from.year() * 12 + range.from.month(),
                                                   range.to.year() * 12 + range.to.month()}},
                               &result.error))
            return false;
        QHash<int, QSqlRecord> months;
        while (arrange.next())
            months.insert(arrange.value(QStringLiteral("YearNo")).toInt() * 12 + arrange.value(QStringLiteral("MonthNo")).toInt(),
                          arrange.record());
        QSqlQuery existing(db);
        QSqlQuery insert(db);
        const QString existingSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND %3 = ? AND FromTime = ?")
                                        .arg(names.table, holderIs, names.dateColumn);
        // The two extra placeholders are for holder and day, which go in front of the copied
        // values.
        const QString insertSql = QStringLiteral("INSERT INTO %1 (HolderNo, %2, %3) VALUES (%4)")
                                      .arg(names.table, names.dateColumn, source.columns.join(QStringLiteral(", ")),
                                           records::placeholders(int(values.size()) + 2));
        qz::attendance::ReAnalysisQueueWriter queue(db);
        for (QDate day = range.from; day <= range.to; day = day.addDays(1)) {
            const auto month = months.constFind(day.year() * 12 + day.month());
            // A day is skipped only when its month has a row and the day's cell in it is blank. If
            // the month has no row at all, its days are still filled.
            if (month != months.constEnd()
                && records::trimmedValue(*month, QStringLiteral("Day%1").arg(day.day())).isEmpty())
                continue;
            if (!records::runQuery(existing, {existingSql, holderValues + QVariantList{day, source.fromTime}},
                                   &result.error))
                return false;
            if (existing.next() && existing.value(0).toInt() > 0)
                continue;
            QVariantList row{*storedNo, day};
            row += values;
            if (!records::runQuery(insert, {insertSql, row}, &result.error)
                || !queue.queue(source.holderNo, day, &result.error))
                return false;
            // Days are only collected here, because a later failure in the loop would undo them.
            addedDays.push_back(day);
        }
        return true;
    });
    // A refusal also makes the transaction function return false, so it has to be told apart
    // before the general failure is handled.
    if (notYours) {
        result.outcome = PatchOutcome::NotYours;
        return result;
    }
    if (!ok) {
        // Covers a failure that left no text of its own, so the caller has something to show.
        if (result.error.isEmpty())
            result.error = QStringLiteral("the transaction could not be completed");
        return result;
    }
    result.outcome = PatchOutcome::Done;
    result.added = int(addedDays.size());
    // The callback runs after the transaction has succeeded, so it hears only of days that are
    // really stored.
    if (written)
        for (const QDate& day : addedDays)
            written(source.holderNo, day);
    return result;
}

} // namespace qz::leave
