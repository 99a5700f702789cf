/*
 * Carries out the decisions on shift proposals and the choice of attendance doors as database
 * writes. Toggle and reject each run in one transaction: they read the proposal afresh, check the
 * user's right to its holder, write the arrangement cell with its re-analysis entry where needed,
 * and change the proposal row last. The first step that fails ends the chain, and its false
 * becomes the result of the transaction.
 */
#include "ShiftChangeReview.h"

#include "qz/SqlDialect.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/pickers/HolderRights.h"
#include "qz/records/RecordQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::attendance {

namespace {

// Returns false in every case, so a caller can set the message and leave in one statement; error
// may be null.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

// The proposal is filled only once a row has been fetched, so after a false return it still holds
// what the caller put in.
bool ShiftChangeReview::find(qint64 dataNo, ShiftProposal* proposal, QString* error)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DataNo, HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift FROM ChangeShift "
                                 "WHERE DataNo = ?"));
    query.addBindValue(dataNo);
    if (!query.exec())
        return fail(error, query.lastError().text());
    if (!query.next())
        return fail(error, QStringLiteral("The proposal no longer exists"));
    proposal->dataNo = query.value(0).toLongLong();
    proposal->holderNo = query.value(1).toString().trimmed();
    proposal->day = query.value(2).toDate();
    proposal->arrangedShift = query.value(3).toString().trimmed();
    proposal->proposedShift = query.value(4).toString().trimmed();
    // A NULL reads as 0 and counts as not accepted; a value other than 0 counts as accepted.
    proposal->accepted = query.value(5).toInt() != 0;
    return true;
}

// The right is checked only after find has supplied the holder number. notYours is cleared first,
// so a proposal that is gone does not look like a refused one.
bool ShiftChangeReview::findYours(qint64 dataNo, ShiftProposal* proposal, QString* error, bool* notYours)
{
    if (notYours)
        *notYours = false;
    return find(dataNo, proposal, error) && pickers::mayActOn(m_db, proposal->holderNo, notYours, error);
}

bool ShiftChangeReview::writeCell(const ShiftProposal& p, const QString& shiftNo, QString* error)
{
    // An invalid date has day number 0 and would lead to a column Day0, so it is refused before a
    // statement is built.
    if (!p.day.isValid())
        return fail(error, QStringLiteral("The proposal has no valid day"));
    // The column name is built from the day number of a valid date (1..31), never from input.
    const QString column = QStringLiteral("Day%1").arg(p.day.day());
    // Both statements bind these values in this order. A proposal for 5 March writes column Day5
    // of the row with MonthNo 3.
    const QVariantList key{p.holderNo, p.day.year(), p.day.month()};
    // The holder's month row is made when it is missing (one row, should another workstation
    // make it at the same moment), then the day is written into it.
    const QStringList keyColumns{QStringLiteral("HolderNo"), QStringLiteral("YearNo"), QStringLiteral("MonthNo")};
    const records::Statement monthRow{
        SqlDialect::of(m_db).insertOrIgnore(QStringLiteral("ArrangeData"), keyColumns, keyColumns), key};
    const records::Statement write{
        QStringLiteral("UPDATE ArrangeData SET %1 = ? WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?").arg(column),
        QVariantList{shiftNo} + key};
    // The row must exist before the update, which would otherwise match nothing and still count as
    // executed. The holder-day is queued only after its cell was written.
    return records::execStatement(m_db, monthRow, error) && records::execStatement(m_db, write, error)
        && queueShiftChange(m_db, p.holderNo, p.day, error);
}

bool ShiftChangeReview::toggle(qint64 dataNo, QString* error, bool* notYours)
{
    return records::inTransaction(m_db, [&] {
        ShiftProposal p;
        if (!findYours(dataNo, &p, error, notYours))
            return false;
        // The direction comes from the state read inside this transaction, not from the caller, so
        // a second toggle puts the arranged shift back.
        const bool accept = !p.accepted;
        return writeCell(p, accept ? p.proposedShift : p.arrangedShift, error)
            && records::execStatement(m_db, {QStringLiteral("UPDATE ChangeShift SET ChangeShift = ? WHERE DataNo = ?"),
                                             {accept ? 1 : 0, dataNo}},
                                      error);
    });
}

bool ShiftChangeReview::reject(qint64 dataNo, QString* error, bool* notYours)
{
    return records::inTransaction(m_db, [&] {
        ShiftProposal p;
        if (!findYours(dataNo, &p, error, notYours))
            return false;
        // A proposal not accepted has not changed the cell through toggle, so it is only deleted
        // and queues no re-analysis.
        if (p.accepted && !writeCell(p, p.arrangedShift, error))
            return false;
        return records::execStatement(m_db, {QStringLiteral("DELETE FROM ChangeShift WHERE DataNo = ?"), {dataNo}},
                                      error);
    });
}

bool setAttendanceDoor(QSqlDatabase& db, int doorNo, bool selected, QString* error)
{
    return records::execStatement(
        db, {QStringLiteral("UPDATE DoorUnit SET AttendanceSelect = ? WHERE DoorNo = ?"), {selected ? 1 : 0, doorNo}},
        error);
}

bool setAllAttendanceDoors(QSqlDatabase& db, bool selected, QString* error)
{
    // Only the doors that read the other value change; other values stay.
    return records::inTransaction(db, [&] {
        // Selecting binds 1 and then 0, so rows at 0 become 1; clearing binds them the other way
        // round. A NULL equals neither and stays.
        return records::execStatement(db, {QStringLiteral("UPDATE DoorUnit SET AttendanceSelect = ? WHERE "
                                                          "AttendanceSelect = ?"),
                                           {selected ? 1 : 0, selected ? 0 : 1}},
                                      error);
    });
}

} // namespace qz::attendance
