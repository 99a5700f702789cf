#pragma once
// The doors of the main database by controller and channel, as the door event imports find
// them: device numbers 0 to 9998 and channels 0 to 19; a DoorUnit row outside these ranges is
// not entered, and of two rows of one device and channel the one with the larger DoorNo wins
// (the later one by device, channel and number).
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace qz::accessimport {

class DoorMap {
public:
    static constexpr int kDevices = 9999;
    static constexpr int kChannels = 20;

    // Fills the map afresh from DoorUnit; false with the database's message.
    bool load(QSqlDatabase& db, QString* error);
    // The DoorNo of the door on that channel of that device; 0 for none, also outside the map.
    int door(int device, int channel) const;

private:
    std::vector<int> m_doors;
};

} // namespace qz::accessimport
