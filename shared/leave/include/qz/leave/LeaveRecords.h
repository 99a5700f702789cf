#pragma once
// Writing leave and overtime records from the entry windows: the holder lookup, the balance
// check of a leave that consumes a holiday balance, save and delete. Each write runs in one
// transaction with the re-analysis queue rows of every holder-day it touched.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::leave {

enum class RecordKind { Leave, OverTime };

// The leave types with a balance: SH draws on AttendRule.SpecialHoliday, BX on BatchHoliday.
enum class BalanceKind { None, Special, Patch };
BalanceKind balanceKindOf(const QString& attendNo);
// The message key that refuses a leave whose balance does not cover it.
const char* balanceShortKey(const QString& attendNo);

struct HolderLookup {
    bool found = false;    // on file, and in a department the user may see
    bool notYours = false; // on file, but outside those departments (holderNo and holderName set)
    QString holderNo;      // as stored, trimmed
    QString holderName;
    bool hasRule = false;  // an AttendRule row exists
    bool becomePatch = false;
    double patchRatio = 1; // the rule's; 1 without a rule
};

// The holder of a typed number, both numbers compared trimmed and without regard to case, limited to the departments of restriction (empty:
// every department). nullopt when the tables cannot be read.
std::optional<HolderLookup> lookupHolder(QSqlDatabase& db, const QString& typedNo, const QStringList& restriction,
                                         QString* error = nullptr);

struct BalanceCheck {
    bool passed = true;
    qint64 balance = 0; // the holder's balance; 0 without a rule
    qint64 needed = 0;  // the holder's other unconfirmed minutes of the type plus this leave's
};

// Whether the holder's balance covers this leave and the holder's other unconfirmed leave of
// the same type (the holder's rows found by their key as stored, holderKeyIs of
// qz/attendance/AttendRules.h). editedDataNo: the row being edited, which is left out of the sum (whatever its
// type was). A leave type without a balance always passes.
std::optional<BalanceCheck> checkLeaveBalance(QSqlDatabase& db, const QString& holderNo, const QString& attendNo,
                                              int minutes, std::optional<qint64> editedDataNo,
                                              QString* error = nullptr);

// What a leave and an overtime record both hold, as the entry windows fill it in.
struct EntryRecord {
    QString holderNo;
    QDate date;
    QString attendNo;
    QString fromTime;
    QString toTime;
    double unit = 1;
    double countRatio = 1;
    int totalTime = 0;
    QString reason;
};

struct LeaveRecord : EntryRecord {
    bool createPunch = false; // with the device and door of the punch
    QString deviceNo;
    QString doorNo;
};

struct OverTimeRecord : EntryRecord {
    bool becomePatch = false;
    double patchRatio = 1;
    double patchTime = 0;
};

enum class WriteOutcome {
    Written,
    Confirmed, // the record is confirmed: it is not changed
    Gone,      // another user deleted (or confirmed) the record meanwhile
    Changed,   // another user changed a column of the save since the record was read
    NotYours,  // the holder (or, for an edit, the record's holder) is not in the user's departments
    Failed,
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Failed;
    qint64 dataNo = 0; // the row written or deleted
    QString holderNo;  // of the row deleted or edited before the write
    QDate date;
    QStringList notYours; // the holders refused (NotYours)
    QString error;
};

// Appends a record (editedDataNo empty) or changes an unconfirmed one, and queues the record's
// holder-day and, for a moved record, the day it had before. A confirmed row is refused
// (Confirmed), a row deleted meanwhile reported (Gone). A unit or ratio of 0 is stored as 1.
// An edit writes only the columns whose values differ from those of read (the row as the window
// read it), and each only while another user has not changed it since (else Changed, nothing
// written); two users' edits of different columns both stay (records::updateReadRow). The
// minutes and the columns they are computed from (day, type, times, unit, ratio and, for
// overtime, the patch columns) hold together: an edit of any of them writes them all, each
// guarded, so minutes computed from times another user changed meanwhile are refused (Changed).
// A column that read does not hold is written unguarded. A record of a holder outside the
// logged-in user's departments, or an edit that would move one to or from such a holder, is
// refused (NotYours, qz/pickers/HolderRights.h).
WriteResult saveLeave(QSqlDatabase& db, const LeaveRecord& record, std::optional<qint64> editedDataNo,
                      const QSqlRecord& read = QSqlRecord());
WriteResult saveOverTime(QSqlDatabase& db, const OverTimeRecord& record, std::optional<qint64> editedDataNo,
                         const QSqlRecord& read = QSqlRecord());

struct DeletedRecord {
    qint64 dataNo = 0;
    QString holderNo;
    QDate date;
};

struct DeleteResult {
    bool ok = false;
    std::vector<DeletedRecord> deleted; // in the order given
    int confirmedKept = 0;              // confirmed rows, which are never deleted
    QStringList notYours;               // holders outside the user's departments: their rows are kept
    QString error;
};

// Deletes the unconfirmed ones of the records, all in one transaction, and queues their
// holder-days; a deleted AH leave frees its day in the arrangement when the day holds the
// day-off mark "**" (a shift arranged there stays). Rows gone meanwhile are passed over, and so
// are the rows of holders outside the logged-in user's departments (named in notYours).
DeleteResult deleteRecords(QSqlDatabase& db, RecordKind kind, const std::vector<qint64>& dataNos);

// What the entry windows do when they open: AttendRule rows of holders no longer on file and
// the kind's records of such holders are removed, and every holder on service without a rule
// gets the default one (holder numbers compared trimmed and without regard to case). The
// numbers of the holders given a rule.
std::optional<QStringList> repairRulesAndRecords(QSqlDatabase& db, RecordKind kind, QString* error = nullptr);

} // namespace qz::leave
