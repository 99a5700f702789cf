// Punch matching: which status of the open holder-day's shift a punch takes. The punches of one
// pass through the door are one passage, the passages of a break are the leaving and the return,
// and the section loop places every other punch by the windows of the sections.
#include "engine/AnalysisEngine.h"

#include "engine/Passages.h"
#include "engine/StatusCodes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>

namespace qz::attendance {

namespace {

// At a break shorter than this a leaving and a return on time may lie as close as the taps of a
// double tap, where the sections meet even a minute apart: a passage there may be split into the
// two where its taps lie further apart than a fifth of the break (more than a minute at a
// 5-minute break, more than two at a 10-minute one, any minute where the sections meet), and where
// the break's passages do not pair up, the taps of one passage on time lie at most that far apart.
constexpr Minute kShortBreak = 15;
constexpr int kBreakPerTapGap = 5;

// The first instant of clock time c at or after the given minute.
Minute firstAtOrAfter(const ClockTime& c, Minute from)
{
    Minute m = minuteAt(dayOf(from), c.hour, c.minute);
    return m < from ? m + 1440 : m;
}

} // namespace

void AnalysisEngine::matchSections(const PunchRow& p, Minute t, const ClockTime& c)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    // A further tap of the passage before changes nothing but its leaving: an arrival counts from
    // the passage's first punch, a leaving from its last.
    if (m_passage.holder == m_holder && m_passage.day == m_day && m_passage.shift == m_shift && m_passage.slot != 0
        && t <= m_passage.span.until) {
        if (m_passage.slot % 2 == 1)
            takeEnd(m_passage.slot / 2, p, t, c);
        return;
    }
    m_passage = {m_holder, m_day, m_shift, passageFrom(t), 0};
    // Where section k's end window reaches into the next section's span (a break shorter than
    // the end's reach), a punch there is the return from the break when section k's end already
    // holds an earlier punch, or when the next start is still open, the punch lies within its
    // start windows and, unless leave takes one side of the break, nearer to that start than to
    // section k's end.
    const auto startsNextSection = [&](int k) {
        if (k >= sh.sectionCount)
            return false;
        const SectionWindows& next = w.sections[size_t(k + 1)];
        if (!next.computed || t < next.effectiveStart)
            return false;
        const QString& endStatus = m_slots[2 * k + 1];
        if (endStatus == kVV || endStatus == kEA)
            return true;
        if (m_slots[2 * k + 2] != kNC || t > next.laterAbsent)
            return false;
        const bool endOnLeave = leaveBeyond(2 * k + 1).has_value();
        if (endOnLeave != leaveBeyond(2 * k + 2).has_value())
            return endOnLeave;
        const Minute start = firstAtOrAfter(sh.sections[size_t(k)].start, w.sections[size_t(k)].effectiveStart);
        const Minute end = firstAtOrAfter(sh.sections[size_t(k)].end, start);
        const Minute nextStart = firstAtOrAfter(sh.sections[size_t(k + 1)].start, next.effectiveStart);
        return nextStart - t < t - end;
    };
    for (int k = 1; k < sh.sectionCount; ++k) {
        switch (breakPunch(k, t)) {
        case BreakPunch::Ordinary:
            continue;
        case BreakPunch::Leaving:
            if (!isBlank(m_slots[2 * k + 1]))
                takeEnd(k, p, t, c);
            return;
        case BreakPunch::Return:
            takeStart(k + 1, p, t, c);
            return;
        case BreakPunch::Pass:
            return;
        }
    }
    const bool besideLeave = sh.countsLeaveGaps();
    // After a leave that covers section k's start, the arrival: a punch up to the end's windows,
    // or in them when a later passage there is the leaving.
    const auto arrivalAfterLeave = [&](int k) {
        const SectionWindows& s = w.sections[size_t(k)];
        if (t >= s.effectiveEnd || !leaveBeyond(2 * k))
            return false;
        if (t < s.advanceAbsent)
            return true;
        const Minute later = m_passage.span.next;
        return s.advanceAbsent <= later && later < s.effectiveEnd && m_slots[2 * k + 1] == kNC
            && !leaveBeyond(2 * k + 1);
    };
    for (int k = 1; k <= sh.sectionCount; ++k) {
        const SectionWindows& s = w.sections[size_t(k)];
        QString& endStatus = m_slots[2 * k + 1];
        // The start windows take the punch while the start is open. In a short section they reach
        // into the end windows, which take a punch that finds the start taken. After a leave that
        // covers the start they reach on to the arrival after the leave.
        const bool startOpen = m_slots[2 * k] == kNC;
        if (s.effectiveStart <= t && startOpen && (t <= s.laterAbsent || (besideLeave && arrivalAfterLeave(k)))) {
            takeStart(k, p, t, c);
            return;
        }
        if (s.advanceAbsent <= t && t < s.advanceEarly && endStatus == kNC) {
            takeEnd(k, p, t, c);
            return;
        }
        // Before a leave that covers the end, the last punch after the start's windows is the
        // leaving, once the start is taken.
        if (besideLeave && s.laterAbsent < t && t < s.advanceEarly && !startOpen
            && (endStatus == kNC || endStatus == kEA) && leaveBeyond(2 * k + 1)) {
            takeEnd(k, p, t, c);
            return;
        }
        if (s.advanceEarly <= t && t < s.effectiveEnd) {
            if (!isBlank(endStatus)) {
                if (startsNextSection(k))
                    continue;
                takeEnd(k, p, t, c);
                return;
            }
            if (sh.sections[size_t(k)].endCheck)
                endStatus = kVV;
        }
    }
}

