#pragma once
// Merging the devices, doors and punches of another main database of the suite into this one.
// No widgets: the import windows of the attendance and the leave plug-ins gather the sources
// and show the progress, this code does the work.
//
// Matching rules:
// - A device is the same device when its DeviceID is the same. A device without an ID
//   (DeviceID 0 or NULL) has nothing that identifies it across databases; it is the same as a
//   main device without an ID that has the same serial number and name (both trimmed), and is
//   appended otherwise, so devices without an ID of different serial or name stay apart.
//   A matched main device keeps its DeviceNo and takes the source's values. An appended device
//   is numbered with its DeviceID when that number is free, else with the next free number.
// - A door is the same door when its device (as matched above) and its DoorChannel are the
//   same, so the doors of one device stay distinct. A matched main door keeps its DoorNo and
//   its AttendanceSelect (the attendance-door choice made in this database) and takes the
//   source's other values. An appended door keeps the source's DoorNo when that number is free,
//   else takes the next free number; a number is free when no door has it and no stored punch
//   carries it (nor a door event, an alarm or a leave that writes a punch), so that a stored
//   punch never comes to name another door than the one it was stored at. A door whose device
//   is not in the source (or was not copied) is not copied.
// - A punch takes the main numbers of its device and door, and the number its holder is stored
//   under in the main database (lookupHolder, qz/leave/LeaveRecords.h): a source's é1 is
//   written as É1 where the server's collation takes é1 for the holder É1, as every writer of
//   punches writes it, and the numbers so written are reported; a number of no holder is
//   written as the source has it. A punch that the main database already has (same holder,
//   date, time, device and door channel; without a holder, as for an unknown card or a deleted
//   holder's card, the same card instead: qz/PunchPresence.h) is skipped, never overwritten,
//   whatever door number the stored punch carries now; one whose device or door is not in the
//   source cannot be placed and counts as failed. A punch without device and door (both 0, as a
//   punch entered by hand may be) keeps 0 and 0.
//
// Every value written is checked against its column first (qz/punchimport/PunchFields.h): texts
// within the column's length, numbers whole and within its range, card numbers whole numbers
// from 0 to kLargestCardNumber, dates of the years 1000 to 9999, times of day (a time "8:05" is
// written "08:05:00"). A device, door or punch with a value its column
// cannot take is not copied, counts as failed and is named; the rest of the source is imported.
//
// The import runs under the lock of the imports that write punches (qz/punchimport/ImportLock.h),
// so that an import started beside another one, on this workstation or another, waits for it
// and finds its punches.
#include "qz/punchimport/ImportLock.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::punchimport {

// The punches a run takes from each source: all, or those dated from..to (inclusive).
struct PunchSelection {
    bool all = true;
    QDate from;
    QDate to;
};

// What one source (or a whole run) did.
struct ImportCounts {
    int devicesAppended = 0;
    int devicesUpdated = 0;
    int devicesFailed = 0; // devices with a value their columns cannot take
    int doorsAppended = 0;
    int doorsUpdated = 0;
    int doorsFailed = 0;
    int punchesSelected = 0;
    int appended = 0; // punches
    int skipped = 0;  // punches the main database already had
    int failed = 0;   // punches that could not be placed or have a value IOData cannot take
    // The first kNamedFailures devices, doors and punches not copied for a value their columns
    // cannot take, and why.
    QStringList failedRows;
    // The holder numbers of the source written in another spelling, the holder's number as the
    // holder table has it (é1 and É1 where the database takes é1 for the holder É1), each once.
    QList<QPair<QString, QString>> respelled;

    ImportCounts& operator+=(const ImportCounts& other);
};

inline constexpr int kNamedFailures = 5;

enum class Pass { Devices, Doors, Punches };

// Called after each row of a pass: done rows of total.
using Progress = std::function<void(Pass pass, int done, int total)>;

enum class ImportError {
    None,
    SourceUnreadable,       // the source lacks a table or a column, or cannot be read
    SourceDamaged,          // a table read disagrees with its indexes, or cannot be read whole
    SourceInUse,            // another program kept the source locked for the whole busy wait
    SourceUnknownCollation, // a table read sorts by a collation this program does not have
    MainWriteFailed,        // the main database refused a read or write; nothing of the source stays
    Busy,                   // another import of punches kept the main database for the whole wait
};

// Imports one source into main in one write transaction: devices, doors, then the selected
// punches. The punches are read from the source as they are merged, so the memory a run takes
// does not grow with the source; an SQLite source is read from the private copy of one state of
// its file that SourceDatabase made, which its program may write meanwhile. Before anything is
// written, each read of an SQLite source is checked against the indexes of its table. On an
// error (also a read of the source that fails midway) nothing of this source is left in main;
// counts then stay untouched. While another import of punches runs, wait paces the tries (an
// empty wait gives up at once: Busy).
ImportError importSource(QSqlDatabase& main, QSqlDatabase& source, const PunchSelection& selection,
                         ImportCounts* counts, QString* error, const Progress& progress = {},
                         const ImportLock::Wait& wait = {});

} // namespace qz::punchimport
