#include "engine/PunchDays.h"

#include "engine/Passages.h"
#include "engine/ShiftWindows.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace qz::attendance {

std::optional<ShiftFrame> ShiftFrame::of(const ShiftDef& shift)
{
    if (shift.sectionCount == 0 || !shift.clockValid)
        return std::nullopt;
    // The windows lie alike on every day: they are placed on one and read from its midnight.
    const QDate day(2000, 1, 3);
    ShiftWindows windows;
    placeWindows(shift, day, windows);
    const Minute midnight = minuteAt(day, 0, 0);
    const SectionWindows& first = windows.sections[1];
    const SectionWindows& last = windows.sections[size_t(shift.sectionCount)];
    // A span that its windows leave narrower than its sections (windows stored blank) still
    // reaches from the first section's start to the last one's end.
    const ClockTime& start = shift.sections[1].start;
    ShiftFrame f;
    f.start = start.hour * 60 + start.minute;
    f.end = int(last.end - midnight);
    f.open = std::min(int(first.effectiveStart - midnight), f.start);
    f.close = std::max(int(last.effectiveEnd - midnight), f.end);
    // A leaving on time; an early one may still give way to a later one on time. A leaving that
    // is not required has no early windows: only a passage from its end leaves.
    const bool endCheck = shift.sections[size_t(shift.sectionCount)].endCheck;
    f.leavingFrom = endCheck ? int(std::min(last.advanceEarly, last.end) - midnight) : f.end;
    f.leavingAbsentFrom = endCheck ? int(std::min(last.advanceAbsent, last.end) - midnight) : f.end;
    // An arrival that is not required has no late windows: no passage is taken for it.
    f.arrivalUntil = shift.sections[1].startCheck ? int(first.laterAbsent - midnight) : f.open - 1;
    return f;
}

