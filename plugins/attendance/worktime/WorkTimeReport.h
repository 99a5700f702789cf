#pragma once
// What the working-time report and its workbook show of WorkTimeData: per holder on service of
// the scope and year, the department, the holder and the arranged and worked minutes of each
// month with their sums; in the workbook as hours.
#include "WorkTimeComputation.h"

#include "qz/reportdata/RecordSet.h"
#include "qz/reportdata/Workbook.h"

#include <optional>

namespace qz::worktime {

// Fields DepartmentNo, DepartmentName, HolderNo, HolderName, YearNo, SumArrangeTime,
// SumActualTime, ArrangeTime1..12, ActualTime1..12 (minutes), StartDate (the holder's start of
// service, yyyy-MM-dd), in department, holder and year
// order, of the years firstYear..lastYear. nullopt with the database's message in error.
std::optional<reportdata::RecordSet> readWorkTimeRows(QSqlDatabase& db, int firstYear, int lastYear,
                                                      const WorkTimeScope& scope, QString* error = nullptr);

// Minutes as hours with one decimal (90 -> 1.5, 100 -> 1.7).
double workHours(int minutes);
// Minutes as hours with the two decimals the working-time report prints (100 -> 1.67).
double reportHours(int minutes);

// The workbook of the rows with the columns of the printed report: the captions of HolderNo,
// HolderName, ArrangeTime1, ActualTime1 .. ArrangeTime12, ActualTime12, SumArrangeTime,
// SumActualTime (28 columns), or with byDate of HolderNo, HolderName, YearNo, SumArrangeTime,
// SumActualTime; the times as hours as the report prints them.
reportdata::Workbook workTimeWorkbook(const reportdata::RecordSet& rows, bool byDate,
                                      const reportdata::CaptionLookup& caption);

} // namespace qz::worktime
