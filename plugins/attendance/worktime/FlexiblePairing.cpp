/*
 * Parses punch times, thins and pairs the punches into holder-days, and adds up the minutes
 * worked. add compares a punch only with the last holder-day and the last counted time, so punches
 * must arrive grouped by holder and date and in time order; punchOrder gives the key for that
 * sorting, readPunchTime the time to pass on. The counted texts of a day are paired by position,
 * and holderTotals sums those pairs over neighbouring days of one holder.
 */
#include "FlexiblePairing.h"

#include "qz/KeyText.h"
#include "qz/leave/ClockText.h"

namespace qz::attendance {

namespace {

// A whole number of one or two digits, as the parts of a clock text are written.
std::optional<int> clockPart(QStringView text)
{
    // Both "7" and "07" pass, while a sign, a blank or a third digit is refused. The value can
    // reach 99, so the caller checks the range.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Whether a punch at minute of the day ends the holder-day's first confirmed leave.
bool endsLeave(const FlexibleLeave& leave, int minute)
{
    const std::optional<int> from = leave::parseClock(leave.fromTime);
    const std::optional<int> to = leave::parseClock(leave.toTime);
    // A leave 09:00 to 12:00 drops a punch at 12:00, but one whose two times are both 12:00 drops
    // nothing. An unreadable end never matches; an unreadable start does not prevent a match.
    return to && *to == minute && (!from || *from != minute);
}

} // namespace

int stageCount(FlexibleStages stages)
{
    return stages == FlexibleStages::Six ? 6 : 3;
}

int countedLimit(FlexibleStages stages)
{
    return 2 * stageCount(stages);
}

namespace {

// The hour stays 24 here because the callers differ: readPunchTime turns it into 0, punchOrder
// needs it to sort after 23:59:59.
struct PunchClock {
    int hour, minute, second;
};

// The parts of a punch time as written, the hour up to 24.
std::optional<PunchClock> punchClock(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype first = trimmed.indexOf(u':');
    if (first < 0)
        return std::nullopt;
    // Without a second colon the seconds are 0. A third colon would fall into the seconds part,
    // which clockPart then refuses.
    const qsizetype second = trimmed.indexOf(u':', first + 1);
    const std::optional<int> hour = clockPart(trimmed.first(first));
    const std::optional<int> minute = clockPart(second < 0 ? trimmed.sliced(first + 1) : trimmed.sliced(first + 1, second - first - 1));
    const std::optional<int> seconds = second < 0 ? std::optional<int>(0) : clockPart(trimmed.sliced(second + 1));
    if (!hour || !minute || !seconds || *hour > 24 || *minute > 59 || *seconds > 59)
        return std::nullopt;
    return PunchClock{*hour, *minute, *seconds};
}

} // namespace

std::optional<ClockTime> readPunchTime(const QString& text)
{
    const std::optional<PunchClock> clock = punchClock(text);
    if (!clock)
        return std::nullopt;
    return ClockTime{clock->hour == 24 ? 0 : clock->hour, clock->minute};
}

std::optional<int> punchOrder(const QString& text)
{
    const std::optional<PunchClock> clock = punchClock(text);
    if (!clock)
        return std::nullopt;
    // 23:59:59 gives 86399 and 24:05 gives 86700, so the punch after midnight stays last in its
    // day.
    return (clock->hour * 60 + clock->minute) * 60 + clock->second;
}

QString minutesText(int minutes)
{
    return clockText(minutes / 60, minutes % 60);
}

QString durationText(qint64 minutes, const DurationUnits& units)
{
    const qint64 hours = minutes / 60;
    return QString::number(hours / 24) + units.day + QString::number(hours % 24) + units.hour
           + QString::number(minutes % 60) + units.minute;
}

std::optional<int> FlexibleDay::stageMinutes(int stage) const
{
    // With three punches counted, stage 0 is complete, but stage 1 needs four and has no minutes
    // yet.
    if (counted.size() < 2 * stage + 2)
        return std::nullopt;
    const ClockTime start = parseClock(counted.at(2 * stage));
    const ClockTime end = parseClock(counted.at(2 * stage + 1));
    return clockMinutesBetween(start.hour, start.minute, end.hour, end.minute);
}

std::optional<int> FlexibleDay::stagesMinutes(int first, int count) const
{
    // The sum stays unset until a stage is complete, so a caller can tell no finished stage from
    // one of 0 minutes.
    std::optional<int> sum;
    for (int stage = first; stage < first + count; ++stage)
        if (const std::optional<int> minutes = stageMinutes(stage))
            sum = sum.value_or(0) + *minutes;
    return sum;
}

int FlexibleDay::totalMinutes() const
{
    // The division drops a last punch without a partner: five counted punches make two stages.
    return stagesMinutes(0, int(counted.size()) / 2).value_or(0);
}

FlexiblePairing::FlexiblePairing(FlexibleStages stages, int leastPeriod)
    : m_limit(countedLimit(stages)), m_leastPeriod(leastPeriod)
{
}

void FlexiblePairing::add(const QString& holderNo, const QDate& date, const ClockTime& time, const FlexibleLeave* leave)
{
    // This comes before a day is opened, so a dropped punch neither starts a holder-day nor moves
    // m_last.
    if (leave && endsLeave(*leave, time.hour * 60 + time.minute))
        return;
    if (m_days.empty() || m_days.back().date != date || !sameKey(m_days.back().holderNo, holderNo)) {
        m_days.push_back({holderNo, date, {clockText(time.hour, time.minute)}});
        m_last = time;
        return;
    }
    QStringList& counted = m_days.back().counted;
    // The test for the same minute is needed when the least period is 0, which would otherwise let
    // a repeated punch count.
    if (counted.size() >= m_limit || (time.hour == m_last.hour && time.minute == m_last.minute))
        return;
    // The gap runs from the last counted punch, not the last one read: with a least period of 30,
    // after 08:00 a punch at 08:20 is dropped and one at 08:35 counts.
    if (clockMinutesBetween(m_last.hour, m_last.minute, time.hour, time.minute) >= m_leastPeriod) {
        counted << clockText(time.hour, time.minute);
        m_last = time;
    }
}

std::vector<FlexibleHolderTotal> holderTotals(const std::vector<FlexibleDay>& days)
{
    std::vector<FlexibleHolderTotal> totals;
    for (const FlexibleDay& day : days) {
        if (day.holderNo.isEmpty())
            continue;
        // Only the last total is compared, so a holder whose days are not together would get
        // several entries.
        if (totals.empty() || !sameKey(totals.back().holderNo, day.holderNo))
            totals.push_back({day.holderNo, 0});
        totals.back().minutes += day.totalMinutes();
    }
    return totals;
}

} // namespace qz::attendance
