/*
 * Builds the function that copies one punch to one target holder, and finds the card number the
 * copy carries. For a target row it checks the time text, looks for a punch at the same moment,
 * picks a card, inserts into IOData and then queues the holder-day, leaving at the first step that
 * fails or rules the holder out. No transaction is opened here, so an insert whose queueing fails
 * is undone only by the caller's rollback.
 */
#include "PunchCopy.h"

#include "qz/PunchPresence.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/records/RecordQueries.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qz::attendance {

// Two different results come back as nullopt, and failed tells them apart: true after a database
// error, false for a holder without a card number.
std::optional<double> firstCardOf(QSqlDatabase& db, const QString& holderNo, QString* error, bool* failed)
{
    *failed = false;
    QSqlQuery query(db);
    if (!records::runQuery(query,
                           {QStringLiteral("SELECT CardNo FROM CardData WHERE HolderNo = ? AND CardNo IS NOT NULL "
                                           "ORDER BY CardNo"),
                            {holderNo}},
                           error)) {
        *failed = true;
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return query.value(0).toDouble();
}

// The writer keeps db by reference but source by copy, so the database object must outlive the
// writer. The time is converted once, here, and not per target row.
pickers::RowWriter punchCopyWriter(QSqlDatabase& db, const PunchCopySource& source)
{
    // The copies store the time as "HH:MM:SS", whichever form the source punch has.
    return [&db, source, time = punchTimeText(source.time)](const QSqlRecord& row, QString* error) {
        if (time.isEmpty()) {
            if (error)
                *error = QStringLiteral("The punch's time \"%1\" is no time of day").arg(source.time);
            return pickers::RowResult::Failed;
        }
        const QString holderNo = records::trimmedValue(row, QStringLiteral("HolderNo"));
        QSqlQuery existing(db);
        if (!records::runQuery(existing,
                               {QStringLiteral("SELECT COUNT(*) FROM IOData WHERE HolderNo = ? AND IODate = ? AND ")
                                    + sameTimeCondition(QStringLiteral("IOTime")),
                                QVariantList{holderNo, source.date} + sameTimeValues(time)},
                               error))
            return pickers::RowResult::Failed;
        if (existing.next() && existing.value(0).toInt() > 0)
            return pickers::RowResult::Skipped;
        bool failed = false;
        const std::optional<double> card = firstCardOf(db, holderNo, error, &failed);
        // Tested before card, because a failed query leaves card empty too and would otherwise
        // pass as a Skipped holder.
        if (failed)
            return pickers::RowResult::Failed;
        if (!card)
            return pickers::RowResult::Skipped;
        QSqlQuery insert(db);
        if (!records::runQuery(insert,
                               {QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                               "IOStatus, ManualCard, Reason) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                                {holderNo, *card, source.date, time, source.deviceNo, source.doorNo,
                                 source.status, source.reason}},
                               error))
            return pickers::RowResult::Failed;
        if (!queueHolderDay(db, holderNo, source.date, error))
            return pickers::RowResult::Failed;
        return pickers::RowResult::Written;
    };
}

} // namespace qz::attendance
