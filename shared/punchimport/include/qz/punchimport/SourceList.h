#pragma once
// The stored list of source databases of the punch import: QZMain.ini, section
// "TimeAttendanceDBImport", key "DBLocation", the locations in list order, each followed by ";".
#include <QString>
#include <QStringList>

namespace qz::punchimport {

inline constexpr const char* kSourceSection = "TimeAttendanceDBImport";
inline constexpr const char* kSourceKey = "DBLocation";

// The locations of a stored value: the parts between the ";", the last one also without a
// final ";"; two ";" in a row give an empty location.
QStringList parseSourceList(const QString& stored);
// Each location followed by ";"; an empty list is an empty text.
QString formatSourceList(const QStringList& locations);
// A location may be added when, trimmed, it is not empty and ends in ".mdb" or ".db" (lower
// case, as the file dialog offers them).
bool isSourceLocation(const QString& location);

// The list read from and written to a QZMain.ini file.
QStringList loadSourceList(const QString& iniPath);
bool saveSourceList(const QString& iniPath, const QStringList& locations);

} // namespace qz::punchimport
