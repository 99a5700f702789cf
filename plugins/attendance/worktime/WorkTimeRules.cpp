#include "WorkTimeRules.h"

#include "qz/leave/ClockText.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace qz::worktime {

WorkShift WorkShift::fromTexts(bool flexible, int totalTime, const std::array<QString, 7>& startTexts,
                               const std::array<QString, 7>& endTexts)
{
    WorkShift shift;
    shift.flexible = flexible;
    shift.totalTime = totalTime;
    std::vector<int> numbers;
    std::vector<leave::Section> placed;
    for (int k = 1; k <= 6; ++k) {
        const std::optional<int> start = leave::parseClock(startTexts[size_t(k)]);
        const std::optional<int> end = leave::parseClock(endTexts[size_t(k)]);
        if (!start || !end)
            continue;
        numbers.push_back(k);
        placed.push_back({*start, *end});
    }
    // Each section on the day it lies on, as every reader of a shift places it.
    leave::placeOnShiftDay(placed);
    for (size_t i = 0; i < placed.size(); ++i) {
        const size_t k = size_t(numbers[i]);
        shift.defined[k] = true;
        shift.start[k] = placed[i].start;
        shift.end[k] = placed[i].end;
    }
    return shift;
}

int WorkShift::lastSection() const
{
    for (int k = 6; k >= 1; --k) {
        if (defined[size_t(k)])
            return k;
    }
    return 0;
}

namespace {

// The minutes of from..to that lie in the shift's sections, sections that overlap counted once.
int minutesInSections(const WorkShift& s, int from, int to)
{
    std::vector<std::pair<int, int>> sections;
    for (size_t k = 1; k <= 6; ++k)
        if (s.defined[k])
            sections.emplace_back(s.start[k], s.end[k]);
    std::sort(sections.begin(), sections.end());
    int minutes = 0, counted = from; // from..counted is counted already
    for (const auto& [start, end] : sections) {
        const int a = std::max(start, counted), b = std::min(end, to);
        if (b > a) {
            minutes += b - a;
            counted = b;
        }
    }
    return minutes;
}

// The minutes of from..to on the shift's timeline less the breaks between its sections that
// they span, in part or whole; a time before the first section's start or after the last
// section's end is no break.
int lessBreaks(const WorkShift& s, int from, int to)
{
    if (to <= from)
        return 0;
    int earliest = INT_MAX, latest = INT_MIN;
    for (size_t k = 1; k <= 6; ++k)
        if (s.defined[k]) {
            earliest = std::min(earliest, s.start[k]);
            latest = std::max(latest, s.end[k]);
        }
    if (earliest > latest)
        return to - from;
    const int spanned = std::max(0, std::min(to, latest) - std::max(from, earliest));
    return to - from - (spanned - minutesInSections(s, from, to));
}

// A fixed shift counts from the first punch, held to the first section's start, to the last,
// held to the last section's end when the shift has more than one section or the first punch
// came after the start; a punch in a break counts from or to the break's edge. A shift of one
// section arrived at on time counts the minutes after its end as well.
int fixedDay(const WorkShift& s, int first, int last)
{
    const int lastK = s.lastSection();
    if (lastK == 0 || !s.defined[1])
        return 0;
    int sections = 0;
    for (size_t k = 1; k <= 6; ++k)
        sections += s.defined[k] ? 1 : 0;
    const int from = std::max(first, s.start[1]);
    const int to = sections > 1 || first > s.start[1] ? std::min(last, s.end[size_t(lastK)]) : last;
    return lessBreaks(s, from, to);
}

} // namespace

int dayMinutes(const WorkShift* shift, int first, int last)
{
    if (shift == nullptr)
        return std::max(0, last - first);
    if (!shift->flexible)
        return fixedDay(*shift, first, last);
    return lessBreaks(*shift, first, last);
}

} // namespace qz::worktime
