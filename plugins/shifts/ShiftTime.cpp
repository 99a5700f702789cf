#include "ShiftTime.h"

#include "qz/leave/ClockText.h"

#include <algorithm>
#include <vector>

namespace qz::shifts {

namespace {

int numberOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

constexpr int kDayMinutes = 1440;

int minutesOfDay(const ClockTime& time) { return time.hour * 60 + time.minute; }

// Whether two sections share a minute by the clock, each running past midnight where its end lies
// before its start; sections that only meet do not.
bool overlapByTheClock(const qz::leave::Section& a, const qz::leave::Section& b)
{
    const auto span = [](const qz::leave::Section& s) {
        return std::pair(s.start, s.end < s.start ? s.end + kDayMinutes : s.end);
    };
    const auto [aStart, aEnd] = span(a);
    const auto [bStart, bEnd] = span(b);
    for (int day : {-kDayMinutes, 0, kDayMinutes})
        if (aStart < bEnd + day && bStart + day < aEnd)
            return true;
    return false;
}

// A time moved by delta minutes, wrapped into one day.
QString shifted(const ClockTime& time, int delta)
{
    const int minutes = ((minutesOfDay(time) + delta) % 1440 + 1440) % 1440;
    return formatClock(minutes / 60, minutes % 60);
}

} // namespace

bool isEmptyTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String(":");
}

bool isClockTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() != 5 || trimmed[2] != u':')
        return false;
    for (int i : {0, 1, 3, 4})
        if (trimmed[i] < u'0' || trimmed[i] > u'9')
            return false;
    const ClockTime clock = clockOf(trimmed);
    return clock.hour <= 23 && clock.minute <= 59;
}

bool isEmptyOrClockTime(const QString& text) { return isEmptyTime(text) || isClockTime(text); }

ClockTime clockOf(const QString& text)
{
    return {numberOrZero(text.mid(0, 2)), numberOrZero(text.mid(3, 2))};
}

QString formatClock(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

int minutesSpan(const ClockTime& start, const ClockTime& end)
{
    return minutesOfDay(end) - minutesOfDay(start) + (end.hour < start.hour ? 1440 : 0);
}

std::optional<SectionProblem> sectionFault(const ShiftSections& sections)
{
    for (int k = 0; k < kSections; ++k) {
        const SectionTimes& section = sections[size_t(k)];
        if (!isEmptyOrClockTime(section.start))
            return SectionProblem{SectionFault::NotClockTime, k, true};
        if (!isEmptyOrClockTime(section.end))
            return SectionProblem{SectionFault::NotClockTime, k, false};
    }
    for (int k = 0; k < kSections; ++k) {
        const SectionTimes& section = sections[size_t(k)];
        const bool noStart = isEmptyTime(section.start);
        const bool noEnd = isEmptyTime(section.end);
        if (section.startRequired && noStart)
            return SectionProblem{SectionFault::RequiredTimeMissing, k, true};
        if (section.endRequired && noEnd)
            return SectionProblem{SectionFault::RequiredTimeMissing, k, false};
        if (noStart != noEnd)
            return SectionProblem{SectionFault::StartOrEndMissing, k, noStart};
        // A start equal to the end would be a section of no minutes, whose punches nothing
        // could match.
        if (!noStart && minutesOfDay(clockOf(section.start)) == minutesOfDay(clockOf(section.end)))
            return SectionProblem{SectionFault::NoLength, k, false};
    }
    // The sections on the time line of the shift's day: a section that starts inside the one
    // before it (08:00-12:00, then 11:30-17:00) stays there and overlaps it, and the whole shift
    // lies within 24 hours of its first start.
    std::vector<int> numbers;
    std::vector<qz::leave::Section> clock;
    for (int k = 0; k < kSections; ++k) {
        const SectionTimes& section = sections[size_t(k)];
        if (isEmptyTime(section.start))
            continue;
        numbers.push_back(k);
        clock.push_back({minutesOfDay(clockOf(section.start)), minutesOfDay(clockOf(section.end))});
    }
    std::vector<qz::leave::Section> placed = clock;
    qz::leave::placeOnShiftDay(placed);
    for (size_t i = 1; i < placed.size(); ++i) {
        if (placed[i].start < placed[i - 1].end)
            return SectionProblem{SectionFault::Overlapping, numbers[i], true};
        // The section before it ends on the shift's own day and this one was put on the next
        // day: only because it starts before that one ends. Lying across it by the clock, it
        // was meant on the same day, where it overlaps it (such a section always ends more than
        // 24 hours after the shift's first start).
        const bool putOnNextDay = placed[i - 1].end < kDayMinutes && placed[i].start >= kDayMinutes;
        if (putOnNextDay && overlapByTheClock(clock[i], clock[i - 1]))
            return SectionProblem{SectionFault::OverlappingByTheClock, numbers[i], true};
    }
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i].end - placed.front().start > kDayMinutes)
            return SectionProblem{SectionFault::PastADay, numbers[i], false};
    return std::nullopt;
}

