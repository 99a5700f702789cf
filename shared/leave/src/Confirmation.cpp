#include "qz/leave/Confirmation.h"

#include "qz/PunchPresence.h"
#include "qz/WriteTransaction.h"
#include "qz/leave/ClockText.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/leave/LeaveRecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace qz::leave {

namespace {

constexpr int kStartWork = 11;

class Step {
public:
    explicit Step(QSqlDatabase& db, ConfirmResult& result) : m_query(db), m_result(result) {}
    bool operator()(const QString& sql, const QVariantList& values)
    {
        if (!m_query.prepare(sql)) {
            m_result.error = m_query.lastError().text();
            return false;
        }
        for (const QVariant& value : values)
            m_query.addBindValue(value);
        if (!m_query.exec()) {
            m_result.error = m_query.lastError().text();
            return false;
        }
        return true;
    }
    QSqlQuery& query() { return m_query; }

private:
    QSqlQuery m_query;
    ConfirmResult& m_result;
};

// Commits and marks the result changed; on failure the transaction is rolled back.
ConfirmResult& finish(WriteTransaction& transaction, ConfirmResult& result)
{
    if (!transaction.commit()) {
        result.outcome = ConfirmOutcome::Failed;
        if (result.error.isEmpty())
            result.error = transaction.error();
        result.balanceChange = 0;
        result.punch = PunchEffect::None;
        return result;
    }
    result.outcome = ConfirmOutcome::Changed;
    return result;
}

// The punch time of a leave that creates a punch: its From for FP, its To for WP.
std::optional<QString> leavePunchTime(const QString& attendNo, const QString& fromTime, const QString& toTime)
{
    std::optional<int> minutes;
    if (attendNo.compare(QStringLiteral("FP"), Qt::CaseInsensitive) == 0)
        minutes = parseClock(fromTime);
    else if (attendNo.compare(QStringLiteral("WP"), Qt::CaseInsensitive) == 0)
        minutes = parseClock(toTime);
    if (!minutes)
        return std::nullopt;
    return clockText(*minutes) + QStringLiteral(":00");
}

// The guarded change of the record's Confirm is the first write of a confirmation: of two
// stations changing one record at once, the second changes no row (on MariaDB it waits for the
// first one's commit) and then writes nothing else.
bool passGate(Step& step, const QString& table, qint64 dataNo, bool confirm, ConfirmResult& result)
{
    if (!step(QStringLiteral("UPDATE %1 SET Confirm = ? WHERE DataNo = ? AND Confirm = ?").arg(table),
              {confirm ? 1 : 0, dataNo, confirm ? 0 : 1}))
        return false;
    if (step.query().numRowsAffected() != 1) {
        result.outcome = ConfirmOutcome::Unchanged;
        return false;
    }
    return true;
}

struct LeavePunchRow {
    QString holderNo;
    QDate date;
    QString time;
    QVariant punchDataNo;
};

// Writes the leave's punch on confirming, unless the holder already has a punch at that time of
// the day, by hand or from a device. The punch it wrote, or 0 when it wrote none, is kept on the
// leave row, so taking the confirmation back removes that punch and no other.
bool addLeavePunch(Step& step, qint64 dataNo, const LeavePunchRow& leave, int deviceNo, int doorNo,
                   ConfirmResult& result)
{
    qint64 written = 0;
    if (!step(QStringLiteral("SELECT DataNo FROM IOData WHERE HolderNo = ? AND IODate >= ? AND IODate <= ? AND ")
                  + sameTimeCondition(QStringLiteral("IOTime")),
              QVariantList{leave.holderNo, leave.date, leave.date} + sameTimeValues(leave.time)))
        return false;
    if (step.query().next()) {
        result.punch = PunchEffect::Kept;
    } else {
        if (!step(QStringLiteral("SELECT CardNo FROM CardData WHERE HolderNo = ? ORDER BY CardNo"), {leave.holderNo}))
            return false;
        if (!step.query().next()) {
            result.punch = PunchEffect::NoCard;
        } else {
            const QVariant cardNo = step.query().value(0);
            if (!step(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                     "IOStatus, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                      {leave.holderNo, cardNo, leave.date, leave.time, deviceNo, doorNo, kStartWork}))
                return false;
            written = step.query().lastInsertId().toLongLong();
            result.punch = PunchEffect::Added;
        }
    }
    return step(QStringLiteral("UPDATE LeaveData SET PunchDataNo = ? WHERE DataNo = ?"), {written, dataNo});
}

// Removes the punch that the leave's confirmation wrote on taking it back. Another confirmed
// leave of the holder-day that found this punch in place when it was confirmed keeps it, and
// takes it over as its own. A leave confirmed before the leaves kept their punch (no number
// stored) removes the first manual punch at its time, as confirmations did then.
bool removeLeavePunch(Step& step, qint64 dataNo, const LeavePunchRow& leave, ConfirmResult& result)
{
    qint64 punchNo = leave.punchDataNo.toLongLong();
    if (leave.punchDataNo.isNull()) {
        if (!step(QStringLiteral("SELECT DataNo FROM IOData WHERE HolderNo = ? AND IODate >= ? AND IODate <= ? AND ")
                      + sameTimeCondition(QStringLiteral("IOTime")) + QStringLiteral(" AND ManualCard = 1 ORDER BY DataNo"),
                  QVariantList{leave.holderNo, leave.date, leave.date} + sameTimeValues(leave.time)))
            return false;
        punchNo = step.query().next() ? step.query().value(0).toLongLong() : 0;
    }
    if (punchNo > 0) {
        if (!step(QStringLiteral("SELECT DataNo, AttendNo, FromTime, ToTime FROM LeaveData WHERE HolderNo = ? "
                                 "AND LeaveDate >= ? AND LeaveDate <= ? AND Confirm = 1 AND CreatIOData = 1 "
                                 "AND PunchDataNo = 0 AND DataNo <> ? ORDER BY DataNo"),
                  {leave.holderNo, leave.date, leave.date, dataNo}))
            return false;
        qint64 heir = 0;
        while (heir == 0 && step.query().next())
            if (leavePunchTime(step.query().value(1).toString().trimmed(), step.query().value(2).toString(),
                               step.query().value(3).toString())
                == leave.time)
                heir = step.query().value(0).toLongLong();
        if (heir != 0) {
            if (!step(QStringLiteral("UPDATE LeaveData SET PunchDataNo = ? WHERE DataNo = ?"), {punchNo, heir}))
                return false;
            result.punch = PunchEffect::Kept;
        } else {
            if (!step(QStringLiteral("DELETE FROM IOData WHERE DataNo = ? AND ManualCard = 1"), {punchNo}))
                return false;
            if (step.query().numRowsAffected() == 1)
                result.punch = PunchEffect::Removed;
        }
    }
    return step(QStringLiteral("UPDATE LeaveData SET PunchDataNo = NULL WHERE DataNo = ?"), {dataNo});
}

} // namespace

int patchCreditMinutes(const QVariant& patchTime)
{
    return int(std::llround(patchTime.toDouble()));
}

int leaveDebitMinutes(const QVariant& totalTime)
{
    return totalTime.toInt();
}

ConfirmResult setLeaveConfirmed(QSqlDatabase& db, qint64 dataNo, bool confirm)
{
    ConfirmResult result;
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    Step step(db, result);
    if (!passGate(step, QStringLiteral("LeaveData"), dataNo, confirm, result))
        return result;
    if (!step(QStringLiteral("SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData, "
                             "DeviceNo, DoorNo, PunchDataNo FROM LeaveData WHERE DataNo = ?"),
              {dataNo}))
        return result;
    if (!step.query().next())
        return result;
    const QSqlQuery& row = step.query();
    result.holderNo = row.value(0).toString().trimmed();
    result.date = row.value(1).toDate();
    result.attendNo = row.value(2).toString().trimmed();
    const QString fromTime = row.value(3).toString();
    const QString toTime = row.value(4).toString();
    const int total = leaveDebitMinutes(row.value(5));
    const bool createPunch = row.value(6).toInt() == 1;
    const int deviceNo = row.value(7).toString().trimmed().toInt();
    const int doorNo = row.value(8).toString().trimmed().toInt();
    const QVariant punchDataNo = row.value(9);

    const BalanceKind balance = balanceKindOf(result.attendNo);
    if (balance != BalanceKind::None && total > 0) {
        const QString column =
            balance == BalanceKind::Special ? QStringLiteral("SpecialHoliday") : QStringLiteral("BatchHoliday");
        if (confirm) {
            // One guarded statement: the balance is read and debited by the database itself.
            if (!step(QStringLiteral("UPDATE AttendRule SET %1 = %1 - ? WHERE HolderNo = ? AND %1 >= ?").arg(column),
                      {total, result.holderNo, total}))
                return result;
            if (step.query().numRowsAffected() != 1) {
                result.outcome = ConfirmOutcome::BalanceRefused;
                return result;
            }
            result.balanceChange = -total;
        } else {
            if (!step(QStringLiteral("UPDATE AttendRule SET %1 = %1 + ? WHERE HolderNo = ?").arg(column),
                      {total, result.holderNo}))
                return result;
            if (step.query().numRowsAffected() == 1)
                result.balanceChange = total;
        }
    }

    const std::optional<QString> punchTime =
        createPunch ? leavePunchTime(result.attendNo, fromTime, toTime) : std::nullopt;
    if (punchTime && result.date.isValid()) {
        const LeavePunchRow leave{result.holderNo, result.date, *punchTime, punchDataNo};
        if (confirm ? !addLeavePunch(step, dataNo, leave, deviceNo, doorNo, result)
                    : !removeLeavePunch(step, dataNo, leave, result))
            return result;
    }

    if (!qz::attendance::queueHolderDay(db, result.holderNo, result.date, &result.error))
        return result;
    return finish(transaction, result);
}

ConfirmResult setOverTimeConfirmed(QSqlDatabase& db, qint64 dataNo, bool confirm)
{
    ConfirmResult result;
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    Step step(db, result);
    if (!passGate(step, QStringLiteral("OverTimeData"), dataNo, confirm, result))
        return result;
    if (!step(QStringLiteral("SELECT HolderNo, OverTimeDate, AttendNo, BecomePatch, PatchTime, CreditedTime "
                             "FROM OverTimeData WHERE DataNo = ?"),
              {dataNo}))
        return result;
    if (!step.query().next())
        return result;
    result.holderNo = step.query().value(0).toString().trimmed();
    result.date = step.query().value(1).toDate();
    result.attendNo = step.query().value(2).toString().trimmed();
    const bool becomePatch = step.query().value(3).toInt() == 1;
    const int patchMinutes = patchCreditMinutes(step.query().value(4));
    const int credited = step.query().value(5).toInt();

    int nowCredited = 0;
    if (confirm) {
        if (becomePatch && patchMinutes > 0) {
            // Credited only while the holder's rule also turns overtime into patch holiday.
            if (!step(QStringLiteral("UPDATE AttendRule SET BatchHoliday = BatchHoliday + ? WHERE HolderNo = ? "
                                     "AND BecomePatch = 1"),
                      {patchMinutes, result.holderNo}))
                return result;
            if (step.query().numRowsAffected() == 1)
                nowCredited = patchMinutes;
            else
                result.patchNotCredited = true;
        }
        result.balanceChange = nowCredited;
    } else if (credited > 0) {
        if (!step(QStringLiteral("UPDATE AttendRule SET BatchHoliday = BatchHoliday - ? WHERE HolderNo = ? "
                                 "AND BatchHoliday >= ?"),
                  {credited, result.holderNo, credited}))
            return result;
        if (step.query().numRowsAffected() != 1) {
            // Refused while the rule exists: its balance no longer holds what was credited.
            if (!step(QStringLiteral("SELECT COUNT(*) FROM AttendRule WHERE HolderNo = ?"), {result.holderNo}))
                return result;
            if (step.query().next() && step.query().value(0).toInt() > 0) {
                result.outcome = ConfirmOutcome::BalanceRefused;
                return result;
            }
        } else {
            result.balanceChange = -credited;
        }
    }
    if (!step(QStringLiteral("UPDATE OverTimeData SET CreditedTime = ? WHERE DataNo = ?"), {nowCredited, dataNo}))
        return result;
    if (!qz::attendance::queueHolderDay(db, result.holderNo, result.date, &result.error))
        return result;
    return finish(transaction, result);
}

bool setDeleteMarks(QSqlDatabase& db, bool overTime, const std::vector<qint64>& dataNos, bool mark, QString* error)
{
    const QString table = overTime ? QStringLiteral("OverTimeData") : QStringLiteral("LeaveData");
    return inWriteTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("UPDATE %1 SET DelMark = ? WHERE DataNo = ?").arg(table))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        for (const qint64 dataNo : dataNos) {
            query.addBindValue(mark ? 1 : 0);
            query.addBindValue(dataNo);
            if (!query.exec()) {
                if (error)
                    *error = query.lastError().text();
                return false;
            }
        }
        return true;
    });
}

} // namespace qz::leave
