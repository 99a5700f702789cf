#include "qz/leave/Confirmation.h"

#include "qz/KeyText.h"
#include "qz/PunchPresence.h"
#include "qz/WriteTransaction.h"
#include "qz/leave/ClockText.h"
#include "qz/attendance/AttendRules.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/leave/NumberRanges.h"
#include "qz/leave/ShiftDay.h"
#include "qz/pickers/HolderRights.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace qz::leave {

namespace {

constexpr int kStartWork = 11;

class Step {
public:
    explicit Step(QSqlDatabase& db, ConfirmResult& result) : m_query(db), m_db(db), m_result(result) {}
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
    // The condition that a table's HolderNo holds the holder's key as stored
    // (qz/attendance/AttendRules.h).
    QString holderKey() const { return attendance::holderKeyIs(m_db, QStringLiteral("HolderNo")); }

private:
    QSqlQuery m_query;
    QSqlDatabase m_db;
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

// The punch of a leave that creates one: its day and time of day (HH:MM:SS).
struct LeavePunchAt {
    QDate date;
    QString time;
    bool operator==(const LeavePunchAt&) const = default;
};

// Where the punch of a leave lies: at its From for FP, its To for WP, placed on the holder's
// shift of the leave's day as the leave windows and the analysis place the leave, so a time
// that the shift reaches only after midnight (the end of a night) lies on the next morning.
// *at stays empty for a leave that writes no punch; false (the error set) when the shift cannot
// be read.
bool findLeavePunch(QSqlDatabase& db, const QString& holderNo, const QDate& leaveDate, const QString& attendNo,
                    const QString& fromTime, const QString& toTime, std::optional<LeavePunchAt>* at, QString* error)
{
    at->reset();
    std::optional<int> minutes;
    if (attendNo.compare(QStringLiteral("FP"), Qt::CaseInsensitive) == 0)
        minutes = parseClock(fromTime);
    else if (attendNo.compare(QStringLiteral("WP"), Qt::CaseInsensitive) == 0)
        minutes = parseClock(toTime);
    if (!minutes || !leaveDate.isValid())
        return true;
    const std::optional<ShiftDay> shift = loadShiftDay(db, holderNo, leaveDate, error);
    if (!shift)
        return false;
    constexpr int kDay = 1440;
    const int position = shift->timeline().position(*minutes);
    *at = LeavePunchAt{leaveDate.addDays(position / kDay), clockText(*minutes) + QStringLiteral(":00")};
    return true;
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

// Whether the logged-in user may confirm the records of the result's holder now; when not, the
// outcome says so (NotYours) and the caller writes nothing more.
bool mayActOn(QSqlDatabase& db, ConfirmResult& result)
{
    bool notYours = false;
    if (pickers::mayActOn(db, result.holderNo, &notYours, &result.error))
        return true;
    if (notYours)
        result.outcome = ConfirmOutcome::NotYours;
    return false;
}

// What a change of a holder's balance came to.
enum class BalanceStep {
    Written,
    NoRule,     // the holder has no rule, or the rule does not meet the change's condition
    NotCovered, // a take that the balance does not cover
    OutOfRange, // the balance would leave a balance's range
    Failed,
};

// Adds change (negative: takes it) to the holder's balance column in one guarded statement, so
// that the database reads and writes the balance itself: written only while the holder's rule
// meets ruleCondition (an SQL condition on AttendRule, empty for none), the balance covers a take
// (mustCover) and the new balance lies within a balance's range. When nothing was written, the
// rule is read again to tell why.
BalanceStep changeBalance(Step& step, const QString& column, const QString& holderNo, qint64 change, bool mustCover,
                          const QString& ruleCondition = QString())
{
    const QString condition = ruleCondition.isEmpty() ? QStringLiteral("1 = 1") : ruleCondition;
    const QVariantList key = attendance::holderKeyValues(holderNo);
    QString sql = QStringLiteral("UPDATE AttendRule SET %1 = %1 + ? WHERE %2 AND %3 AND %1 + ? BETWEEN ? AND ?")
                      .arg(column, step.holderKey(), condition);
    QVariantList values = QVariantList{change} + key + QVariantList{change} + balanceMinutesBounds();
    if (mustCover) {
        sql += QStringLiteral(" AND %1 + ? >= 0").arg(column);
        values << change;
    }
    if (!step(sql, values))
        return BalanceStep::Failed;
    if (step.query().numRowsAffected() == 1)
        return BalanceStep::Written;
    if (!step(QStringLiteral("SELECT %1, CASE WHEN %2 THEN 1 ELSE 0 END FROM AttendRule WHERE %3")
                  .arg(column, condition, step.holderKey()),
              key))
        return BalanceStep::Failed;
    if (!step.query().next() || step.query().value(1).toInt() != 1)
        return BalanceStep::NoRule;
    const qint64 balance = step.query().value(0).toLongLong();
    if (mustCover && balance + change < 0)
        return BalanceStep::NotCovered;
    return kBalanceMinutesRange.holds(double(balance + change)) ? BalanceStep::NotCovered : BalanceStep::OutOfRange;
}

struct LeavePunchRow {
    QString holderNo;
    QDate leaveDate;
    LeavePunchAt punch;
    QVariant punchDataNo;
};

// Writes the leave's punch on confirming, unless the holder already has a punch at that time of
// the day, by hand or from a device. The punch it wrote, or 0 when it wrote none, is kept on the
// leave row, so taking the confirmation back removes that punch and no other.
bool addLeavePunch(Step& step, qint64 dataNo, const LeavePunchRow& leave, int deviceNo, int doorNo,
                   ConfirmResult& result)
{
    qint64 written = 0;
    const LeavePunchAt& punch = leave.punch;
    if (!step(QStringLiteral("SELECT DataNo FROM IOData WHERE %1 AND IODate >= ? AND IODate <= ? AND ").arg(step.holderKey())
                  + sameTimeCondition(QStringLiteral("IOTime")),
              attendance::holderKeyValues(leave.holderNo) + QVariantList{punch.date, punch.date}
                  + sameTimeValues(punch.time)))
        return false;
    if (step.query().next()) {
        result.punch = PunchEffect::Kept;
    } else {
        if (!step(QStringLiteral("SELECT CardNo FROM CardData WHERE %1 ORDER BY CardNo").arg(step.holderKey()),
                  attendance::holderKeyValues(leave.holderNo)))
            return false;
        if (!step.query().next()) {
            result.punch = PunchEffect::NoCard;
        } else {
            const QVariant cardNo = step.query().value(0);
            if (!step(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, "
                                     "IOStatus, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
                      {leave.holderNo, cardNo, punch.date, punch.time, deviceNo, doorNo, kStartWork}))
                return false;
            written = step.query().lastInsertId().toLongLong();
            result.punch = PunchEffect::Added;
        }
    }
    return step(QStringLiteral("UPDATE LeaveData SET PunchDataNo = ? WHERE DataNo = ?"), {written, dataNo});
}

// Removes the punch that the leave's confirmation wrote on taking it back. Another confirmed
// leave of the holder whose punch lies at the same day and time, and which found this punch in
// place when it was confirmed, keeps it and takes it over as its own. A leave confirmed before
// the leaves kept their punch (no number stored) removes the first manual punch at its time of
// the leave's own day, where confirmations wrote it then.
bool removeLeavePunch(QSqlDatabase& db, Step& step, qint64 dataNo, const LeavePunchRow& leave, ConfirmResult& result)
{
    qint64 punchNo = leave.punchDataNo.toLongLong();
    if (leave.punchDataNo.isNull()) {
        if (!step(QStringLiteral("SELECT DataNo FROM IOData WHERE %1 AND IODate >= ? AND IODate <= ? AND ")
                          .arg(step.holderKey())
                      + sameTimeCondition(QStringLiteral("IOTime")) + QStringLiteral(" AND ManualCard = 1 ORDER BY DataNo"),
                  attendance::holderKeyValues(leave.holderNo) + QVariantList{leave.leaveDate, leave.leaveDate}
                      + sameTimeValues(leave.punch.time)))
            return false;
        punchNo = step.query().next() ? step.query().value(0).toLongLong() : 0;
    }
    if (punchNo > 0) {
        // A leave whose punch lies on this day is dated this day or the day before it (a night).
        if (!step(QStringLiteral("SELECT DataNo, LeaveDate, AttendNo, FromTime, ToTime FROM LeaveData WHERE %1 "
                                 "AND LeaveDate >= ? AND LeaveDate <= ? AND Confirm = 1 AND CreatIOData = 1 "
                                 "AND PunchDataNo = 0 AND DataNo <> ? ORDER BY DataNo")
                      .arg(step.holderKey()),
                  attendance::holderKeyValues(leave.holderNo)
                      + QVariantList{leave.punch.date.addDays(-1), leave.punch.date, dataNo}))
            return false;
        struct Sharer {
            qint64 dataNo;
            QDate date;
            QString attendNo, fromTime, toTime;
        };
        std::vector<Sharer> sharers;
        while (step.query().next())
            sharers.push_back({step.query().value(0).toLongLong(), step.query().value(1).toDate(),
                               step.query().value(2).toString().trimmed(), step.query().value(3).toString(),
                               step.query().value(4).toString()});
        qint64 heir = 0;
        for (const Sharer& sharer : sharers) {
            std::optional<LeavePunchAt> at;
            if (!findLeavePunch(db, leave.holderNo, sharer.date, sharer.attendNo, sharer.fromTime, sharer.toTime, &at,
                                &result.error))
                return false;
            if (at == leave.punch) {
                heir = sharer.dataNo;
                break;
            }
        }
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

qint64 patchCreditMinutes(const QVariant& patchTime)
{
    return qint64(std::llround(patchTime.toDouble()));
}

qint64 leaveDebitMinutes(const QVariant& totalTime)
{
    return totalTime.toLongLong();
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
    if (!mayActOn(db, result))
        return result;
    result.date = row.value(1).toDate();
    result.attendNo = row.value(2).toString().trimmed();
    const QString fromTime = row.value(3).toString();
    const QString toTime = row.value(4).toString();
    const qint64 total = leaveDebitMinutes(row.value(5));
    const bool createPunch = row.value(6).toInt() == 1;
    const int deviceNo = row.value(7).toString().trimmed().toInt();
    const int doorNo = row.value(8).toString().trimmed().toInt();
    const QVariant punchDataNo = row.value(9);

    const BalanceKind balance = balanceKindOf(result.attendNo);
    if (balance != BalanceKind::None && total > 0) {
        const QString column =
            balance == BalanceKind::Special ? QStringLiteral("SpecialHoliday") : QStringLiteral("BatchHoliday");
        // Confirming debits the balance, which must cover the leave; taking back credits it.
        const qint64 change = confirm ? -total : total;
        switch (changeBalance(step, column, result.holderNo, change, confirm)) {
        case BalanceStep::Failed:
            return result;
        case BalanceStep::OutOfRange:
            result.outcome = ConfirmOutcome::BalanceOutOfRange;
            return result;
        case BalanceStep::NoRule:
        case BalanceStep::NotCovered:
            if (confirm) {
                result.outcome = ConfirmOutcome::BalanceRefused;
                return result;
            }
            break;
        case BalanceStep::Written:
            result.balanceChange = change;
            break;
        }
    }

    std::optional<LeavePunchAt> punch;
    if (createPunch && !findLeavePunch(db, result.holderNo, result.date, result.attendNo, fromTime, toTime, &punch,
                                       &result.error))
        return result;
    if (punch) {
        const LeavePunchRow leave{result.holderNo, result.date, *punch, punchDataNo};
        if (confirm ? !addLeavePunch(step, dataNo, leave, deviceNo, doorNo, result)
                    : !removeLeavePunch(db, step, dataNo, leave, result))
            return result;
    }

    if (!qz::attendance::queueHolderDay(db, result.holderNo, result.date, &result.error))
        return result;
    // A punch on the next morning is also that day's punch.
    if (punch && punch->date != result.date
        && !qz::attendance::queueHolderDay(db, result.holderNo, punch->date, &result.error))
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
    if (!mayActOn(db, result))
        return result;
    result.date = step.query().value(1).toDate();
    result.attendNo = step.query().value(2).toString().trimmed();
    const bool becomePatch = step.query().value(3).toInt() == 1;
    const qint64 patchMinutes = patchCreditMinutes(step.query().value(4));
    const qint64 credited = step.query().value(5).toLongLong();

    qint64 nowCredited = 0;
    if (confirm) {
        if (becomePatch && patchMinutes > 0) {
            // Credited only while the holder's rule also turns overtime into patch holiday.
            switch (changeBalance(step, QStringLiteral("BatchHoliday"), result.holderNo, patchMinutes, false,
                                  QStringLiteral("BecomePatch = 1"))) {
            case BalanceStep::Failed:
                return result;
            case BalanceStep::OutOfRange:
                result.outcome = ConfirmOutcome::BalanceOutOfRange;
                return result;
            case BalanceStep::NoRule:
            case BalanceStep::NotCovered:
                result.patchNotCredited = true;
                break;
            case BalanceStep::Written:
                nowCredited = patchMinutes;
                break;
            }
        }
        result.balanceChange = nowCredited;
    } else if (credited > 0) {
        // Refused while the rule exists and its balance no longer holds what was credited.
        switch (changeBalance(step, QStringLiteral("BatchHoliday"), result.holderNo, -credited, true)) {
        case BalanceStep::Failed:
            return result;
        case BalanceStep::OutOfRange:
            result.outcome = ConfirmOutcome::BalanceOutOfRange;
            return result;
        case BalanceStep::NotCovered:
            result.outcome = ConfirmOutcome::BalanceRefused;
            return result;
        case BalanceStep::NoRule:
            break;
        case BalanceStep::Written:
            result.balanceChange = -credited;
            break;
        }
    }
    if (!step(QStringLiteral("UPDATE OverTimeData SET CreditedTime = ? WHERE DataNo = ?"), {nowCredited, dataNo}))
        return result;
    if (!qz::attendance::queueHolderDay(db, result.holderNo, result.date, &result.error))
        return result;
    return finish(transaction, result);
}

bool setDeleteMarks(QSqlDatabase& db, bool overTime, const std::vector<qint64>& dataNos, bool mark, QString* error,
                    QStringList* notYours)
{
    const QString table = overTime ? QStringLiteral("OverTimeData") : QStringLiteral("LeaveData");
    return inWriteTransaction(db, [&] {
        QSqlQuery query(db);
        // The records' holders, and of them those outside the user's departments, whose marks stay.
        if (!query.prepare(QStringLiteral("SELECT HolderNo FROM %1 WHERE DataNo = ?").arg(table))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        std::vector<std::pair<qint64, QString>> rows;
        QStringList holders;
        for (const qint64 dataNo : dataNos) {
            query.addBindValue(dataNo);
            if (!query.exec()) {
                if (error)
                    *error = query.lastError().text();
                return false;
            }
            if (query.next()) {
                rows.emplace_back(dataNo, query.value(0).toString().trimmed());
                holders << rows.back().second;
            }
        }
        const std::optional<QStringList> refused = pickers::holdersNotYours(db, holders, error);
        if (!refused)
            return false;
        if (notYours)
            *notYours = *refused;
        if (!query.prepare(QStringLiteral("UPDATE %1 SET DelMark = ? WHERE DataNo = ?").arg(table))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        const KeySet refusedKeys(*refused);
        for (const auto& [dataNo, holderNo] : rows) {
            if (refusedKeys.contains(holderNo))
                continue;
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
