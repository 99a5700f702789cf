#pragma once
// Flexible working time without shifts: the punches of each holder-day, taken in time order,
// are thinned by the least period (a punch counts only that long after the last counted one)
// and paired by rank into work stages (1st-2nd, 3rd-4th, ...), three or six a day.
#include "engine/ClockText.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::attendance {

enum class FlexibleStages { Three, Six };

int stageCount(FlexibleStages stages);   // 3 or 6
int countedLimit(FlexibleStages stages); // two punches per stage: 6 or 12

// A punch time "HH:MM" or "HH:MM:SS", read at its colons. Controllers stamp the minutes after
// midnight that still belong to the day as hour 24, so 24:05 reads as 00:05 of the same date.
// nullopt when the text forms no time (an hour above 24, a minute above 59, not numbers).
std::optional<ClockTime> readPunchTime(const QString& text);
// Where a punch time falls in its date, in seconds from midnight, for putting the punches of a
// day in time order whatever their texts' padding ("7:55:00" before "17:05:00"); hour 24
// follows 23:59:59. nullopt when readPunchTime reads no time.
std::optional<int> punchOrder(const QString& text);

// Minutes as hours and minutes "HH:MM" (605 -> "10:05"; 100 hours or more give three digits).
QString minutesText(int minutes);

// A total as days, hours and minutes, each number followed by its unit text, a day counting
// 24 hours (1530 minutes with "D", "H", "M" -> "1D1H30M").
struct DurationUnits {
    QString day;
    QString hour;
    QString minute;
};
QString durationText(qint64 minutes, const DurationUnits& units);

// The counted punches of one holder-day ("HH:MM", in the order counted) and their stages.
struct FlexibleDay {
    QString holderNo;
    QDate date;
    QStringList counted;

    // Minutes of stage k (0-based: the punches of ranks 2k+1 and 2k+2), across midnight when
    // its end lies before its start; nullopt while it lacks its end.
    std::optional<int> stageMinutes(int stage) const;
    // Minutes of count stages from first on; nullopt when none of them has its end.
    std::optional<int> stagesMinutes(int first, int count) const;
    int totalMinutes() const; // every stage that has its end
};

// The first confirmed leave of a holder-day (earliest FromTime): its times as stored.
struct FlexibleLeave {
    QString fromTime;
    QString toTime;
};

// Pairs punches read in holder, date and time order into holder-days.
class FlexiblePairing {
public:
    FlexiblePairing(FlexibleStages stages, int leastPeriod);

    // Takes one punch. A punch that ends the holder-day's first confirmed leave (its time is the
    // leave's ToTime and not its FromTime) is left out, as if it had not been read. Otherwise a
    // punch of another holder or date opens a new holder-day with it as first counted punch; on
    // the same holder-day it counts when fewer than the limit are counted, it differs from the
    // last counted time and comes at least the least period after it. Holder numbers are
    // compared without regard to case.
    void add(const QString& holderNo, const QDate& date, const ClockTime& time, const FlexibleLeave* leave);

    // The holder-days so far, in the order read.
    const std::vector<FlexibleDay>& days() const { return m_days; }
    std::vector<FlexibleDay> takeDays() { return std::move(m_days); }

private:
    int m_limit;
    int m_leastPeriod;
    std::vector<FlexibleDay> m_days;
    ClockTime m_last; // the last counted punch of the open holder-day
};

// One holder's worked minutes over the period: the sum of its holder-days' stages.
struct FlexibleHolderTotal {
    QString holderNo;
    qint64 minutes = 0;
};

// The totals of consecutive holder-days of the same holder, in the order of the days; days
// without a holder number count for nobody.
std::vector<FlexibleHolderTotal> holderTotals(const std::vector<FlexibleDay>& days);

} // namespace qz::attendance
