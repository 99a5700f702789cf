#pragma once
// Confirming and un-confirming leave and overtime, the one implementation that every window
// which confirms applies. Each record is confirmed in one transaction together with its side
// effects and the re-analysis queue row of its holder-day, so a refusal or a failure leaves
// the record, the balances and the punches as they were. The change of the record's Confirm
// comes first and is the gate: when two stations change one record at once, the later one
// finds it changed already (Unchanged) and writes nothing else.
// - a confirmed BX leave debits AttendRule.BatchHoliday, an SH leave SpecialHoliday, with one
//   guarded UPDATE that refuses when the balance does not cover the leave; un-confirming adds
//   the minutes back;
// - every change of a balance leaves it within a balance's range (qz/leave/NumberRanges.h), or
//   the whole confirmation is refused (BalanceOutOfRange) and nothing is written;
// - a confirmed FP or WP leave that asks for a punch adds a manual punch (start work, status 11)
//   at its From (FP) or To (WP) time with the holder's first card, unless the holder has a punch
//   (by hand or from a device) at that time already. The punch lies where the leave lies on the
//   shift of its day: a time the shift reaches only after midnight (the end of a night) is the
//   next morning's, and that day is queued too. The leave row keeps which punch it wrote
//   (LeaveData.PunchDataNo, 0 for none), and un-confirming removes that punch alone. A punch
//   entered by hand or by another leave is never removed, and a device punch is never touched;
// - a confirmed overtime whose record and whose holder's rule both say "becomes patch holiday"
//   credits its patch minutes to BatchHoliday and stores them in CreditedTime; un-confirming
//   withdraws exactly the stored minutes.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace qz::leave {

enum class ConfirmOutcome {
    Changed,        // the record's confirmation changed with its side effects
    Unchanged,      // already in that state (another station may have changed it first), or the
                    // record is gone; nothing was written
    BalanceRefused, // the balance does not cover the debit; nothing changed
    BalanceOutOfRange, // the change would leave the holder's balance (holderNo names the holder)
                       // outside a balance's range; nothing changed
    NotYours,       // the record's holder is not in the logged-in user's departments (holderNo
                    // names it; qz/pickers/HolderRights.h); nothing changed
    Failed,         // a database error; nothing changed
};

enum class PunchEffect {
    None,
    Added,      // a leave punch was written
    Kept,       // confirming: a punch is at the leave's time already; taking back: another
                // confirmed leave that relies on the punch keeps it
    Removed,    // the punch that the leave's confirmation wrote was removed
    NoCard,     // the holder has no card: the leave is confirmed without a punch
};

struct ConfirmResult {
    ConfirmOutcome outcome = ConfirmOutcome::Failed;
    QString holderNo; // trimmed
    QDate date;
    QString attendNo;
    qint64 balanceChange = 0; // minutes added to (positive) or taken from (negative) a balance
    PunchEffect punch = PunchEffect::None;
    // Confirming an overtime that asks for patch holiday whose holder's rule does not turn
    // overtime into patch holiday: confirmed, nothing credited.
    bool patchNotCredited = false;
    QString error;
};

// The whole minutes a confirmed overtime credits to the patch-holiday balance: its PatchTime
// rounded half away from zero, record by record (two records of 67.5 credit 136).
qint64 patchCreditMinutes(const QVariant& patchTime);
// The whole minutes a confirmed BX or SH leave debits from its balance: its TotalTime.
qint64 leaveDebitMinutes(const QVariant& totalTime);

// Sets LeaveData.Confirm of the record to confirm (true) or 0.
ConfirmResult setLeaveConfirmed(QSqlDatabase& db, qint64 dataNo, bool confirm);

// Sets OverTimeData.Confirm of the record to confirm (true) or 0.
ConfirmResult setOverTimeConfirmed(QSqlDatabase& db, qint64 dataNo, bool confirm);

// Sets DelMark of the records (LeaveData or OverTimeData by overTime) to mark, in one
// transaction; false with the database's message on failure. The records of holders outside the
// logged-in user's departments keep their mark; those holders are named in notYours.
bool setDeleteMarks(QSqlDatabase& db, bool overTime, const std::vector<qint64>& dataNos, bool mark,
                    QString* error = nullptr, QStringList* notYours = nullptr);

} // namespace qz::leave
