#pragma once
// The attend types' rules without widgets: the groups and their lists, the check of a typed
// code, the basic types that must exist and cannot be deleted, and the values a save writes.
#include "qz/records/RecordQueries.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace qz::parameters {

// AttendGroup: 0 day statuses, 1 overtime kinds, 3 leave kinds (2 is not used).
enum class AttendGroup { Normal = 0, OverTime = 1, Leave = 3 };

// The list of one group, the visible types first, then by AttendIndex.
records::Statement attendGroupStatement(AttendGroup group);

// The codes that the analysis, the leave and overtime rules and the arrangement rely on. They
// are marked basic (CheckMark 1) and so cannot be deleted.
const QStringList& requiredAttendTypes();

// What is wrong with a typed code (trimmed first), as a message key; nullptr when it is a
// code: exactly two ASCII letters or digits.
const char* attendNoProblem(const QString& typed);

// The basic types: AH (leave, arranged day off) and AJ (overtime) are created when missing,
// with the given names; every required code that exists is marked basic. One transaction;
// false with the database's message when it failed, the table then being as it was.
bool ensureBasicTypes(QSqlDatabase& db, const QString& dayOffName, const QString& overtimeName,
                      QString* error = nullptr);

// Whether the stored type is basic (CheckMark 1); nullopt when it cannot be read.
std::optional<bool> isBasicType(QSqlDatabase& db, const QString& attendNo);

// The Visible value a save writes: unticked 0; ticked keeps a stored 1, 2 or 3 (hours, count,
// both, set by the statistics setup) and makes 1 of anything else.
int visibleValue(bool ticked, int stored);

} // namespace qz::parameters
