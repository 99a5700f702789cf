#pragma once
// The rows an import takes from the source product's tables, read into the shapes the writers
// share, and the small conversions of the products' values. Every text is trimmed.
#include "qz/SqliteFile.h"
#include "qz/accessimport/ImportBuild.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>


namespace qz::accessimport {

// One door of a source controller (PELVA, GAVREL), or one controller (TORMIX: the door
// fields then hold the controller's identity and serial number).
struct SourceDoor {
    QString deviceNo;
    QString deviceName;
    QString doorChannel; // TORMIX: ControllerID
    QString doorName;    // TORMIX: ControllerSERIAL
    bool operator==(const SourceDoor&) const = default;
};

struct SourceDepartment {
    QString key;
    QString name;
    QString description;
};

struct SourceHolder {
    QString key;
    QString name;
    QString departmentNo;
};

struct SourceCard {
    QString cardNo;
    QString cardCode;
    QString holderNo;
};

// GAVREL: which source column keys the holders.
enum class HolderKey { HolderNo, JobTitle };

// The list widths of the device window: longer names and channels are cut. A controller number
// is never cut, since a cut number is another controller: the device import refuses one it
// cannot store (qz/accessimport/DoorImport.h).
inline constexpr int kNumberWidth = 10;
inline constexpr int kNameWidth = 20;

// The source list of the device and door import, in the product's order. GAVREL lists doors 1
// to 4 of the linked controllers whose in- or out-reader flag is set.
bool readSourceDoors(Build build, QSqlDatabase& source, QVector<SourceDoor>* doors, QString* error);

bool readDepartments(Build build, QSqlDatabase& source, QVector<SourceDepartment>* rows, QString* error);
bool readHolders(Build build, QSqlDatabase& source, HolderKey key, QVector<SourceHolder>* rows, QString* error);
bool readCards(Build build, QSqlDatabase& source, QVector<SourceCard>* rows, QString* error);

// The card identity stored for a card code: the code right-aligned in 16 characters with
// leading zeros, of a longer code its last 16 characters.
QString cardIdentity(const QString& code);

// A GAVREL gate text "device-reader" (each a whole number, "007" giving 7); false when it holds
// no "-" or either part is not a whole number.
bool parseGate(const QString& gate, int* device, int* reader);
// The door channel of a GAVREL reader: readers 1 to 4, 5 to 8, ... fall on channels 1 to 4;
// reader 0 gives channel 0.
int readerChannel(int reader);

// One door event of the source.
struct SourceEvent {
    bool readable = false; // false: a field could not be read or converted
    QString problem;       // why it could not, in plain words
    QString row;           // the source row's values, to name it in a result
    QDate date;
    QString time;     // HH:MM:SS
    QString cardNo;
    QString holderNo; // TORMIX: empty, the card's holder is looked up
    QString status;
    int device = 0;   // PELVA, GAVREL: the controller number
    int channel = 0;  // PELVA, GAVREL: the door channel
    QString controllerId; // TORMIX
};

// The door events of the source dated from..to (both days whole, the last minute of to
// included), in date order, read one at a time.
class EventReader {
public:
    EventReader(Build build, QSqlDatabase& source);
    // Checks the read against the indexes of the source's table (qz::checkTableRead), then
    // counts and opens the events; false with the reason, which names a damaged or locked file.
    bool start(const QDate& from, const QDate& to, QString* error);
    int total() const { return m_total; }
    // The next event; false at the end or when the read failed (failed() tells).
    bool next(SourceEvent* event);
    bool failed() const;
    QString error() const;

private:
    Build m_build;
    QSqlDatabase& m_source;
    QSqlQuery m_query;
    int m_total = 0;
};

} // namespace qz::accessimport
