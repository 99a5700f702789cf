#include "engine/PunchDays.h"

#include "engine/Passages.h"
#include "engine/ShiftWindows.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <array>
#include <limits>
#include <vector>

namespace qz::attendance {

namespace {

// A threshold stored blank lets a shift reach this far before its first section's start and
// after its last section's end: a night left a few minutes late is still that night's.
constexpr int kBlankReach = 60;

} // namespace

std::optional<ShiftFrame> ShiftFrame::of(const ShiftDef& shift)
{
    if (shift.sectionCount == 0 || !shift.clockValid)
        return std::nullopt;
    // A threshold stored blank, which the windows read as 00:00, is the section's own start or
    // end here: the day of a punch does not move to midnight with it.
    ShiftDef spanned = shift;
    for (int k = 1; k <= shift.sectionCount; ++k) {
        ShiftSection& s = spanned.sections[size_t(k)];
        s.effectiveStart = s.blank.effectiveStart ? s.start : s.effectiveStart;
        s.laterLate = s.blank.laterLate ? s.start : s.laterLate;
        s.laterAbsent = s.blank.laterAbsent ? s.start : s.laterAbsent;
        s.effectiveEnd = s.blank.effectiveEnd ? s.end : s.effectiveEnd;
        s.advanceEarly = s.blank.advanceEarly ? s.end : s.advanceEarly;
        s.advanceAbsent = s.blank.advanceAbsent ? s.end : s.advanceAbsent;
    }
    // The windows lie alike on every day: they are placed on one and read from its midnight.
    const QDate day(2000, 1, 3);
    ShiftWindows windows;
    placeWindows(spanned, day, windows);
    const Minute midnight = minuteAt(day, 0, 0);
    const SectionWindows& first = windows.sections[1];
    const SectionWindows& last = windows.sections[size_t(shift.sectionCount)];
    // A span that its windows leave narrower than its sections still reaches from the first
    // section's start to the last one's end.
    const ClockTime& start = shift.sections[1].start;
    ShiftFrame f;
    f.start = start.hour * 60 + start.minute;
    f.end = int(last.end - midnight);
    f.open = std::min(int(first.effectiveStart - midnight), f.start);
    f.close = std::max(int(last.effectiveEnd - midnight), f.end);
    if (shift.sections[1].blank.effectiveStart)
        f.open = f.start - kBlankReach;
    if (shift.sections[size_t(shift.sectionCount)].blank.effectiveEnd)
        f.close = f.end + kBlankReach;
    // Each section's start is the first at or after its effective start, its end the first after
    // its start, as the punches are matched to them.
    const auto atOrAfter = [](const ClockTime& clock, int from) {
        const int at = clock.hour * 60 + clock.minute + (from - ((from % 1440) + 1440) % 1440);
        return at < from ? at + 1440 : at;
    };
    f.sectionCount = shift.sectionCount;
    for (int k = 1; k <= shift.sectionCount; ++k) {
        const SectionWindows& w = windows.sections[size_t(k)];
        ShiftFrame::Section& section = f.sections[size_t(k - 1)];
        section.from = int(w.effectiveStart - midnight);
        section.start = atOrAfter(shift.sections[size_t(k)].start, section.from);
        section.end = atOrAfter(shift.sections[size_t(k)].end, section.start);
        section.from = std::min(section.from, section.start);
        section.to = std::max(int(w.effectiveEnd - midnight), section.end);
        section.leaving = shift.sections[size_t(k)].endCheck
            ? std::clamp(int(w.advanceAbsent - midnight), section.start, section.end)
            : section.end;
    }
    // A leaving on time; an early one may still give way to a later one on time. A leaving that
    // is not required has no early windows: only a passage from its end leaves.
    const bool endCheck = shift.sections[size_t(shift.sectionCount)].endCheck;
    f.leavingFrom = endCheck ? int(std::min(last.advanceEarly, last.end) - midnight) : f.end;
    f.leavingAbsentFrom = endCheck ? int(std::min(last.advanceAbsent, last.end) - midnight) : f.end;
    // An arrival that is not required has no late windows: no passage is taken for it.
    f.arrivalOnTimeUntil = shift.sections[1].startCheck ? int(first.laterLate - midnight) : f.open - 1;
    f.arrivalUntil = shift.sections[1].startCheck ? int(first.laterAbsent - midnight) : f.open - 1;
    return f;
}

bool ShiftFrame::arrivalAt(int at) const
{
    for (int k = 0; k < sectionCount; ++k) {
        const Section& s = sections[size_t(k)];
        if (s.from <= at && at <= s.to)
            return k == 0 ? at <= arrivalUntil : at - s.start < s.end - at;
    }
    return false;
}

const ShiftFrame kNoWorkDay;

namespace {

// The frame of a day's shift, nullptr for a day without one and for a day on which no work is
// read (kNoWorkDay): what the day rule reads of a day's shift.
const ShiftFrame* shiftFrame(const ShiftFrame* frame)
{
    return frame == &kNoWorkDay ? nullptr : frame;
}

} // namespace

int punchesReadBefore(const std::function<const ShiftFrame*(int day)>& frameOf)
{
    const ShiftFrame* dayBefore = shiftFrame(frameOf(-1));
    const ShiftFrame* twoDaysBefore = shiftFrame(frameOf(-2));
    const ShiftFrame* firstDay = shiftFrame(frameOf(0));
    const bool opensTheEveningBefore = firstDay && firstDay->open < 0;
    int from = 0;
    if (dayBefore == nullptr) {
        // The last passage of the day before the day before counts within 13 hours of that
        // day's midnight at the most (the deepest step of the rule's reading back).
        from = -2 * 1440 - kLongShift;
        if (twoDaysBefore)
            from = std::min(from, -2 * 1440 + twoDaysBefore->open);
        if (const ShiftFrame* threeDaysBefore = shiftFrame(frameOf(-3)); threeDaysBefore && threeDaysBefore->close > 1440)
            from = std::min(from, -3 * 1440 + threeDaysBefore->open);
    } else {
        if (dayBefore->close > 1440 || (opensTheEveningBefore && dayBefore->close >= firstDay->open + 1440)) {
            from = -1440 + dayBefore->open;
            if (twoDaysBefore && twoDaysBefore->close - 1440 >= dayBefore->open)
                from = std::min(from, -2 * 1440 + twoDaysBefore->open);
        }
        if (opensTheEveningBefore)
            from = std::min(from, firstDay->open);
    }
    return from;
}

int punchesReadAfter(const std::function<const ShiftFrame*(int day)>& frameOf)
{
    const ShiftFrame* lastDay = shiftFrame(frameOf(0));
    const ShiftFrame* dayAfter = shiftFrame(frameOf(1));
    // A next day's shift that runs past midnight reads up to its close whether its first passage,
    // after a stretch of the last day, is its arrival: whether a later passage works it.
    if (lastDay == nullptr || (lastDay->close > 1440 && dayAfter == nullptr))
        return dayAfter == nullptr ? 1440 + kLongestStretch - 1 : std::max(1439, dayAfter->close);
    int upTo = -1;
    if (lastDay->close > 1440)
        upTo = std::max(lastDay->close - 1440, dayAfter->close);
    if (dayAfter && dayAfter->open < 0)
        upTo = std::max(upTo, lastDay->close >= dayAfter->open + 1440 ? dayAfter->close : dayAfter->arrivalUntil);
    return upTo;
}

void assignPunchDays(std::span<const Minute> punches, const FrameOfDay& frameOfDay, std::span<qint8> days)
{
    // The frame of a day's shift (nullptr for a day without one, and for a day on which no work is
    // read), and whether a day has no shift, its work stretches that may run into the next day.
    const auto shiftOf = [&frameOfDay](qint64 day) { return shiftFrame(frameOfDay(day)); };
    const auto stretchesOn = [&frameOfDay](qint64 day) { return frameOfDay(day) == nullptr; };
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
    // The passages after passage p on its calendar day that are that day's own, not the next
    // day's arrival on its evening.
    const auto laterOwn = [&](size_t p, qint64 day) {
        const ShiftFrame* tomorrow = shiftOf(day + 1);
        size_t later = 0;
        for (size_t q = p + 1; q < passages.size() && punches[passages[q]] / 1440 == day; ++q)
            later += nextDaysArrival(q, tomorrow) ? 0 : 1;
        return later;
    };
    // Whether the shift of day (frame) is worked after passage p without an arrival of its own: the
    // next passage lies within the shift's span and can be no arrival (arrivalAt()), as a passage in
    // the first section past its absent limit cannot (a stray tap, or a pass out on duty). Only the
    // passage after p decides: a stray tap later in the day changes nothing here.
    const auto workedWithoutArrival = [&](size_t p, qint64 day, const ShiftFrame& frame) {
        if (p + 1 == passages.size())
            return false;
        const Minute next = punches[passages[p + 1]] - day * 1440;
        return next <= frame.close && !frame.arrivalAt(int(next));
    };
    const auto dayOfPassage = [&](size_t q) { return punches[passages[q]] / 1440; };
    // The first passage of passage q's calendar day.
    const auto firstOfDay = [&](size_t q) {
        size_t first = q;
        while (first > 0 && dayOfPassage(first - 1) == dayOfPassage(q))
            --first;
        return first;
    };
    // The last passage of passage r's calendar day.
    const auto lastOfDay = [&](size_t r) {
        size_t last = r;
        while (last + 1 < passages.size() && dayOfPassage(last + 1) == dayOfPassage(r))
            ++last;
        return last;
    };
    // Whether the last passage of a day without a shift runs on past midnight: the next day's first
    // lies within 13 hours of it.
    const auto runsOn = [&](size_t last) {
        return last + 1 < passages.size() && dayOfPassage(last + 1) == dayOfPassage(last) + 1
            && punches[passages[last + 1]] - punches[passages[last]] <= kLongShift;
    };
    // Whether passage q's later passages on its day count for it: not the next day's arrival on its
    // evening, nor, where it is not q, the day's last passage where it runs on.
    const auto countsAfter = [&](size_t q, size_t n, size_t last, const ShiftFrame* tomorrow) {
        return !nextDaysArrival(n, tomorrow) && !(n == last && last > q && runsOn(last));
    };
    // Whether the passages after passage r on its day (a day without a shift) leave the holder
    // out, read as passes in and out (countsAfter()).
    const auto laterPairUp = [&](size_t r) {
        const ShiftFrame* tomorrow = shiftOf(dayOfPassage(r) + 1);
        const size_t last = lastOfDay(r);
        StretchWalk walk;
        for (size_t q = r + 1; q <= last; ++q)
            if (countsAfter(r, q, last, tomorrow))
                walk.pass(punches[passages[q]]);
        return !walk.in;
    };
    // Whether passage q, on a day without a shift, is a lone tap: no passage follows it within a
    // stretch's length but those its day leaves to others (countsAfter()).
    const auto loneTap = [&](size_t q) {
        const ShiftFrame* tomorrow = shiftOf(dayOfPassage(q) + 1);
        const size_t last = lastOfDay(q);
        for (size_t n = q + 1; n <= last; ++n)
            if (countsAfter(q, n, last, tomorrow))
                return false;
        return (last > q && runsOn(last)) || last + 1 == passages.size()
            || punches[passages[last + 1]] - punches[passages[q]] >= kLongestStretch;
    };
    // Whether passage q, the last of its day (a day without a shift), begins a stretch that the
    // next morning's first passage ends although the day's passages read as passes in and out make
    // q a pass out: a stretch's pass in is the passage its pass out answers, which an earlier lone
    // tap never takes. So where that passage lies within 13 hours of q, before 09:00
    // (kMorningEnd), and can be nothing else: on a day without a shift or one on which no work is
    // read, a lone tap (loneTap()); on a day of a shift, before that shift opens. The passage
    // before q is then the lone tap.
    const auto answeredNextMorning = [&](size_t q) {
        if (lastOfDay(q) != q || !runsOn(q))
            return false;
        const size_t r = q + 1;
        const qint64 day = dayOfPassage(r);
        const Minute at = punches[passages[r]] - day * 1440;
        if (at >= kMorningEnd)
            return false;
        const ShiftFrame* frame = shiftOf(day);
        return frame != nullptr ? at < frame->open : loneTap(r);
    };
    // Whether passage r, the first of its day, whose day before has no shift, ends a stretch of
    // work begun that day before: the day before's last passage (not the day's own arrival on its
    // evening) lies less than 16 hours before it and the holder is at work after that passage
    // (atWork()); and r lies no further from it than from its own next passage that day, or that
    // passage is a lone tap (a later lone tap never takes a stretch's pass out), or r lies within
    // 13 hours of it where the day's later passages pair up without r. Each step back reads one
    // day further, down to `depth`: at depth 0 the passages around alone tell, a passage within 13
    // hours of the day before's last one, so that the reading of a passage reaches back three
    // days at the most, whatever range a run reads.
    std::function<bool(size_t, int)> atWork;
    // The part of endsStretch() that passage r itself decides, reach after the day before's last
    // passage.
    const auto closesStretch = [&](size_t r, Minute reach) {
        if (r + 1 == passages.size() || dayOfPassage(r + 1) != dayOfPassage(r)
            || reach <= punches[passages[r + 1]] - punches[passages[r]])
            return true;
        return loneTap(r + 1) || (reach <= kLongShift && laterPairUp(r));
    };
    const auto endsStretch = [&](size_t r, int depth) {
        if (r == 0 || dayOfPassage(r - 1) != dayOfPassage(r) - 1
            || dayOfPassage(r - 1) + days[passages[r - 1]] == dayOfPassage(r))
            return false;
        const Minute reach = punches[passages[r]] - punches[passages[r - 1]];
        if (reach >= kLongestStretch || (depth == 0 && reach > kLongShift))
            return false;
        return closesStretch(r, reach) && (depth == 0 || atWork(r - 1, depth - 1));
    };
    // Whether the holder is at work after passage q on its day, which has no shift: the passages
    // that day keeps up to q, read as passes in and out, leave the holder in, or q, the day's last,
    // is the pass in that the next morning's first passage answers (answeredNextMorning()). Its
    // first is not kept where it ends a stretch of the day before (endsStretch(), where that day
    // has no shift either), nor a passage given to another day's shift; a pass in that no passage
    // follows within 16 hours is a lone tap, and the next passage a pass in again.
    atWork = [&](size_t q, int depth) {
        const qint64 day = dayOfPassage(q);
        if (!stretchesOn(day))
            return false;
        const size_t first = firstOfDay(q);
        const bool endsTheDayBefores = stretchesOn(day - 1) && endsStretch(first, depth);
        StretchWalk walk;
        bool closedAtQ = false; // q is kept, and the pass out of the passage the day keeps before it
        for (size_t r = first; r <= q; ++r) {
            const bool kept = r == first && stretchesOn(day - 1) ? !endsTheDayBefores
                                                                  : dayOfPassage(r) + days[passages[r]] == day;
            if (kept)
                closedAtQ = walk.pass(punches[passages[r]]) && r == q;
        }
        return walk.in || (closedAtQ && answeredNextMorning(q));
    };
    // How far back the day of a passage on a day without a shift looks: its day before, and the
    // two days before that where each has no shift.
    constexpr int kDaysBack = kDaysReadBefore - 1;
    // The days given so far, in time order, a piece at a time (a passage split where two days
    // meet is two pieces): the first tap of each and its day.
    struct Piece {
        Minute first;
        qint64 of;
    };
    std::vector<Piece> pieces;
    pieces.reserve(passages.size() + 8);
    // Where one day's work (its shift earlier, or a stretch without a shift: earlier nullptr) waits
    // for its end and the next day (later) for its beginning, passage p may be both, its taps that
    // day's leaving (the stretch's pass out) and the next day's arrival: where the next day's work
    // follows it without an arrival of its own. A next day's shift is worked after it (a later
    // passage within its span; where it starts as the earlier shift ends, or after a stretch, which
    // has no end of its own, without an arrival of its own: workedWithoutArrival(), so that a late
    // arrival, or an arrival of a later section only, leaves the taps one passage), with no later
    // passage in its arrival window, in which the passage's last tap lies; a next day without a
    // shift is worked in one stretch from it, its one later passage the leaving (where more
    // follow, an odd number of them may as well be stretches and a pass in that no leaving
    // follows, after a double tap). The taps are split where they lie furthest apart (of equal
    // gaps, at the last): the tap that begins the arrival, 0 where the passage is not split.
    const auto meetingSplit = [&](size_t p, const ShiftFrame* earlier, qint64 later) -> size_t {
        const size_t first = passages[p];
        const size_t end = p + 1 < passages.size() ? passages[p + 1] : punches.size();
        if (end - first < 2)
            return 0;
        if (const ShiftFrame* frame = shiftOf(later)) {
            const Minute midnight = later * 1440;
            const Minute last = punches[end - 1] - midnight;
            if (last < frame->open || last > frame->arrivalUntil || reachedOf(later).begun() || end == punches.size())
                return 0;
            const Minute next = punches[end] - midnight;
            const bool meet = earlier == nullptr || earlier->end - 1440 == frame->start;
            if (next <= frame->arrivalUntil || (meet ? !workedWithoutArrival(p, later, *frame) : next > frame->close))
                return 0;
        } else if (laterOwn(p, later) != 1 || (!pieces.empty() && pieces.back().of == later)) {
            return 0;
        }
        size_t at = first + 1;
        for (size_t i = first + 2; i < end; ++i)
            if (punches[i] - punches[i - 1] >= punches[at] - punches[at - 1])
                at = i;
        return at;
    };
    // Gives the taps from..to to day of (whose frame is frame) and notes what that day has of its
    // shift.
    const auto give = [&](size_t from, size_t to, qint64 of, const ShiftFrame* frame) {
        for (size_t i = from; i < to; ++i)
            days[i] = qint8(of - punches[i] / 1440);
        pieces.push_back({punches[from], of});
        const Minute last = punches[to - 1] - of * 1440;
        if (frame == nullptr || last < frame->open)
            return;
        Reached* r = reached[1].day == of ? &reached[1] : reached[0].day == of ? &reached[0] : nullptr;
        if (r == nullptr) {
            reached[0] = reached[1];
            reached[1] = {of};
            r = &reached[1];
        }
        ++r->passages;
        r->pastArrival = r->pastArrival || punches[from] - of * 1440 > frame->arrivalUntil;
        r->left = r->left || last >= frame->leavingFrom;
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
        const ShiftFrame* own = shiftOf(day);
        const ShiftFrame* before = shiftOf(day - 1);
        const ShiftFrame* after = nullptr;
        qint8 offset = 0;
        size_t split = 0; // where the passage is the earlier day's leaving and the later day's arrival
        if (before != nullptr && before->open - 1440 <= at && at <= before->close - 1440) {
            // The morning of the day before's shift.
            const int beforeEnd = before->end - 1440;
            const Reached& night = reachedOf(day - 1);
            // The night waits for its leaving: begun, neither left on time nor left early, and the
            // passage not before its absent limit (where it would be no leaving).
            const bool nightWaits =
                night.begun() && !night.left && !night.leftEarly() && at >= before->leavingAbsentFrom - 1440;
            if (nightWaits && (own == nullptr || at >= beforeEnd || own->start >= beforeEnd))
                split = meetingSplit(p, before, day);
            if (split != 0) {
                offset = -1;
            } else if (own != nullptr) {
                // From the opening of the day's own shift, a passage is the night's leaving while
                // the night waits for it (from its absent limit: one before it would leave the
                // night nothing but take the day's arrival): where a later passage is the arrival,
                // and, while the day's shift has no passage yet, where the night was begun and not
                // left and the day's shift is not worked after it (no later passage in its span),
                // or the passage lies no nearer to its start than to the night's end. Where the two
                // shifts overlap, the night ends where the day's shift opens.
                const bool nearerTheNight =
                    next > own->close || std::abs(at - beforeEnd) <= std::abs(own->start - at);
                // Where the night's end and the day's start lie equally near (the two shifts meet), a
                // passage on time for the day's shift is its arrival where the shift is worked after
                // it without an arrival of its own: the night's leaving was forgotten.
                const bool ownArrival = std::abs(at - beforeEnd) == std::abs(own->start - at)
                    && at <= own->arrivalOnTimeUntil && workedWithoutArrival(p, day, *own);
                if (at < own->open)
                    offset = -1;
                else if ((at >= beforeEnd || own->start >= beforeEnd) && at >= before->leavingAbsentFrom - 1440
                         && !night.left
                         && ((nightWaits && !reachedOf(day).begun() && nearerTheNight && !ownArrival)
                             || (own->open <= next && next <= std::min(own->arrivalUntil, before->close - 1440))))
                    offset = -1;
            } else if (at < beforeEnd) {
                offset = -1;
            } else if (!night.left) {
                // After the night's end, on a day without a shift, while the night waits for its
                // leaving on time: the leaving of a night begun and not left, and of any other
                // (none began it, or it was left early) where the day's later passages (not the
                // next day's arrival on its evening) pair up as passes in and out without it.
                // Once a passage of the morning is the day's, the later ones are too.
                const bool dayBegun = !pieces.empty() && pieces.back().first / 1440 == day && pieces.back().of == day;
                offset = !dayBegun && ((night.begun() && !night.leftEarly()) || laterOwn(p, day) % 2 == 0) ? -1 : 0;
            }
        } else if (before == nullptr && p > 0 && dayOfPassage(p - 1) == day - 1
                   && dayOfPassage(p - 1) + days[passages[p - 1]] != day && atWork(p - 1, kDaysBack - 1)
                   && t - punches[passages[p - 1]] < kLongestStretch) {
            // The day's first passage where the day before had no shift and the holder is at work
            // after its last passage, less than 16 hours before: the end of that stretch, up to the
            // opening of the day's own shift, or in the shift's arrival window where a later
            // passage is the arrival or none works the shift, and where it is worked after the
            // passage without an arrival of its own, its taps the stretch's pass out and the
            // shift's arrival (meetingSplit()); on a day without a shift, as endsStretch() reads it
            // (closesStretch(), its other tests made just above); on a day on which no work is
            // read, always.
            if (own != nullptr) {
                split = meetingSplit(p, nullptr, day);
                offset = split != 0 || at < own->open
                        || (at <= own->arrivalUntil && (next <= own->arrivalUntil || next > own->close))
                    ? -1
                    : 0;
            } else
                offset = !stretchesOn(day) || closesStretch(p, t - punches[passages[p - 1]]) ? -1 : 0;
        } else if ((after = shiftOf(day + 1)) != nullptr && after->open < 0 && at >= after->open + 1440) {
            // The evening before a shift that checks in then: the day's own shift keeps its punches
            // until it has its leaving, up to its close, a shift left early only where a later
            // passage is the next shift's arrival; where the two shifts overlap, the next one takes
            // them from its opening unless a later passage is its arrival (then this one is a
            // leaving of the day's own shift, as of a section before its break at midnight). On a
            // day without a shift, a passage ends the day's work where a later one is the next
            // shift's arrival, or while the holder is at work where the next shift is not worked.
            const Reached& today = reachedOf(day);
            if (own != nullptr && today.begun() && !today.left && !today.leftEarly() && at >= own->leavingAbsentFrom
                && at <= own->close)
                split = meetingSplit(p, own, day + 1);
            if (split != 0)
                offset = 0;
            else if (own != nullptr)
                offset = at > own->close || (after->start + 1440 < own->end && !nextArrives(p, *after)) || hasLeaving(day)
                        || (reachedOf(day).leftEarly() && !nextArrives(p, *after))
                    ? 1
                    : 0;
            else {
                // Taps of one passage at the arrival, the holder at work, are the stretch's pass out
                // and the arrival where the shift is worked after them without another
                // (meetingSplit()).
                const bool arrival = nextDaysArrival(p, after);
                const bool atWorkBefore =
                    arrival && p > 0 && dayOfPassage(p - 1) == day && atWork(p - 1, kDaysBack - 1);
                if (atWorkBefore)
                    split = meetingSplit(p, nullptr, day + 1);
                offset = split == 0 && arrival && !(atWorkBefore && next > after->close + 1440) ? 1 : 0;
            }
        }
        // Every tap of the passage on the day of its first, one past midnight as well; a passage
        // split at a meeting gives its later taps to the next day.
        const qint64 of = day + offset;
        const ShiftFrame* frame = offset < 0 ? before : offset > 0 ? after : own;
        if (split == 0) {
            give(first, end, of, frame);
        } else {
            give(first, split, of, frame);
            give(split, end, of + 1, shiftOf(of + 1));
        }
    }
}

} // namespace qz::attendance