int sumSectionMinutes(const ShiftSections& sections)
{
    int total = 0;
    for (const SectionTimes& section : sections) {
        if (isEmptyTime(section.start))
            break;
        total += minutesSpan(clockOf(section.start), clockOf(section.end));
    }
    return total;
}

namespace {

// Minutes before a start from which a punch counts for it, and after an end up to which a punch
// counts for it: 2 h 10 min after an end whose punch is required, 10 minutes after one that is not.
constexpr int kStartLead = 70;
constexpr int kRequiredEndReach = 130;
constexpr int kEndReach = 10;

int endReach(const SectionTimes& section) { return section.endRequired ? kRequiredEndReach : kEndReach; }

// Minutes from the end of one section to the start of the next.
int breakMinutes(const SectionTimes& before, const SectionTimes& after)
{
    return (minutesSpan(clockOf(before.end), clockOf(after.start)) % 1440 + 1440) % 1440;
}

// Where the end window of section index and the start window of the section after it would
// overlap and both punches are required, the minutes after the end at which the one stops and the
// other begins: the middle of the break, so that each punch of the break counts for the nearer of
// the two, or, where one of the windows is shorter than half the break, that window's own edge.
// nullopt when the windows keep apart, when either punch is not required (its window takes
// nothing, so the other keeps its whole width and the one punch of the break finds its side), or
// when there is no next section.
std::optional<int> breakSplit(const ShiftSections& sections, int index)
{
    if (index + 1 >= kSections)
        return std::nullopt;
    const SectionTimes& section = sections.at(size_t(index));
    const SectionTimes& next = sections.at(size_t(index + 1));
    if (isEmptyTime(section.end) || isEmptyTime(next.start) || !section.endRequired || !next.startRequired)
        return std::nullopt;
    const int gap = breakMinutes(section, next);
    if (kRequiredEndReach + kStartLead <= gap)
        return std::nullopt;
    return std::clamp((gap + 1) / 2, gap - kStartLead, kRequiredEndReach);
}

} // namespace

SectionThresholds presetThresholds(const ShiftSections& sections, int index)
{
    const SectionTimes& section = sections.at(size_t(index));
    SectionThresholds t;
    const ClockTime start = clockOf(section.start);
    if (section.startRequired || !isEmptyTime(section.start)) {
        int lead = kStartLead;
        if (const std::optional<int> split = index > 0 ? breakSplit(sections, index - 1) : std::nullopt)
            lead = breakMinutes(sections.at(size_t(index - 1)), section) - *split;
        t.effectiveStart = shifted(start, -lead);
        t.laterLate = shifted(start, 5);
        t.laterAbsent = shifted(start, 55);
    } else {
        t.effectiveStart = section.start;
        t.laterLate = kEmptyTime;
        t.laterAbsent = kEmptyTime;
    }
    const ClockTime end = clockOf(section.end);
    if (section.endRequired || !isEmptyTime(section.end)) {
        t.effectiveEnd = shifted(end, breakSplit(sections, index).value_or(endReach(section)));
        t.advanceEarly = shifted(end, -5);
        t.advanceAbsent = shifted(end, -30);
    } else {
        t.effectiveEnd = section.end;
        t.advanceEarly = kEmptyTime;
        t.advanceAbsent = kEmptyTime;
    }
    return t;
}

int barOrigin(const QString& firstStart)
{
    const int origin = clockOf(firstStart).hour - 3;
    return origin < 0 ? origin + 24 : origin;
}

int timeToBarX(const QString& time, int origin)
{
    const ClockTime clock = clockOf(time);
    int hours = clock.hour - origin;
    if (hours < 0)
        hours += 24;
    return hours * 120 + kBarMargin + clock.minute * 2;
}

QString barXToTime(int x, int scroll, int origin)
{
    const int a = x + scroll - kBarMargin;
    int hour = a / 120 + origin;
    if (hour >= 24)
        hour -= 24;
    return formatClock(hour, (a % 120) / 2);
}

} // namespace qz::shifts
