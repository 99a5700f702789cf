#include "FlexiblePairing.h"

#include "qz/leave/ClockText.h"

namespace qz::attendance {

namespace {

// A whole number of one or two digits, as the parts of a clock text are written.
std::optional<int> clockPart(const QString& text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !text.at(0).isDigit() || !text.back().isDigit())
        return std::nullopt;
    return value;
}

bool sameHolder(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether a punch at minute of the day ends the holder-day's first confirmed leave.
bool endsLeave(const FlexibleLeave& leave, int minute)
{
    const std::optional<int> from = leave::parseClock(leave.fromTime);
    const std::optional<int> to = leave::parseClock(leave.toTime);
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

std::optional<ClockTime> readPunchTime(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const std::optional<int> hour = clockPart(parts.at(0));
    const std::optional<int> minute = clockPart(parts.at(1));
    if (!hour || !minute || *hour > 24 || *minute > 59 || (parts.size() == 3 && !clockPart(parts.at(2))))
        return std::nullopt;
    return ClockTime{*hour == 24 ? 0 : *hour, *minute};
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
    if (counted.size() < 2 * stage + 2)
        return std::nullopt;
    const ClockTime start = parseClock(counted.at(2 * stage));
    const ClockTime end = parseClock(counted.at(2 * stage + 1));
    return clockMinutesBetween(start.hour, start.minute, end.hour, end.minute);
}

std::optional<int> FlexibleDay::stagesMinutes(int first, int count) const
{
    std::optional<int> sum;
    for (int stage = first; stage < first + count; ++stage)
        if (const std::optional<int> minutes = stageMinutes(stage))
            sum = sum.value_or(0) + *minutes;
    return sum;
}

int FlexibleDay::totalMinutes() const
{
    return stagesMinutes(0, int(counted.size()) / 2).value_or(0);
}

FlexiblePairing::FlexiblePairing(FlexibleStages stages, int leastPeriod)
    : m_limit(countedLimit(stages)), m_leastPeriod(leastPeriod)
{
}

void FlexiblePairing::add(const QString& holderNo, const QDate& date, const ClockTime& time, const FlexibleLeave* leave)
{
    if (leave && endsLeave(*leave, time.hour * 60 + time.minute))
        return;
    const QString text = clockText(time.hour, time.minute);
    if (m_days.empty() || !sameHolder(m_days.back().holderNo, holderNo) || m_days.back().date != date) {
        m_days.push_back({holderNo, date, {text}});
        return;
    }
    QStringList& counted = m_days.back().counted;
    if (counted.size() >= m_limit || counted.back() == text)
        return;
    const ClockTime last = parseClock(counted.back());
    if (clockMinutesBetween(last.hour, last.minute, time.hour, time.minute) >= m_leastPeriod)
        counted << text;
}

std::vector<FlexibleHolderTotal> holderTotals(const std::vector<FlexibleDay>& days)
{
    std::vector<FlexibleHolderTotal> totals;
    for (const FlexibleDay& day : days) {
        if (day.holderNo.isEmpty())
            continue;
        if (totals.empty() || !sameHolder(totals.back().holderNo, day.holderNo))
            totals.push_back({day.holderNo, 0});
        totals.back().minutes += day.totalMinutes();
    }
    return totals;
}

} // namespace qz::attendance