void AnalysisEngine::takeStart(int k, const PunchRow& p, Minute t, const ClockTime& c)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    m_passage.slot = 2 * k;
    // After a leave that covers the start, the arrival is late by its minutes from the leave's end.
    const Minute leave = sh.countsLeaveGaps() ? leaveBeyond(2 * k).value_or(0) : 0;
    if (t <= w.sections[size_t(k)].laterLate + leave) {
        m_slots[2 * k] = kVV;
        if (sh.otEar)
            earlyOvertime(k, p, t, c);
        return;
    }
    m_slots[2 * k] = kLA;
    const ShiftSection& sec = sh.sections[size_t(k)];
    const int from = sec.start.hour * 60 + sec.start.minute + int(leave);
    addAbsent(m_holder, w.day, clockText(from / 60 % 24, from % 60), p.date, m_in.timeOf(p), kLA, dayIndex(m_day),
              4 * k - 1);
}

void AnalysisEngine::takeEnd(int k, const PunchRow& p, Minute t, const ClockTime& c)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    m_passage.slot = 2 * k + 1;
    QString& status = m_slots[2 * k + 1];
    // Before a leave that covers the end, the leaving is early by its minutes to the leave's start.
    const Minute leave = sh.countsLeaveGaps() ? leaveBeyond(2 * k + 1).value_or(0) : 0;
    if (t >= w.sections[size_t(k)].advanceEarly - leave) {
        status = kVV; // an earlier "EA" record is then not written
        if (sh.otLast)
            lateOvertime(k, p, t, c);
        return;
    }
    const int dayNo = dayIndex(m_day);
    if (status == kEA) {
        // A further tap of an early leaving: its record gives way to this one's.
        for (auto r = m_absent.rbegin(); r != m_absent.rend() && r->holder == m_holder; ++r)
            if (r->dayNo == dayNo && r->statusPos == 4 * k + 1) {
                m_absent.erase(std::next(r).base());
                break;
            }
    }
    status = kEA;
    const ShiftSection& sec = sh.sections[size_t(k)];
    const int until = ((sec.end.hour * 60 + sec.end.minute - int(leave)) % 1440 + 1440) % 1440;
    addAbsent(m_holder, w.day, clockText(until / 60, until % 60), p.date, m_in.timeOf(p), kEA, dayNo, 4 * k + 1);
}

