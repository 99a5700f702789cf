/*
 * Gives the latest storable day and steps forward without ever passing that limit.
 */
#include "qz/StoredDate.h"

namespace qz {

QDate latestStoredDate()
{
    return QDate(9999, 12, 31);
}

std::optional<QDate> storedDayAfter(const QDate& day)
{
    if (!day.isValid() || day >= latestStoredDate())
        return std::nullopt;
    return day.addDays(1);
}

} // namespace qz
