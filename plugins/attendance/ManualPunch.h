#pragma once
// The rules of hand-entered punches (IOData rows with ManualCard 1) without widgets: reading
// the status and time a user typed, the statements of the manual punch list, saving and
// deleting a punch, the patch of one punch over a range of days, and the workbook of the list.
// Every write queues the holder-days it touched for re-analysis in the same transaction. Device
// punches (ManualCard 0) are never changed here.
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/Workbook.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace qz::attendance {

// The status codes a hand-entered punch offers, in the order of the status box.
inline constexpr int kPunchStatusCodes[] = {11, 12, 13, 14, 15, 16};

// The number before the first "=" of a status text ("12=End work", " 13 "); nullopt when that
// part is no whole number.
std::optional<int> parsePunchStatus(const QString& text);

// A time typed as "H:MM", "HH:MM" or "HH:MM:SS" (blanks of a mask edit ignored) as "HH:MM:SS";
// nullopt when it is none or the hour is above 23, a minute or second above 59.
std::optional<QString> normalisePunchTime(const QString& text);

// One hand-entered punch as the window shows it.
struct ManualPunch {
    qint64 dataNo = 0; // 0: a new punch
    QString holderNo;
    QVariant cardNo;   // null: no card
    QDate date;
    QString time;      // HH:MM:SS
    QVariant deviceNo; // null: none
    QVariant doorNo;   // null: none
    int status = 11;
    QString reason;
};

// The list of hand-entered punches of a period: the SELECT with :date1 and :date2 for the
// period, :dept and :holder when those filters are set (values bound, never in the text). A
// punch whose device or door has no row is listed too (without their names), so that it can be
// corrected or deleted.
struct PunchListQuery {
    QString sql;
    QString departmentNo; // empty: every department the user may see
    QString holderNo;     // empty: every holder
    QStringList allowedDepartments; // the user's departments (:ud0, :ud1, ...); empty: all
};
PunchListQuery punchListQuery(const QString& departmentNo, const QString& holderNo,
                              const QStringList& allowedDepartments = {});
// Orders the list by one of its columns instead of its own order: sort is the column's field
// name as the list names it ("IOTime", "HolderName"), optionally followed by " DESC". False,
// with the list unchanged, for any other text.
bool sortPunchList(PunchListQuery& list, const QString& sort);
// Opens the list on query for the period (both days whole).
bool openPunchList(QSqlQuery& query, const PunchListQuery& list, const QDate& from, const QDate& to,
                   QString* error = nullptr);

// Stores the punch: a new one is appended (its DataNo set on return) under the holder's number
// as HolderData stores it, whatever spelling of it punch.holderNo has ("é1", which a server's
// collation takes for "É1", stores under É1); an existing one is changed as updateManualPunch
// does, with every column written. On return punch.holderNo is the number stored. False, with
// the reason in error, when nothing was stored (also when no holder has the number, or the punch
// is gone or is a device punch, or was changed). A new punch is not stored when the holder has a
// punch on that day at that time already (by hand or from a device; "08:00" is the time
// "08:00:00"): present is set then. Nothing is stored for a holder outside the logged-in user's
// departments (qz/pickers/HolderRights.h): notYours is set then; so do the other writers below.
bool saveManualPunch(QSqlDatabase& db, ManualPunch& punch, QString* error = nullptr, bool* present = nullptr,
                     bool* notYours = nullptr);

// Stores the changes of an edited punch, found by its DataNo and changed only while it is a
// hand-entered punch: only the columns whose values differ from those of read (the list's row as
// the window read it), each only while another user has not changed it since; a column read does
// not hold is written unguarded (records::updateReadRow). The holder-day is queued (for a changed
// day also the day it left), all in one transaction. Gone when the punch is gone (or is a device
// punch), Changed when another user changed a column of the save; nothing is written then. A
// punch moved to a day or time at which the holder has another punch is not stored: Failed,
// with present set. Once saved, punch.holderNo is the punch's own holder number, which an edit
// never changes.
records::RowUpdate updateManualPunch(QSqlDatabase& db, const QSqlRecord& read, ManualPunch& punch,
                                     QString* error = nullptr, bool* present = nullptr, bool* notYours = nullptr);

// The punch as a save stored it (punch as saveManualPunch or updateManualPunch left it): read,
// the row as read before the save (empty for a new punch), with DataNo, HolderNo and every column
// the save writes set to the values stored. A window keeps it as the row its next save of the
// punch is guarded by, whether or not its list still shows the punch.
QSqlRecord storedPunchRecord(const QSqlRecord& read, const ManualPunch& punch);

// Deletes the hand-entered punch with this DataNo and queues its holder-day, in one
// transaction. Returns whether a punch was deleted; nullopt, with the reason in error, when
// the delete failed.
std::optional<bool> deleteManualPunch(QSqlDatabase& db, qint64 dataNo, QString* error = nullptr,
                                      bool* notYours = nullptr);

// Tidies the tables the punch windows rely on when they open, in one transaction: removes the
// attendance rules of holders that no longer exist, gives every punching holder without a rule
// the default one (their numbers in addedRules, trimmed), and removes the hand-entered punches
// of holders that no longer exist. Holder numbers are compared trimmed and without regard to
// case. Device punches (ManualCard 0) are kept whatever their holder number says: a card not
// yet given to a holder still punches.
bool tidyPunchHolders(QSqlDatabase& db, QStringList* addedRules = nullptr, QString* error = nullptr);

// The patch: the punch copied onto every day of [from, to] whose arrangement cell is not empty
// (a month without an arrangement row counts as arranged) and that holds no punch of the
// holder at the same time yet, under the holder's number as HolderData stores it (the punch
// patched may carry another spelling of it). The written days are queued. One transaction.
struct PunchPatch {
    QString holderNo;
    QVariant cardNo;
    QString time;
    int status = 11;
    QVariant deviceNo;
    QVariant doorNo;
    QString reason;
    QDate from;
    QDate to;
};
// The number of punches written; nullopt, with the reason in error, when nothing was written
// because of a fault (a start after the end, a bad time, a failed statement).
std::optional<int> patchPunches(QSqlDatabase& db, const PunchPatch& patch, QString* error = nullptr,
                                bool* notYours = nullptr);

// The workbook of the list: a header row of captions, then one row per list record with the
// date as a date cell, the time as text, card, device, door and status numbers as numbers, and
// a status 11..16 as its name (statusName).
inline const QStringList kPunchListColumns{QStringLiteral("HolderNo"), QStringLiteral("HolderName"),
                                           QStringLiteral("IODate"),   QStringLiteral("IOTime"),
                                           QStringLiteral("Reason"),   QStringLiteral("CardNo"),
                                           QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"),
                                           QStringLiteral("IOStatus")};
void writePunchWorkbook(reportdata::Workbook& book, const QList<QSqlRecord>& rows,
                        const std::function<QString(const QString&)>& caption,
                        const std::function<QString(int)>& statusName);

} // namespace qz::attendance
