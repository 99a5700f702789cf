/*
 * Stores a list of selected doors as rows of DeviceUnit and DoorUnit, and reads such a list back.
 * saveSelection first parses the texts into m_doors, before any transaction is open, and then
 * writes the controllers and the doors in one write transaction from that shared list. Stored
 * doors outside the selection are deleted for every build, stored controllers only for TORMIX. A
 * controller number out of range drops that row and is counted, while a door channel that is no
 * number stops the whole save.
 */
#include "qz/accessimport/DoorImport.h"

#include "qz/DoorNumbers.h"
#include "qz/SqlDialect.h"
#include "qz/WholeCharacters.h"
#include "qz/WriteTransaction.h"
#include "qz/accessimport/DoorMap.h"
#include "qz/accessimport/EventImport.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::accessimport {

namespace {

using Channel = QPair<int, int>; // DeviceNo, DoorChannel

// For builds other than TORMIX id stays 0 and serial stays null, and a new controller is inserted
// with just these.
struct SelectedDoor {
    int device = 0;
    int channel = 0;
    QString deviceName;
    QString doorName;
    int id = 0;     // TORMIX: the controller's identity, its address
    QString serial; // TORMIX: its serial number
};

// Call parse(), devices() and doors() in this order: parse() fills m_doors, and the other two only
// read it. The caller opens the transaction around the two that write.
class SelectionRun {
public:
    SelectionRun(Build build, QSqlDatabase& main, DoorImportCounts* counts, QString* error)
        : m_build(build), m_main(main), m_dialect(SqlDialect::of(main)), m_counts(counts), m_error(error)
    {
    }

    bool parse(const QVector<SourceDoor>& selection);
    bool devices();
    bool doors();

private:
    bool fail(const QSqlQuery& q)
    {
        *m_error = q.lastError().text();
        return false;
    }
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
    {
        if (!q.prepare(sql))
            return fail(q);
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        return q.exec() || fail(q);
    }
    bool tormix() const { return m_build == Build::TORMIX; }

