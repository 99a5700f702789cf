#pragma once
// What the month result view reads: the departments a user may choose, the result rows
// (AttendResult) and the arrangement rows (ArrangeData) of a month for a department choice or a
// holder, and the titles of the 31 day columns. Every value is bound; the user's departments
// (UserRightDept) restrict every list, the holder search included.
#include "qz/records/RecordQueries.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace qz::attendance {

struct MonthFilter {
    enum Kind { AllDepartments, Department, Holder };
    Kind kind = AllDepartments;
    QString departmentNo; // Department
    QString holderNo;     // Holder (compared trimmed)
};

// The departments of the department boxes: every department, or the user's own when the user
// has UserRightDept rows (userDepartments not empty); DepartmentNo and DepartmentName in
// DepartmentNo order.
records::Statement departmentsStatement(const QStringList& userDepartments);

// Result rows of holders who punch cards and whose department exists: DataNo, HolderNo,
// HolderName, Day1..Day31, in HolderNo order.
records::Statement resultRowsStatement(int year, int month, const MonthFilter& filter,
                                       const QStringList& userDepartments);
// Arrangement rows of holders who punch cards, in the same shape and order.
records::Statement arrangeRowsStatement(int year, int month, const MonthFilter& filter,
                                        const QStringList& userDepartments);

// The title of one day column of a month.
struct DayTitle {
    bool exists = false;  // the month has this day
    bool weekend = false; // Saturday or Sunday
    bool holiday = false; // a HolidayData row names the day
};
// Titles of days 1..31 (index 0 unused); holidays: the days of the month's HolidayData rows.
std::array<DayTitle, 32> monthTitles(int year, int month, const QSet<int>& holidays);

} // namespace qz::attendance