void assignPunchDays(std::span<const Minute> punches, const FrameOfDay& frameOfDay, std::span<qint8> days)
{
    // The first tap of each passage.
    std::vector<size_t> passages;
    for (size_t i = 0; i < punches.size(); ++i)
        if (i == 0 || punches[i] - punches[i - 1] > kPassageGap)
            passages.push_back(i);
    // What the latest days (all the rule asks about) have of their shift already: the passages
    // from its opening (it was begun), one after its arrival window (more than its arrival: a
    // leaving, early or on time, or a pass out and in), one in its leaving window on time (it has
    // its leaving). A shift with a passage after its arrival window and an even number of passages
    // was left: the holder is out, as after an early leaving, where after a pass out and back in
    // the holder is still at work and the next passage is the leaving.
    struct Reached {
        qint64 day = -1;
        int passages = 0;
        bool pastArrival = false, left = false;
        bool begun() const { return passages > 0; }
        bool leftEarly() const { return pastArrival && passages % 2 == 0; }
    };
    std::array<Reached, 2> reached;
    const auto reachedOf = [&reached](qint64 day) {
        static const Reached none;
        return reached[0].day == day ? reached[0] : reached[1].day == day ? reached[1] : none;
    };
    const auto hasLeaving = [&](qint64 day) { return reachedOf(day).left; };
    // Whether the passage after passage q lies in the arrival window of the next day's shift
    // (after), on the time line of q's day.
    const auto nextArrives = [&](size_t q, const ShiftFrame& after) {
        if (q + 1 >= passages.size())
            return false;
        const Minute next = punches[passages[q + 1]] - punches[passages[q]] / 1440 * 1440;
        return after.open + 1440 <= next && next <= after.arrivalUntil + 1440;
    };
    // On the evening of a day without a shift, whether passage q, from the opening of the next
    // day's shift (after) that checks in then, is that shift's arrival: unless a later passage
    // is, as then it ends the day's work.
    const auto nextDaysArrival = [&](size_t q, const ShiftFrame* after) {
        return after != nullptr && after->open < 0 && punches[passages[q]] % 1440 >= after->open + 1440
            && !nextArrives(q, *after);
    };
    for (size_t p = 0; p < passages.size(); ++p) {
        const size_t first = passages[p];
        const size_t end = p + 1 < passages.size() ? passages[p + 1] : punches.size();
        const Minute t = punches[first];
        const qint64 day = t / 1440;
        const Minute midnight = day * 1440;
        const int at = int(t - midnight);
        // The first tap of the next passage, on this day's time line; none: past every window.
        const Minute next = p + 1 < passages.size() ? punches[passages[p + 1]] - midnight
                                                    : std::numeric_limits<Minute>::max();
        const ShiftFrame* own = frameOfDay(day);
        const ShiftFrame* before = frameOfDay(day - 1);
        const ShiftFrame* after = nullptr;
        qint8 offset = 0;
        if (before != nullptr && before->open - 1440 <= at && at <= before->close - 1440) {
            // The morning of the day before's shift.
            const int beforeEnd = before->end - 1440;
            if (own != nullptr) {
                // From the opening of the day's own shift, a passage is the night's leaving while
                // the night waits for it, the night can read it as a leaving (from its absent
                // limit: one before it would leave the night nothing but take the day's arrival)
                // and a later passage is the arrival; where the two shifts overlap, the night ends
                // where the day's shift opens.
                if (at < own->open)
                    offset = -1;
                else if ((at >= beforeEnd || own->start >= beforeEnd) && at >= before->leavingAbsentFrom - 1440
                         && !hasLeaving(day - 1) && own->open <= next
                         && next <= std::min(own->arrivalUntil, before->close - 1440))
                    offset = -1;
            } else if (at < beforeEnd) {
                offset = -1;
            } else if (!hasLeaving(day - 1)) {
                // After the night's end, on a day without a shift, while the night waits for its
                // leaving on time: the leaving of a night begun and not left, and of any other
                // (none began it, or it was left early) where the day's later passages (not the
                // next day's arrival on its evening) pair up as passes in and out without it.
                // Once a passage of the morning is the day's, the later ones are too.
                const ShiftFrame* tomorrow = frameOfDay(day + 1);
                size_t later = 0;
                for (size_t q = p + 1; q < passages.size() && punches[passages[q]] / 1440 == day; ++q)
                    later += nextDaysArrival(q, tomorrow) ? 0 : 1;
                const Reached& night = reachedOf(day - 1);
                const bool dayBegun = p > 0 && punches[passages[p - 1]] / 1440 == day && days[passages[p - 1]] == 0;
                offset = !dayBegun && ((night.begun() && !night.leftEarly()) || later % 2 == 0) ? -1 : 0;
            }
        } else if ((after = frameOfDay(day + 1)) != nullptr && after->open < 0 && at >= after->open + 1440) {
            // The evening before a shift that checks in then: the day's own shift keeps its punches
            // until it has its leaving, up to its close, a shift left early only where a later
            // passage is the next shift's arrival; where the two shifts overlap, the next one takes
            // them from its opening unless a later passage is its arrival (then this one is a
            // leaving of the day's own shift, as of a section before its break at midnight). On a
            // day without a shift, a passage ends the day's work where a later one is the next
            // shift's arrival.
            if (own != nullptr)
                offset = at > own->close || (after->start + 1440 < own->end && !nextArrives(p, *after)) || hasLeaving(day)
                        || (reachedOf(day).leftEarly() && !nextArrives(p, *after))
                    ? 1
                    : 0;
            else
                offset = nextDaysArrival(p, after) ? 1 : 0;
        }
        // Every tap of the passage on the day of its first, one past midnight as well.
        const qint64 of = day + offset;
        for (size_t i = first; i < end; ++i)
            days[i] = qint8(of - punches[i] / 1440);
        const ShiftFrame* frame = offset < 0 ? before : offset > 0 ? after : own;
        const Minute last = punches[end - 1] - of * 1440;
        if (frame != nullptr && last >= frame->open) {
            Reached* r = reached[1].day == of ? &reached[1] : reached[0].day == of ? &reached[0] : nullptr;
            if (r == nullptr) {
                reached[0] = reached[1];
                reached[1] = {of};
                r = &reached[1];
            }
            ++r->passages;
            r->pastArrival = r->pastArrival || punches[first] - of * 1440 > frame->arrivalUntil;
            r->left = r->left || last >= frame->leavingFrom;
        }
    }
}

} // namespace qz::attendance
