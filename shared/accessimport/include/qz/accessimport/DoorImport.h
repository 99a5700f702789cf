#pragma once
// Writes the selection of the device and door import into DeviceUnit and DoorUnit.
//
// PELVA and GAVREL: a selection row is one door of a controller. Each selected device is
// written with the import's values; each selected door is updated in place when DoorUnit holds
// its device and channel (it keeps its DoorNo and its AttendanceSelect), else appended with the
// smallest free number and AttendanceSelect 1. Doors no longer selected are deleted. A number
// that a stored punch carries is never given to a new door, so stored punches never come to
// name another door. Devices without a selected door are left alone.
//
// A device's bus address and port come from the source where the product holds them
// (TORMIX's ControllerID is the address; no product names a port): a new device gets none
// (DeviceID and DevicePortNo 0, which no frame or port uses) and a stored one keeps its own.
// The counts tell how many selected devices still lack a port or an address to be polled with.
//
// TORMIX: a selection row is one controller. DeviceUnit becomes the selection, and each device
// has one door on channel DeviceNo, numbered DeviceNo when that number is free, by the same
// in-place rule.
//
// A selection row is written only when the door event import finds its controller number
// again, as it stands: a whole number from 1 to highestControllerNo(build). Any other is not
// written: it is counted as refused and named, and the other rows are written all the same
// (being not selected, a stored door or TORMIX device of such a number is removed).
//
// Everything is one write transaction: a door channel that is not a whole number, or a
// statement the main database refuses, leaves both tables as they were and returns the reason.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceRows.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qz::accessimport {

struct DoorImportCounts {
    int devices = 0;       // devices written
    int devicesRemoved = 0; // TORMIX: devices no longer selected
    int doorsUpdated = 0;
    int doorsAppended = 0;
    int doorsRemoved = 0;
    int devicesWithoutPort = 0;    // selected devices whose port names no DevicePort row
    int devicesWithoutAddress = 0; // selected devices without a bus address (DeviceID)
    int refused = 0;               // selection rows whose controller number the events cannot find
    QStringList refusedRows = {};  // the first kNamedFailures of them: their number and the reason
    bool operator==(const DoorImportCounts&) const = default;
};

// The highest controller number the build's door event import finds again: PELVA and GAVREL
// find doors through the door map (qz/accessimport/DoorMap.h), numbers up to 9998; TORMIX numbers
// a controller's one door after it, up to the highest door number (qz/DoorNumbers.h).
int highestControllerNo(Build build);

// The device type (DeviceTypeNo) a controller of the build is written with: 2 for PELVA and
// GAVREL, 5 for TORMIX.
int importedDeviceType(Build build);

// selection: rows as the device window's selection list holds them (SourceDoor's fields).
bool saveSelection(Build build, QSqlDatabase& main, const QVector<SourceDoor>& selection, DoorImportCounts* counts,
                   QString* error);

// The selection list as the main database holds it: PELVA and GAVREL one row per door of a
// device, by device and door number; TORMIX one row per device.
bool readSelection(Build build, QSqlDatabase& main, QVector<SourceDoor>* selection, QString* error);

} // namespace qz::accessimport
