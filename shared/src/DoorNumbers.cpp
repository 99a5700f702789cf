/*
 * Collects the door numbers already found in the unit, record and leave tables, then hands out
 * numbers outside that set. take reads and extends the set load builds, so load comes first.
 */
#include "qz/DoorNumbers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz {

bool DoorNumbers::load(QSqlDatabase& db, QString* error)
{
    m_used.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // LeaveData.DoorNo is text: the number a confirmation will write its punch at.
    for (const char* sql : {"SELECT DoorNo FROM DoorUnit", "SELECT DISTINCT DoorNo FROM IOData WHERE DoorNo > 0",
                            "SELECT DISTINCT DoorNo FROM DIDOData WHERE DoorNo > 0",
                            "SELECT DISTINCT DoorNo FROM AlarmData WHERE DoorNo > 0",
                            "SELECT DISTINCT DoorNo FROM LeaveData WHERE CreatIOData = 1"}) {
        if (!query.exec(QString::fromLatin1(sql))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        // Text that is no number goes in as 0.
        while (query.next())
            m_used.insert(query.value(0).toString().trimmed().toInt());
    }
    return true;
}

int DoorNumbers::take(int preferred, int highest)
{
    // With 1, 2 and 4 used, take(4, 8) gives 3, the lowest free number; 0 means none is left.
    int number = preferred <= highest && isFree(preferred) ? preferred : 0;
    for (int candidate = 1; number == 0 && candidate <= highest; ++candidate)
        if (isFree(candidate))
            number = candidate;
    if (number > 0)
        m_used.insert(number);
    return number;
}

} // namespace qz
