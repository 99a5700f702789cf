#pragma once
// A site whose holders all work one shift every day of a month, punching each day alike: on a
// shift from 00:00 to 08:00, whose arrival window opens on the evening before (arrived 23:55 the
// evening before, left 08:05), or on a day shift from 08:00 to 16:00 (arrived 07:55, left 16:05).
// One holder-day in seven arrives 12 minutes late and one in eleven has no leaving, so the
// analysis writes absence rows as well as day strings. A department per hundred holders, one door
// that counts for attendance.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace benchsupport {

enum class BoundaryShift {
    EveningBefore, // 00:00-08:00, its arrival on the evening before
    Day,           // 08:00-16:00
};

struct BoundarySpec {
    int holders = 5000;
    QDate month{2024, 3, 1};
    BoundaryShift shift = BoundaryShift::EveningBefore;
};

// The shift's first effective start ("HH:MM"): on the evening before for EveningBefore.
QString boundaryShiftOpening(BoundaryShift shift);

// Writes the site into db (a copy of the template) in one transaction; false with the database's
// message in *error when a row cannot be written.
bool writeBoundarySite(QSqlDatabase& db, const BoundarySpec& spec, long* punches, QString* error);

} // namespace benchsupport
