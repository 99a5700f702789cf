/*
 * Keeps the door numbers of DoorUnit in one flat array, so that a controller and channel lead to
 * their door by index after a single query.
 */
#include "qz/accessimport/DoorMap.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::accessimport {

namespace {

bool inside(int device, int channel)
{
    return device >= 0 && device < DoorMap::kDevices && channel >= 0 && channel < DoorMap::kChannels;
}

} // namespace

bool DoorMap::load(QSqlDatabase& db, QString* error)
{
    m_doors.assign(static_cast<size_t>(kDevices) * kChannels, 0);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DeviceNo, DoorChannel, DoorNo FROM DoorUnit ORDER BY DeviceNo, DoorChannel, DoorNo"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const int device = q.value(0).toInt();
        const int channel = q.value(1).toInt();
        // Rows come ordered by DoorNo within a channel, so of duplicates the highest number stays.
        if (inside(device, channel))
            m_doors[static_cast<size_t>(device) * kChannels + static_cast<size_t>(channel)] = q.value(2).toInt();
    }
    return true;
}

int DoorMap::door(int device, int channel) const
{
    // The empty test covers a lookup before load() has sized the array; 0 means no door.
    if (!inside(device, channel) || m_doors.empty())
        return 0;
    return m_doors[static_cast<size_t>(device) * kChannels + static_cast<size_t>(channel)];
}

} // namespace qz::accessimport
