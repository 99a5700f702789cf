#include "qz/leave/Confirmation.h"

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

} // namespace

ConfirmResult setLeaveConfirmed(QSqlDatabase& db, qint64 dataNo, bool confirm)
{
    ConfirmResult result;
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        result.error = transaction.error();
        return result;
    }
    Step read(db, result);
    if (!read(QStringLiteral("SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData, "
                             "DeviceNo, DoorNo, Confirm FROM LeaveData WHERE DataNo = ?"),
              {dataNo}))
        return result;
    if (!read.query().next()) {
        result.outcome = ConfirmOutcome::Unchanged;
        return result;
    }
    const QSqlQuery& row = read.query();
    result.holderNo = row.value(0).toString().trimmed();
    result.date = row.value(1).toDate();
    result.attendNo = row.value(2).toString().trimmed();
    const QString fromTime = row.value(3).toString();
    const QString toTime = row.value(4).toString();
    const int total = row.value(5).toInt();
    const bool createPunch = row.value(6).toInt() == 1;
    const int deviceNo = row.value(7).toString().trimmed().toInt();
    const int doorNo = row.value(8).toString().trimmed().toInt();
    if ((row.value(9).toInt() != 0) == confirm) {
        result.outcome = ConfirmOutcome::Unchanged;
        return result;
    }
    read.query().finish();

    Step step(db, result);
    if (!step(QStringLiteral("UPDATE LeaveData SET Confirm = ? WHERE DataNo = ? AND Confirm = ?"),
              {confirm ? 1 : 0, dataNo, confirm ? 0 : 1}))
        return result;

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
        Step punch(db, result);
        if (!punch(QStringLiteral("SELECT DataNo FROM IOData WHERE HolderNo = ? AND IODate >= ? AND IODate <= ? "
                                  "AND IOTime = ? AND ManualCard = 1 ORDER BY DataNo"),
                   {result.holderNo, result.date, result.date, *punchTime}))
            return result;
        const bool present = punch.query().next();
        const qint64 presentNo = present ? punch.query().value(0).toLongLong() : 0;
        punch.query().finish();
        if (!confirm) {
            if (present) {
                if (!punch(QStringLiteral("DELETE FROM IOData WHERE DataNo = ?"), {presentNo}))
                    return result;
                result.punch = PunchEffect::Removed;
            }
        } else if (present) {
            result.punch = PunchEffect::Kept;
        } else {
            if (!punch(QStringLiteral("SELECT CardNo FROM CardData WHERE HolderNo = ? ORDER BY CardNo"),
                       {result.holderNo}))
                return result;
            if (!punch.query().next()) {
                result.punch = PunchEffect::NoCard;
            } else {
                const QVariant cardNo = punch.query().value(0);
                punch.query().finish();
                if (!punch(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                          "IOStatus, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                           {result.holderNo, cardNo, result.date, *punchTime, deviceNo, doorNo, kStartWork}))
                    return result;
                result.punch = PunchEffect::Added;
            }
        }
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
    Step read(db, result);
    if (!read(QStringLiteral("SELECT HolderNo, OverTimeDate, AttendNo, BecomePatch, PatchTime, CreditedTime, Confirm "
                             "FROM OverTimeData WHERE DataNo = ?"),
              {dataNo}))
        return result;
    if (!read.query().next()) {
        result.outcome = ConfirmOutcome::Unchanged;
        return result;
    }
    result.holderNo = read.query().value(0).toString().trimmed();
    result.date = read.query().value(1).toDate();
    result.attendNo = read.query().value(2).toString().trimmed();
    const bool becomePatch = read.query().value(3).toInt() == 1;
    const int patchMinutes = int(std::llround(read.query().value(4).toDouble()));
    const int credited = read.query().value(5).toInt();
    if ((read.query().value(6).toInt() != 0) == confirm) {
        result.outcome = ConfirmOutcome::Unchanged;
        return result;
    }
    read.query().finish();

    Step step(db, result);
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
    if (!step(QStringLiteral("UPDATE OverTimeData SET Confirm = ?, CreditedTime = ? WHERE DataNo = ? AND Confirm = ?"),
              {confirm ? 1 : 0, nowCredited, dataNo, confirm ? 0 : 1}))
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
