#pragma once
// The Excel exports of the flexible working time: the session's daily rows or period sums as a
// sheet of text cells under a row of titles, written to a temporary file beside the chosen one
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

// Rows of text cells, the title row first.
using SheetRows = std::vector<QStringList>;

// The daily rows of the session (the columns of flexibleDayColumns), then, in the row after the
// last, the total text under SumTotal.
std::optional<SheetRows> flexibleDaySheet(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                                          const QString& totalText, const reportdata::CaptionLookup& caption,
                                          QString* error = nullptr);

// The period sums of the session: HolderNo, StartDate, EndDate, SumHr and SumMin.
std::optional<SheetRows> flexibleSumSheet(QSqlDatabase& db, const QString& sessionKey,
                                          const reportdata::CaptionLookup& caption, QString* error = nullptr);

// Saves the rows as a workbook at path, through a temporary file renamed when complete. False,
// with what failed in error, otherwise; then no file is left behind and path is unchanged.
bool saveSheet(const SheetRows& rows, const QString& path, QString* error = nullptr);

} // namespace qz::attendance
