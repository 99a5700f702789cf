#include "WorkTimeRules.h"

#include "qz/leave/ClockText.h"

#include <algorithm>
#include <vector>

namespace qz::worktime {

WorkShift WorkShift::fromTexts(bool flexible, int totalTime, const std::array<QString, 7>& startTexts,
                               const std::array<QString, 7>& endTexts,
                               const std::array<QString, 7>& effectiveStartTexts,
                               const std::array<QString, 7>& effectiveEndTexts)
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
        shift.effectiveStart[k] = leave::parseClock(effectiveStartTexts[k]).value_or(-1);
        shift.effectiveEnd[k] = leave::parseClock(effectiveEndTexts[k]).value_or(-1);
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

int WorkShift::nextDayEnd() const
{
    const size_t last = size_t(lastSection());
    if (last == 0 || end[last] < 1440)
        return -1;
    const int ownEnd = end[last] - 1440;
    // The analysis places the effective end on the next day when it lies before the effective
    // start, or when the whole section lies on the next day.
    const int effectiveEndAt = effectiveEnd[last];
    const bool nextDay = effectiveEndAt >= 0
        && (start[last] >= 1440 || (effectiveStart[last] >= 0 && effectiveEndAt / 60 < effectiveStart[last] / 60));
    return nextDay ? std::max(ownEnd, effectiveEndAt) : ownEnd;
}

int WorkShift::opening() const
{
    size_t first = 0;
    for (size_t k = 1; k <= 6 && first == 0; ++k)
        if (defined[k])
            first = k;
    if (first == 0)
        return -1;
    const int effective = effectiveStart[first];
    return effective >= 0 && effective <= start[first] ? effective : start[first];
}

namespace {

// The gaps between the sections the day spans: after section k when the section ends in an
// hour after the first punch's and the last punch's hour reaches the next section's start.
int spannedGaps(const WorkShift& s, int firstHour, int lastHour, bool flexible)
{
    int gaps = 0;
    for (int k = 1; k <= 5; ++k) {
        const size_t a = size_t(k), b = size_t(k + 1);
        if (!s.defined[a] || !s.defined[b])
            continue;
        const int nextStartHour = s.start[b] / 60;
        // Overlapping sections leave no gap.
        if (s.end[a] / 60 > firstHour && lastHour >= nextStartHour && (!flexible || nextStartHour != 0))
            gaps += std::max(0, s.start[b] - s.end[a]);
    }
    return gaps;
}

int fixedDay(const WorkShift& s, int first, int last)
{
    const int lastK = s.lastSection();
    if (lastK == 0 || !s.defined[1])
        return 0;
    int fh = first / 60, fm = first % 60, lh = last / 60, lm = last % 60;
    const auto hour = [](int minute) { return minute / 60; };
    const auto minute = [](int m) { return m % 60; };
    const int sh1 = hour(s.start[1]), sm1 = minute(s.start[1]);
    const int lastEndMinute = minute(s.end[size_t(lastK)]);
    // The first punch is moved to the shift's start; a late first punch caps the last minute.
    if (sh1 > fh) {
        fh = sh1;
        fm = sm1;
    } else if (sh1 == fh) {
        fm = std::max(fm, sm1);
    } else {
        lm = std::min(lm, lastEndMinute);
    }
    // The last punch is held to the end of section 2 when it falls between sections 2 and 3,
    // and its minute to the last section's end minute past section 3.
    const bool has2 = s.defined[2], has3 = s.defined[3];
    const int eh2 = has2 ? hour(s.end[2]) : 0, eh3 = has3 ? hour(s.end[3]) : 0;
    if (lh <= fh) {
        lh = fh;
        lm = fm;
    } else if (has2 && eh2 < lh && (!has3 || lh < eh3)) {
        lh = eh2;
        lm = minute(s.end[2]);
    } else if (has2 && has3 && lh > eh2 && lh >= eh3) {
        lm = std::min(lm, lastEndMinute);
    }
    const int span = (lh * 60 + lm) - (fh * 60 + fm);
    if (span <= 0)
        return 0;
    return std::max(0, span - spannedGaps(s, fh, lh, false));
}

} // namespace

int dayMinutes(const WorkShift* shift, int first, int last)
{
    if (shift == nullptr)
        return std::max(0, last - first);
    if (!shift->flexible)
        return fixedDay(*shift, first, last);
    const int span = last - first;
    if (span <= 0)
        return 0;
    return std::max(0, span - spannedGaps(*shift, first / 60, last / 60, true));
}

} // namespace qz::worktime
