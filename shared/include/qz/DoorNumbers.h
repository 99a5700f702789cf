#pragma once
// The number a new door takes, by one rule for every writer of doors (the door selection of
// the access-data import, the device library's event store, the punch import): the smallest
// number from 1 that no door row has and no stored record carries: a punch, a door event, an
// alarm, or a leave whose confirmation writes a punch at its door. A record whose door was
// removed thus keeps naming that door, or none, and never a door made later.
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace qz {

// The highest number the imports give a new door (the device library keeps to its own table's).
inline constexpr int kHighestDoorNo = 99999;

class DoorNumbers {
public:
    // Reads the numbers in use: those of DoorUnit and those IOData, DIDOData, AlarmData and the
    // punch-writing rows of LeaveData carry. False, with the database's message in error, when
    // they cannot be read.
    bool load(QSqlDatabase& db, QString* error = nullptr);
    bool isFree(int number) const { return number > 0 && !m_used.contains(number); }
    // Takes preferred when it is free, else the smallest free number; the number is in use
    // afterwards. 0 when no number up to highest is free.
    int take(int preferred, int highest);

private:
    QSet<int> m_used;
};

} // namespace qz
