#pragma once
// The copy of one punch to many holders: every chosen holder on service who has a card and no
// punch at the same date and time yet gets a punch with the source's date, time, device, door,
// status and reason and the holder's own card. The copies are punches made by hand
// (ManualCard 1), whatever the source was; each copied holder-day is queued for re-analysis.
// The window runs the writer over the targets with pickers::runOverTargets, in one transaction.
#include "qz/pickers/TargetRun.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace qz::attendance {

struct PunchCopySource {
    QString holderNo; // the punch's own holder, shown by the window
    QDate date;
    QString time; // IOTime as stored
    int deviceNo = 0;
    int doorNo = 0;
    int status = 0;
    QString reason;
};

// The card a copy for the holder carries: the lowest card number of the holder's cards, so the
// choice does not depend on the order the database happens to return; nullopt without a card.
std::optional<double> firstCardOf(QSqlDatabase& db, const QString& holderNo, QString* error, bool* failed);

// The writer of one target row (columns HolderNo, DepartmentNo): Skipped when the holder has
// a punch at the source's date and time already (compared as times) or has no card, Written
// after the punch (its time as "HH:MM:SS") and its queue row were added; Failed for a source
// time that is no time of day.
pickers::RowWriter punchCopyWriter(QSqlDatabase& db, const PunchCopySource& source);

} // namespace qz::attendance