AnalysisEngine::BreakPunch AnalysisEngine::breakPunch(int k, Minute t)
{
    const SectionWindows& before = m_windows[size_t(m_shift)].sections[size_t(k)];
    const SectionWindows& after = m_windows[size_t(m_shift)].sections[size_t(k + 1)];
    const QString& end = m_slots[2 * k + 1];
    const QString& start = m_slots[2 * k + 2];
    // The passages of a break are read as a leaving and a return where its end window and next
    // start windows meet, and where the next start's windows reach back over an end that needs no
    // punch; elsewhere the windows place each punch.
    const bool noEndPunch = isBlank(end);
    if (!before.computed || !after.computed || (noEndPunch && isBlank(start))
        || (noEndPunch ? before.effectiveEnd < after.effectiveStart : before.effectiveEnd != after.effectiveStart))
        return BreakPunch::Ordinary;
    // A punch that may still be section k's own late arrival is left to the windows too.
    const Minute from = noEndPunch ? std::min(before.end, after.effectiveStart) : before.advanceAbsent;
    if (t < from || t > after.laterAbsent || (m_slots[2 * k] == kNC && t <= before.laterAbsent))
        return BreakPunch::Ordinary;
    // Where the passages of the break pair up, each out and back in again, the break is the
    // absence that spans section k's end, with the passes inside it up to the next start, and
    // the other passages are passes through the door that take nothing.
    if (!noEndPunch) {
        const BreakReading& reading = readingOfBreak(k, t);
        if (reading.paired && t <= reading.last)
            return t == reading.leaving ? BreakPunch::Leaving
                 : t == reading.back    ? BreakPunch::Return
                                        : BreakPunch::Pass;
        // Where they do not, the passage is measured again by the taps of that break.
        if (!reading.paired)
            m_passage.span = passageFrom(t);
    }
    // The leaving is a passage of the break and the return a later one. A single passage counts
    // for the window it lies in, unless the status of that window needs no punch (leave takes it,
    // or it is not required) and the other side's does.
    const Minute later = m_passage.span.next;
    const bool returnLater = later <= after.laterAbsent;
    const bool endOnLeave = leaveBeyond(2 * k + 1).has_value();
    const bool startOnLeave = leaveBeyond(2 * k + 2).has_value();
    if (noEndPunch) {
        if (returnLater)
            return BreakPunch::Leaving; // which takes nothing
        return start == kNC && !startOnLeave ? BreakPunch::Return : BreakPunch::Ordinary;
    }
    // A passage on the end's side is the return when the leaving took the end before it and no
    // later passage of the break follows; one on the next start's side the leaving when none took
    // the end and a later passage follows. As a later leaving on the end's side does, such a
    // leaving also replaces an early one when the return follows it: the earlier passage was then
    // a pass through the door (back from an errand, say), and the break is the leaving and return
    // that follow it.
    if (t < after.effectiveStart) {
        const bool left = end == kVV || end == kEA;
        return start == kNC && !startOnLeave && !returnLater && (left || endOnLeave) ? BreakPunch::Return
                                                                                     : BreakPunch::Ordinary;
    }
    // (In a short section, a passage that may be the leaving of the next section does not count
    // as that return.)
    const bool returnBeforeNextEnd = returnLater && later < after.advanceAbsent;
    if (endOnLeave || !(end == kNC || (end == kEA && returnBeforeNextEnd)))
        return BreakPunch::Ordinary;
    return returnLater || isBlank(start) || startOnLeave ? BreakPunch::Leaving : BreakPunch::Ordinary;
}

