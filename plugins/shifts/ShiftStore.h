#pragma once
// Shift types and the shifts of each department, without widgets: the default shift, the delete
// of a shift with its department rows, the department rows kept complete, the advanced rules and
// the order of a section's thresholds.
#include "ArrangeStore.h"
#include "ShiftTime.h"

#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qz::shifts {

// The columns the advanced rules window writes.
struct ShiftRules {
    int flexibleShift = 0;
    int flexibleTime = 0;
    int otEar = 0;
    int otEarTime = 0;
    QString otEarType;
    int otLast = 0;
    int otLastTime = 0;
    QString otLastType;
    int autoLeave = 0;
    QString autoLeaveType;
    std::array<SectionThresholds, kSections> thresholds;
};

// The first section (0-based) whose thresholds are out of order on the bar, or nullopt. Per
// section: effective start <= start <= late <= absent; the start side <= advance-absent <= early
// <= end <= effective end (a section's effective end may pass the next one's effective start,
// which the analysis resolves, so sections are not compared with each other). Empty thresholds
// are not compared.
std::optional<int> thresholdOrderFault(const ShiftSections& sections,
                                       const std::array<SectionThresholds, kSections>& thresholds);

// Where a shift is still named: the arranged days (of dates that exist) with their holders and
// the first and last of them, the week rules and the proposed changes of shift.
struct ShiftReferences {
    int holders = 0;
    int days = 0;
    QDate firstDay, lastDay;
    int weekRules = 0;
    int proposals = 0;
    bool any() const { return days > 0 || weekRules > 0 || proposals > 0; }
};

class ShiftStore {
public:
    ShiftStore(QSqlDatabase db, RunLog log);
    QString lastError() const { return m_error; }

    // The default shift "01" (08:00-12:00, 13:00-17:30) when ShiftType has no row.
    bool ensureDefaultShift(const QString& name);
    // The shift and its department rows, in one transaction. The arrangement, the week rules and
    // the proposed changes of shift keep its number.
    bool deleteShift(const QString& shiftNo);
    // Where the shift is named besides its department rows (nullopt on a read error).
    std::optional<ShiftReferences> references(const QString& shiftNo);
    // Purges department rows whose shift or department is gone and adds the missing pairs of the
    // given departments (ShiftSelect 1), logging each added pair's shift once.
    StoreResult completeDepartmentShifts(const QStringList& departmentNos);
    // Sets ShiftSelect of the shift's rows of these departments, in one transaction; the rows of
    // departments outside the logged-in user's departments at that moment stay as they are
    // (named in notYours; qz/pickers/HolderRights.h).
    StoreResult setShiftSelect(const QString& shiftNo, const QStringList& departmentNos, int value);
    // Saves the edit of a shift's advanced rules read as read: only the columns whose values
    // differ are written, and only while another user has not changed them since.
    records::RowUpdate storeRules(const QString& shiftNo, const ShiftRules& read, const ShiftRules& rules);
    std::optional<ShiftRules> rules(const QString& shiftNo);
    std::optional<ShiftSections> sections(const QString& shiftNo);

private:
    bool exec(const QString& sql, const QVariantList& values, int* affected = nullptr);

    QSqlDatabase m_db;
    RunLog m_log;
    QString m_error;
};

} // namespace qz::shifts
