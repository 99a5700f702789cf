#pragma once
// The attendance rules (AttendRule, one row per holder) without widgets: keeping the rows in
// step with the holders, the lists of the rules window and of the picker, reading and saving a
// rule, and the row writers of the rule copy and the patch zero.
#include "qz/pickers/TargetRun.h"
#include "qz/records/RecordQueries.h"

#include <QFlags>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

namespace qz::parameters {

// The program code under which the rules and everything reached from them are logged.
inline constexpr const char* kRulesProgram = "TimeAttendanceRulesI";

// One holder's rule as the rules window edits it.
struct RuleValues {
    // Minutes as stored, read whole however large they are.
    qint64 standardWorkTime = 0; // minutes per month
    qint64 specialHoliday = 0;   // annual holiday balance, minutes
    qint64 batchHoliday = 0;     // patch holiday balance, minutes
    bool becomePatch = false;
    double patchRatio = 0;
    bool otNoArrange = false;
    QString mailList;
};

RuleValues ruleValuesOf(const QSqlRecord& row);

// The fields of a rule, as the columns a save writes.
enum class RuleField : unsigned {
    StandardWorkTime = 0x01,
    SpecialHoliday = 0x02,
    BatchHoliday = 0x04,
    BecomePatch = 0x08,
    PatchRatio = 0x10,
    OtNoArrange = 0x20,
    MailList = 0x40,
};
Q_DECLARE_FLAGS(RuleFields, RuleField)

// Deletes the rules of holders that no longer exist and gives every holder on service without a
// rule the default one that every window creates. One transaction; false with the database's
// message.
bool synchroniseRules(QSqlDatabase& db, QString* error = nullptr);

// The rules window's list: every AttendRule column with HolderName and DepartmentName, for the
// holders on service whose department exists, of one department (departmentNo) or of all the
// user's departments (departmentNo empty; restriction empty: every department), by HolderNo. A
// rule is its holder's when both numbers are the same key, blanks after either (the statements
// below are db's).
records::Statement ruleListStatement(const QSqlDatabase& db, const QString& departmentNo, const QStringList& restriction);

// The picker's holder grid in the parameter windows: HolderNo and HolderName of the same rows.
records::Statement ruleHolderStatement(const QSqlDatabase& db, const QString& departmentNo,
                                       const QStringList& restriction);

// The rows the rule copy, the patch zero and the seniority count may change: the rules of the
// holders on service in the user's departments, with HolderName, StartDate, ExpiredDate and
// DepartmentNo.
records::Statement ruleTargetStatement(const QSqlDatabase& db, const QStringList& restriction);

// The holder's rule row as stored now; nullopt when it cannot be read or is missing.
std::optional<QSqlRecord> readRuleRow(QSqlDatabase& db, const QString& holderNo);
std::optional<RuleValues> readRule(QSqlDatabase& db, const QString& holderNo);
// Writes the given fields of the values into the rule read (its HolderNo names it) and leaves
// its other columns as they are, so that balances which other windows changed meanwhile stay;
// a field another user changed since the rule was read is not overwritten (Changed), a rule
// that is gone is reported (Gone). Failed with the database's message; Failed with notYours set
// for a holder outside the logged-in user's departments (qz/pickers/HolderRights.h).
records::RowUpdate saveRule(QSqlDatabase& db, const QSqlRecord& read, const RuleValues& values, RuleFields fields,
                            QString* error = nullptr, bool* notYours = nullptr);

// Whether the minutes the rule copy writes (the standard working time and the annual holiday)
// lie within a balance's range (qz/leave/NumberRanges.h), as the rules window saves them.
bool copiedMinutesInRange(const RuleValues& values);

// The rule copy: every column of the source rule but the patch-holiday balance, which stays
// each holder's own, and the week rule, which has its own copy.
pickers::RowWriter ruleCopyWriter(QSqlDatabase& db, const RuleValues& source);
// The patch zero: BatchHoliday 0.
pickers::RowWriter patchZeroWriter(QSqlDatabase& db);
// The clearing of the annual holiday: SpecialHoliday 0.
pickers::RowWriter clearSpecialHolidayWriter(QSqlDatabase& db);

// The update of one rule row of a target set: the assignments with their values, the row found
// by its stored holder key (qz/attendance/AttendRules.h holderKeyIs).
records::Statement ruleRowUpdate(const QSqlDatabase& db, const QString& assignments, const QVariantList& values,
                                 const QSqlRecord& row);

// Runs a single-row update of a writer; Failed with the database's message.
pickers::RowResult writeRow(QSqlDatabase& db, const records::Statement& update, QString* error);

} // namespace qz::parameters

Q_DECLARE_OPERATORS_FOR_FLAGS(qz::parameters::RuleFields)