const AnalysisEngine::BreakReading& AnalysisEngine::readingOfBreak(int k, Minute t)
{
    BreakReading& r = m_breakReading;
    if (r.holder == m_holder && r.day == m_day && r.shift == m_shift && r.k == k)
        return r;
    // The break is read once, at its first passage, while its return still waits.
    r = BreakReading{};
    r.holder = m_holder;
    r.day = m_day;
    r.shift = m_shift;
    r.k = k;
    if (m_slots[2 * k + 2] != kNC)
        return r;
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const SectionWindows& before = m_windows[size_t(m_shift)].sections[size_t(k)];
    const SectionWindows& after = m_windows[size_t(m_shift)].sections[size_t(k + 1)];
    // The holder's taps from t up to the next start's absent limit, short of the next section's
    // end windows; each passage is the range of its taps.
    const Minute last = std::min(after.laterAbsent, after.advanceAbsent - 1);
    constexpr size_t kMostTaps = 32;
    std::array<Minute, kMostTaps> taps;
    size_t tapCount = 0;
    struct Passage {
        size_t first, last; // indexes into taps
    };
    std::array<Passage, kMostTaps> passages;
    size_t count = 0;
    const int holder = m_in.punches[m_punch].holder;
    for (size_t i = m_punch; i < m_in.punches.size() && m_in.punches[i].holder == holder; ++i) {
        const PunchRow& q = m_in.punches[i];
        const ClockTime& c = m_punchClocks[size_t(q.time)];
        if (!q.date.isValid() || !c.valid())
            continue;
        const Minute u = minuteAt(q.date, c);
        const bool joins = count > 0 && u - taps[tapCount - 1] <= kPassageGap;
        if (!joins && u > last)
            break;
        if (tapCount == kMostTaps)
            return r;
        taps[tapCount++] = u;
        if (joins)
            passages[count - 1].last = tapCount - 1;
        else
            passages[count++] = {tapCount - 1, tapCount - 1};
    }
    // A punch past the next section's early-leaving limit (a short section, whose late window
    // reaches into it) begins no passage of the break.
    if (count == 0)
        return r;
    const Minute start = firstAtOrAfter(sh.sections[size_t(k)].start, before.effectiveStart);
    const Minute end = firstAtOrAfter(sh.sections[size_t(k)].end, start);
    const Minute nextStart = firstAtOrAfter(sh.sections[size_t(k + 1)].start, after.effectiveStart);
    // At a short break, a passage whose taps lie further apart than a double tap's there may be
    // the leaving and the return. It is split where a leaving on time ends, at its widest such
    // gap (of equal ones, the nearest to the middle of the break): the break's last passage when
    // it begins before the break's windows meet, where no return follows an early leaving so
    // closely, and, where the passages do not pair up, the first that can be split that begins by
    // the next start's late limit.
    const auto split = [&](size_t p) {
        size_t at = 0;
        Minute widest = breakMinutes(k) / kBreakPerTapGap;
        const auto offMiddle = [&](size_t j) { return std::abs(taps[j] + taps[j + 1] - end - nextStart); };
        for (size_t j = passages[p].first; j < passages[p].last; ++j) {
            const Minute gap = taps[j + 1] - taps[j];
            const bool wider = gap > widest || (gap == widest && at != 0 && offMiddle(j) < offMiddle(at - 1));
            if (taps[j] >= before.advanceEarly && wider) {
                widest = gap;
                at = j + 1;
            }
        }
        if (at == 0)
            return false;
        std::copy_backward(passages.begin() + p + 1, passages.begin() + count, passages.begin() + count + 1);
        passages[p + 1] = {at, passages[p].last};
        passages[p].last = at - 1;
        ++count;
        r.split = {taps[passages[p].first], taps[at - 1], taps[at]};
        if (p == 0)
            m_passage.span = {taps[at - 1], taps[at]};
        return true;
    };
    // The passages pair up only while the leaving waits too, and beside leave the break needs no
    // pairs: the windows and the leave place its passages.
    const bool pairing =
        m_slots[2 * k + 1] == kNC && !leaveBeyond(2 * k) && !leaveBeyond(2 * k + 1) && !leaveBeyond(2 * k + 2);
    if (breakMinutes(k) < kShortBreak && !(taps[passages[count - 1].first] < before.effectiveEnd && split(count - 1))
        && pairing)
        for (size_t p = 0; count % 2 != 0 && p < count && taps[passages[p].first] <= after.laterLate; ++p)
            if (split(p))
                break;
    if (!pairing || count % 2 != 0)
        return r;
    // Each pair of passages is an absence, from the leaving's last tap to the return's first. The
    // break is the first absence that ends after section k's end, through the last one that
    // begins by the next start.
    size_t from = count - 2;
    for (size_t i = 0; i < count; i += 2)
        if (taps[passages[i + 1].first] >= end) {
            from = i;
            break;
        }
    size_t to = from;
    for (size_t i = from + 2; i < count; i += 2)
        if (taps[passages[i].last] <= nextStart)
            to = i;
    // The pairs hold only where the windows would not rather take another passage for the
    // leaving or the return: an early leaving is followed by its return, outside the end's valid
    // window; before a late return no passage lies in the next start's valid window; and before
    // a leaving on the next start's side none in the end's valid window. (A punch of no pass, one
    // tap alone, shifts the pairs.)
    const Minute leaving = taps[passages[from].last];
    const Minute back = taps[passages[to + 1].first];
    if (leaving < before.advanceEarly && (to != from || back < before.effectiveEnd))
        return r;
    for (size_t i = 0; i <= to; ++i) {
        const Minute first = taps[passages[i].first];
        if (i < from ? leaving >= before.effectiveEnd && before.advanceEarly <= first && first < before.effectiveEnd
                     : i > from && back > after.laterLate && after.effectiveStart <= first && first <= after.laterLate)
            return r;
    }
    r.paired = true;
    r.leaving = taps[passages[from].first];
    r.back = taps[passages[to + 1].first];
    r.last = last;
    return r;
}

