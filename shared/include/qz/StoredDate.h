#pragma once
// The dates the database holds. Dates are stored as ISO text "YYYY-MM-DD" on SQLite and as DATE
// on a server, both of four-digit years: a QDate past 9999-12-31 reaches the database as an empty
// value, so a query bound of the day after a date is taken only while there is one.
#include <QDate>

#include <optional>

namespace qz {

// The latest date the database holds, and the latest the date boxes take.
QDate latestStoredDate();

// The day after day; nullopt when day is the latest stored date or later, or not valid.
std::optional<QDate> storedDayAfter(const QDate& day);

} // namespace qz
