/*
 * Supplies the system's local date and works out the calendar month around a clock's today.
 */
#include "engine/Clock.h"

namespace qz::attendance {

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

const Clock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

DateRange currentMonthRange(const Clock& clock)
{
    // Read once, so that year and month cannot straddle midnight.
    const QDate today = clock.today();
    const QDate first(today.year(), today.month(), 1);
    return {first, first.addDays(first.daysInMonth() - 1)};
}

} // namespace qz::attendance