AnalysisEngine::PassageSpan AnalysisEngine::passageFrom(Minute t) const
{
    // A passage the break's reading split.
    const BreakReading& r = m_breakReading;
    if (r.split.first == t && r.holder == m_holder && r.day == m_day && r.shift == m_shift)
        return {r.split.until, r.split.next};
    // The punches of a holder are walked in time order.
    const int holder = m_in.punches[m_punch].holder;
    PassageSpan span{t, std::numeric_limits<Minute>::max()};
    // Where the passages of a short break read for this day did not pair up, its taps between the
    // end's early limit and the next start's late limit lie as close as a leaving and a return on
    // time may: at most a fifth of the break apart.
    Minute shortGap = kPassageGap, shortFrom = 0, shortTo = -1;
    if (!r.paired && r.holder == m_holder && r.day == m_day && r.shift == m_shift && breakMinutes(r.k) < kShortBreak) {
        shortGap = breakMinutes(r.k) / kBreakPerTapGap;
        shortFrom = m_windows[size_t(m_shift)].sections[size_t(r.k)].advanceEarly;
        shortTo = m_windows[size_t(m_shift)].sections[size_t(r.k + 1)].laterLate;
    }
    for (size_t i = m_punch + 1; i < m_in.punches.size() && m_in.punches[i].holder == holder; ++i) {
        const PunchRow& q = m_in.punches[i];
        const ClockTime& c = m_punchClocks[size_t(q.time)];
        if (!q.date.isValid() || !c.valid())
            continue;
        const Minute u = minuteAt(q.date, c);
        if (u - span.until > (shortFrom <= span.until && span.until <= shortTo ? shortGap : kPassageGap)) {
            span.next = u;
            break;
        }
        span.until = u;
    }
    return span;
}

void AnalysisEngine::addWorkStretches()
{
    UnarrangedWork& work = m_work;
    // Each stretch of work (workStretches()) that lasts the unit is a record of its own; a pass in
    // without a pass out after it writes nothing: the day keeps what it holds.
    const std::vector<std::pair<Minute, Minute>> stretches =
        workStretches(work.taps, (work.day.toJulianDay() + 1) * 1440);
    work.taps.clear();
    for (size_t s = 0; s < stretches.size(); ++s) {
        const auto [from, to] = stretches[s];
        const int minutes = int(to - from);
        if (minutes == 0 || minutes < m_in.types.unitOf(kJJ))
            continue;
        const int fh = hourOf(from), fm = minuteOf(from), th = hourOf(to), tm = minuteOf(to);
        addOvertime(work.holder, work.day, fh, fm, th, tm, kJJ, m_in.texts.overtimeNoArrange, dayIndex(work.day), 1,
                    int(s) + 1);
        dayString(work.holder, work.day) = kRM;
        m_workEnd.insert(qint64(work.holder) * 33 + dayIndex(work.day), stretches.back().second);
    }
}

int AnalysisEngine::breakMinutes(int k) const
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ClockTime& end = sh.sections[size_t(k)].end;
    const ClockTime& next = sh.sections[size_t(k + 1)].start;
    return ((next.hour - end.hour) * 60 + next.minute - end.minute + 1440) % 1440;
}

void AnalysisEngine::earlyOvertime(int k, const PunchRow& p, Minute t, const ClockTime& c)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    const ShiftSection& sec = sh.sections[size_t(k)];
    // Only a punch before the section's start counts, by the minutes up to that start.
    const Minute start = firstAtOrAfter(sec.start, w.sections[size_t(k)].effectiveStart);
    if (t >= start)
        return;
    const Minute minutes = start - t;
    if (minutes <= sh.otEarTime)
        return;
    addOvertime(p.holder, w.day, c.hour, c.minute, sec.start.hour, sec.start.minute, sh.otEarType,
                m_in.texts.overtimeEarly, dayIndex(m_day), 2 * k - 1);
}

void AnalysisEngine::lateOvertime(int k, const PunchRow& p, Minute t, const ClockTime& c)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    const ShiftSection& sec = sh.sections[size_t(k)];
    // Only a punch after the section's end counts.
    const Minute start = firstAtOrAfter(sec.start, w.sections[size_t(k)].effectiveStart);
    const Minute end = firstAtOrAfter(sec.end, start);
    if (t <= end)
        return;
    qint64 extra = t - end;
    const FlexibleDay* flex = flexibleDayIfAny(p.holder, dayIndex(m_day));
    if (sh.flexibleShift == 1 && flex && flex->hasPunch) {
        extra = clockMinutesBetween(hourOf(flex->firstPunch), minuteOf(flex->firstPunch), c.hour, c.minute)
            - flex->flexibleTime;
    }
    if (extra <= 0 || extra <= sh.otLastTime)
        return;
    addOvertime(p.holder, w.day, sec.end.hour, sec.end.minute, c.hour, c.minute, sh.otLastType,
                m_in.texts.overtimeLate, dayIndex(m_day), 2 * k);
}

} // namespace qz::attendance
