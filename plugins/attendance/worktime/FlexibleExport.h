#pragma once
// The Excel exports of the flexible working time: the session's daily rows or period sums as a
// sheet under a row of titles (numbers as number cells, dates as date cells, the rest as text), written to a temporary file beside the chosen one
// and renamed to it once complete, so a failed export never leaves a half-written workbook or
// destroys the file it was to replace.
#include "FlexiblePairing.h"

#include "qz/reportdata/Workbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::attendance {

// Rows of cells, the title row first: a QString is a text cell, a number a number cell, a QDate
// a date cell; a null or empty value leaves its cell empty.
using SheetRows = std::vector<QVariantList>;

// The daily rows of the session (the columns of flexibleDayColumns), then, in the row after the
// last, the total text under SumTotal.
std::optional<SheetRows> flexibleDaySheet(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                                          const QString& totalText, const reportdata::CaptionLookup& caption,
                                          QString* error = nullptr);

// The period sums of the session as the sum report shows them: HolderNo, HolderName,
// StartDate, EndDate, and SumHr and SumMin as numbers.
std::optional<SheetRows> flexibleSumSheet(QSqlDatabase& db, const QString& sessionKey,
                                          const reportdata::CaptionLookup& caption, QString* error = nullptr);

// Saves the rows as a workbook at path, replacing a file of that name only once the new one is
// complete. False, with what failed in error, otherwise; then path is unchanged.
bool saveSheet(const SheetRows& rows, const QString& path, QString* error = nullptr);

} // namespace qz::attendance