    Build m_build;
    QSqlDatabase& m_main;
    SqlDialect m_dialect;
    DoorImportCounts* m_counts;
    QString* m_error;
    QVector<SelectedDoor> m_doors;
};

bool SelectionRun::parse(const QVector<SourceDoor>& selection)
{
    const int highest = highestControllerNo(m_build);
    for (const SourceDoor& row : selection) {
        SelectedDoor door;
        bool deviceOk = false;
        bool channelOk = true;
        // Parsed as the door event import parses the controller of an event.
        door.device = row.deviceNo.trimmed().toInt(&deviceOk);
        if (!deviceOk || door.device < 1 || door.device > highest) {
            ++m_counts->refused;
            if (m_counts->refusedRows.size() < kNamedFailures)
                m_counts->refusedRows << QStringLiteral("DeviceNo \"%1\" (%2) is not a whole number from 1 to %3")
                                             .arg(row.deviceNo.trimmed(), row.deviceName.trimmed())
                                             .arg(highest);
            continue;
        }
        // A TORMIX controller is its own single door, so its number serves as the channel too.
        // Controller 7 becomes the pair (7, 7), which lets doors() treat both builds alike.
        door.channel = tormix() ? door.device : row.doorChannel.trimmed().toInt(&channelOk);
        door.deviceName = row.deviceName.trimmed();
        door.doorName = tormix() ? door.deviceName : row.doorName.trimmed();
        // Unlike a bad controller number, this ends the save. It cannot happen for TORMIX, where
        // channelOk stays true.
        if (!channelOk) {
            *m_error = QStringLiteral("The device %1 (door channel %2) is not numbered with whole numbers.")
                           .arg(row.deviceNo, row.doorChannel);
            return false;
        }
        // TORMIX keeps the controller's identity and serial number in the list's door fields.
        if (tormix()) {
            // A text that is no number gives 0 here without an error, and devices() then counts
            // the controller as one without an address.
            door.id = row.doorChannel.trimmed().toInt();
            door.serial = row.doorName.trimmed();
        }
        m_doors.append(door);
    }
    return true;
}

bool SelectionRun::devices()
{
    // A device with several doors takes the name of its last row.
    QHash<int, qsizetype> last;
    QVector<int> order;
    for (qsizetype i = 0; i < m_doors.size(); ++i) {
        if (!last.contains(m_doors[i].device))
            order.append(m_doors[i].device);
        last.insert(m_doors[i].device, i);
    }
    // The value list of the insert below must keep this order, and DeviceNo must stay first
    // because it is passed as the key column.
    const QStringList columns = {QStringLiteral("DeviceNo"),     QStringLiteral("DeviceName"),   QStringLiteral("MapNo"),
                                 QStringLiteral("DeviceEnabled"), QStringLiteral("DeviceID"),     QStringLiteral("DeviceSERIAL"),
                                 QStringLiteral("DeviceTypeNo"), QStringLiteral("DevicePortNo"), QStringLiteral("DeviceModeNo"),
                                 QStringLiteral("Description"),  QStringLiteral("ShowLeft"),     QStringLiteral("ShowTop")};
    QSqlQuery q(m_main);
    // The products name no port of a controller and, but for TORMIX's ControllerID, no address:
    // a new controller gets none (0, which no port or frame uses) and a stored one keeps the
    // address and port set in the suite.
    const QString update = tormix()
        ? QStringLiteral("UPDATE DeviceUnit SET DeviceName = ?, MapNo = ?, DeviceEnabled = ?, DeviceSERIAL = ?, "
                         "DeviceTypeNo = ?, DeviceModeNo = ?, Description = ?, ShowLeft = ?, ShowTop = ?, "
                         "DeviceID = ? WHERE DeviceNo = ?")
        : QStringLiteral("UPDATE DeviceUnit SET DeviceName = ?, MapNo = ?, DeviceEnabled = ?, DeviceSERIAL = ?, "
                         "DeviceTypeNo = ?, DeviceModeNo = ?, Description = ?, ShowLeft = ?, ShowTop = ? "
                         "WHERE DeviceNo = ?");
    for (int device : order) {
        const qsizetype i = last.value(device);
        const QString name = m_doors[i].deviceName;
        const int id = m_doors[i].id;
        const QString serial = m_doors[i].serial;
        const int type = importedDeviceType(m_build);
        // Follows the UPDATE, not the column list: name stands twice, for DeviceName and
        // Description. TORMIX adds the address after these nine values, and the controller number
        // for the WHERE always comes last.
        QVariantList values = {name, 1, 1, serial, type, 1, name, 35, 40};
        if (tormix())
            values << id;
        // Both statements run for each controller. The insert only creates a missing row, with
        // port 0, and the update then brings a new or stored row to the same values, so no prior
        // lookup is needed.
        if (!run(q, m_dialect.insertOrIgnore(QStringLiteral("DeviceUnit"), columns, {columns.first()}),
                 {device, name, 1, 1, id, serial, type, 0, 1, name, 35, 40})
            || !run(q, update, values + QVariantList{device}))
            return false;
        // Counts new and already stored controllers alike.
        ++m_counts->devices;
    }
    // What the selection's controllers still lack before they can be polled.
    if (!order.isEmpty()) {
        QVariantList selected;
        QStringList marks;
        for (int device : order) {
            selected << device;
            marks << QStringLiteral("?");
        }
        const QString in = marks.join(QLatin1String(", "));
        // Counted after the updates, so it tells what the table really holds: a new controller has
        // port 0 and counts here as long as DevicePort has no such row.
        if (!run(q,
                 QStringLiteral("SELECT COUNT(*) FROM DeviceUnit WHERE DeviceNo IN (%1) AND DevicePortNo NOT IN "
                                "(SELECT DevicePortNo FROM DevicePort)")
                     .arg(in),
                 selected))
            return false;
        m_counts->devicesWithoutPort = q.next() ? q.value(0).toInt() : 0;
        if (!run(q, QStringLiteral("SELECT COUNT(*) FROM DeviceUnit WHERE DeviceNo IN (%1) AND DeviceID < 1").arg(in),
                 selected))
            return false;
        m_counts->devicesWithoutAddress = q.next() ? q.value(0).toInt() : 0;
        q.finish();
    }
    if (!tormix())
        return true;
    // TORMIX: DeviceUnit holds exactly the selection.
    QVariantList kept;
    QStringList marks;
    for (int device : order) {
        kept << device;
        marks << QStringLiteral("?");
    }
    // An empty selection needs its own statement, since a NOT IN with an empty list is not valid
    // in every SQL dialect. It then removes all controllers.
    const QString sql = order.isEmpty()
        ? QStringLiteral("DELETE FROM DeviceUnit")
        : QStringLiteral("DELETE FROM DeviceUnit WHERE DeviceNo NOT IN (%1)").arg(marks.join(QLatin1String(", ")));
    if (!run(q, sql, kept))
        return false;
    m_counts->devicesRemoved = q.numRowsAffected();
    return true;
}

bool SelectionRun::doors()
{
    // A set, so several rows for the same controller and channel count as one door.
    QSet<Channel> selected;
    for (const SelectedDoor& door : m_doors)
        selected.insert({door.device, door.channel});

    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    // The order by DoorNo decides between duplicates: the lowest door number of a channel is met
    // first and kept, and later ones are put on the list for deletion.
    if (!run(q, QStringLiteral("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), {}))
        return false;
    QHash<Channel, int> stored;
    QVector<int> unselected;
    while (q.next()) {
        const int doorNo = q.value(0).toInt();
        const Channel channel(q.value(1).toInt(), q.value(2).toInt());
        if (!selected.contains(channel) || stored.contains(channel))
            unselected.append(doorNo);
        else
            stored.insert(channel, doorNo);
    }
    // The deletions wait until the reading is over because they reuse q; running one inside the
    // loop would discard the rows not yet read.
    for (int doorNo : unselected) {
        if (!run(q, QStringLiteral("DELETE FROM DoorUnit WHERE DoorNo = ?"), {doorNo}))
            return false;
        ++m_counts->doorsRemoved;
    }
    // Numbers in use: the doors kept and every door number stored punches carry.
    DoorNumbers numbers;
    // Loaded after the deletions, so the number of a deleted door is free again unless a stored
    // punch carries it.
    if (!numbers.load(m_main, m_error))
        return false;

    for (const SelectedDoor& door : m_doors) {
        const Channel channel(door.device, door.channel);
        // Spreads the doors over the map. TORMIX controller 3 lands at 90, 90 on a diagonal;
        // otherwise the channel sets the column and the controller the row, so controller 2,
        // channel 3 lands at left 105, top 80.
        const int showLeft = tormix() ? door.device * 30 : door.channel * 35;
        const int showTop = tormix() ? door.device * 30 : door.device * 40;
        const int image = tormix() ? 1 : 0;
        // These eleven values lead both the UPDATE and the INSERT below, so the two statements
        // must name the same columns in the same order before their own last values.
        const QVariantList values = {door.doorName, 1, QStringLiteral("1111111111"), 1, QString(), QString(),
                                     image,         image, showLeft, showTop, door.doorName};
        // A door already stored keeps its DoorNo, so punches that carry the number still point to
        // it. AttendanceSelect is set only by the INSERT, so an update leaves a changed setting
        // alone.
        if (const auto found = stored.constFind(channel); found != stored.constEnd()) {
            if (!run(q,
                     QStringLiteral("UPDATE DoorUnit SET DoorName = ?, MapNo = ?, EmergencyGroup = ?, Activate = ?, "
                                    "EntryArea = ?, ExitArea = ?, OnImage = ?, OffImage = ?, ShowLeft = ?, ShowTop = ?, "
                                    "Description = ? WHERE DoorNo = ?"),
                     values + QVariantList{*found}))
                return false;
            ++m_counts->doorsUpdated;
            continue;
        }
        // TORMIX numbers a controller's one door after the controller where that number is free.
        const int doorNo = numbers.take(tormix() ? door.device : 0, kHighestDoorNo);
        // 0 is never a valid door number; it means that no number up to the highest was free.
        if (doorNo == 0) {
            *m_error = QStringLiteral("The door numbers 1 to %1 are all in use.").arg(kHighestDoorNo);
            return false;
        }
        if (!run(q,
                 QStringLiteral("INSERT INTO DoorUnit (DoorName, MapNo, EmergencyGroup, Activate, EntryArea, ExitArea, "
                                "OnImage, OffImage, ShowLeft, ShowTop, Description, DoorNo, DeviceNo, DoorChannel, "
                                "AttendanceSelect) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 values + QVariantList{doorNo, door.device, door.channel, 1}))
            return false;
        // Makes a second row for the same channel an update of this door, where it would otherwise
        // be inserted twice.
        stored.insert(channel, doorNo);
        ++m_counts->doorsAppended;
    }
    return true;
}

} // namespace

int importedDeviceType(Build build) { return build == Build::TORMIX ? 5 : 2; }

// DoorMap has places for the controllers 0 to kDevices - 1, so a higher number could never be
// looked up by the event import. For TORMIX the controller number is used as a door number, hence
// the door limit.
int highestControllerNo(Build build) { return build == Build::TORMIX ? kHighestDoorNo : DoorMap::kDevices - 1; }

bool saveSelection(Build build, QSqlDatabase& main, const QVector<SourceDoor>& selection, DoorImportCounts* counts,
                   QString* error)
{
    DoorImportCounts these;
    QString message;
    SelectionRun run(build, main, &these, &message);
    // Parsing comes before the transaction, so a list that cannot be read as numbers ends the save
    // without opening one.
    const bool written = run.parse(selection) && inWriteTransaction(main, [&] {
        return run.devices() && run.doors();
    });
    if (!written) {
        if (error)
            *error = message.isEmpty() ? main.lastError().text() : message;
        return false;
    }
    // Refused rows do not make the save fail, so the caller learns of them only from these counts.
    if (counts)
        *counts = these;
    return true;
}

bool readSelection(Build build, QSqlDatabase& main, QVector<SourceDoor>* selection, QString* error)
{
    QSqlQuery q(main);
    q.setForwardOnly(true);
    // TORMIX puts the address and serial number where the other builds have channel and door name,
    // the same places from which parse() takes them. For the other builds the join leaves out
    // controllers without a door.
    const bool read = build == Build::TORMIX
        ? q.exec(QStringLiteral("SELECT DeviceNo, DeviceName, DeviceID, DeviceSERIAL FROM DeviceUnit ORDER BY DeviceNo"))
        : q.exec(QStringLiteral("SELECT T1.DeviceNo, T1.DeviceName, T2.DoorChannel, T2.DoorName FROM DoorUnit T2, "
                                "DeviceUnit T1 WHERE T1.DeviceNo = T2.DeviceNo ORDER BY T1.DeviceNo, T2.DoorNo"));
    // error must not be null here, unlike in saveSelection.
    if (!read) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        SourceDoor row;
        row.deviceNo = q.value(0).toString().trimmed();
        row.deviceName = leftCharacters(q.value(1).toString().trimmed(), kNameWidth);
        row.doorChannel = leftCharacters(q.value(2).toString().trimmed(), build == Build::TORMIX ? kNameWidth : kNumberWidth);
        row.doorName = leftCharacters(q.value(3).toString().trimmed(), kNameWidth);
        // Appends to the list, so a caller who wants only the stored doors must pass an empty one.
        selection->append(row);
    }
    return true;
}

} // namespace qz::accessimport
