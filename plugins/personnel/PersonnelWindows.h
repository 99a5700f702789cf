#pragma once
// What the personnel windows share beyond their own classes: reaching the plug-in's program
// table from inside a window, and handing a report query to the report engine.
#include "HolderReportQueries.h"

#include <QSqlDatabase>
#include <QStringList>

class QWidget;

namespace qz::personnel {

// Opens (or brings to the front) the window of a program of this plug-in, with the rights of
// its own program code; nullptr when it cannot be opened.
QWidget* openProgramWindow(const char* programCode);
// Counts a window opened from inside another as a window of the plug-in while it exists.
void trackWindow(QWidget* window);

// Binds the query's values and shows the template filled with its rows, in the language section
// of the personnel windows.
void showHolderReport(const char* templateName, const ReportQuery& query);

// The departments the logged-in user may see; empty: every department. Rights that cannot be
// read are said in a box and give a list no department is in, so nothing is listed.
QStringList visibleDepartments(QSqlDatabase& db);

} // namespace qz::personnel
