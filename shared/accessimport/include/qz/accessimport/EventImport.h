#pragma once
// The door event import: the source's events of a date range become punches in IOData.
//
// An event is stored when its holder is in HolderData and its door is found, and IOData does
// not hold it yet: a punch of the same holder on that day at the same time on the same source
// door, that is the same controller and channel (TORMIX, whose door is its device: the same
// controller). A stored punch is matched by the channel of its door, not by its DoorNo, since
// a door removed and added again in the device import comes back under a new number; a punch
// whose DoorNo names no door any more, or names a door of another controller than the one the
// punch carries (the number was given to another door since), matches any channel of its
// controller. PELVA and GAVREL
// find the door through the door map by controller and channel (qz/accessimport/DoorMap.h);
// TORMIX finds the device whose DeviceID is the event's controller and the holder through the
// card. Events stored by the run count as held, so an event the source holds twice is stored
// once. Nothing else is written: the imported days are analysed by the next analysis run.
//
// A source row that cannot be read or whose values IOData cannot take (a date or time of day
// that is not one, a gate or status that is not a number, a card number that is not a whole
// number from 0 to qz::punchimport::kLargestCardNumber) is skipped and counted as failed; the
// first few are named.
// The whole import is one write transaction: when the main database refuses a read or a write,
// or the source cannot be read to its end, nothing is stored and the reason is returned. It
// runs under the lock of the imports that write punches (qz/punchimport/ImportLock.h), so
// that an import started beside another one, on this workstation or another, waits for it and
// finds its punches.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceRows.h"
#include "qz/punchimport/ImportLock.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::accessimport {

struct EventCounts {
    int read = 0;      // source events of the range
    int stored = 0;
    int present = 0;   // already in IOData (or twice in the source)
    int noHolder = 0;  // holder (TORMIX: the card's holder) not in the main database
    int noDoor = 0;    // door (TORMIX: device) not in the main database
    int failed = 0;    // a field that cannot be read or converted
    QStringList failedRows; // the first kNamedFailures failed rows: their values and the reason
    bool operator==(const EventCounts&) const = default;
};

inline constexpr int kNamedFailures = 5;

// Which side an import failed on; Busy: another import of punches kept the main database for
// the whole wait.
enum class FailedSide { Source, Main, Busy };

// A counts text: pattern with %1 to %6 filled by read, stored, present, noHolder, noDoor and
// failed; with failed rows, failedPattern (%1: the named rows, one a line) follows on a line
// of its own.
QString eventCountsText(const QString& pattern, const EventCounts& counts, const QString& failedPattern = {});

// Called after each source event: done events of total.
using EventProgress = std::function<void(int done, int total)>;

// Imports the events that reader yields (started by the caller) into main. False with the
// reason and the side that failed, main unchanged and counts untouched, on an error. While
// another import of punches runs, wait paces the tries (an empty wait gives up at once, with
// FailedSide::Busy).
bool importEvents(Build build, QSqlDatabase& main, EventReader& reader, EventCounts* counts, QString* error,
                  const EventProgress& progress = {}, FailedSide* side = nullptr,
                  const punchimport::ImportLock::Wait& wait = {});

// The same over the source's events dated from..to.
bool importEventRange(Build build, QSqlDatabase& main, QSqlDatabase& source, const QDate& from, const QDate& to,
                      EventCounts* counts, QString* error, const EventProgress& progress = {},
                      FailedSide* side = nullptr, const punchimport::ImportLock::Wait& wait = {});

} // namespace qz::accessimport
