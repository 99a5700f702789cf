#include "engine/ShiftWindows.h"

namespace qz::attendance {

void placeWindows(const ShiftDef& sh, const QDate& day, ShiftWindows& w)
{
    w.day = day;
    const QDate next = day.addDays(1);
    const QDate previous = day.addDays(-1);
    const int count = sh.sectionCount;
    const ShiftSection& first = sh.sections[1];
    for (int k = 1; k <= count; ++k) {
        const ShiftSection& s = sh.sections[size_t(k)];
        SectionWindows& o = w.sections[size_t(k)];
        o = SectionWindows();
        if (first.start.hour != 0) {
            // A later section after midnight takes its times from the next day, as the end of a
            // section that crosses midnight does. The effective start of the first section, or of
            // a section after midnight, may lie on the evening before its start, and its
            // effective span then crosses that midnight.
            const QDate& on = sh.sectionAfterMidnight(k) ? next : day;
            const QDate onNext = on.addDays(1);
            o.effectiveStart = minuteAt(sh.effectiveStartTheEveningBefore(k) ? on.addDays(-1) : on, s.effectiveStart);
            o.effectiveEnd = minuteAt(sh.sectionCrossesMidnight(k) ? onNext : on, s.effectiveEnd);
            o.start = minuteAt(on, s.start) > minuteAt(on, s.end) ? minuteAt(on, s.start) : minuteAt(onNext, s.start);
            const bool crossesMidnight = endsNextDay(s.start.hour, s.end.hour);
            o.end = minuteAt(crossesMidnight ? onNext : on, s.end);
            o.laterLate = minuteAt(on, s.laterLate);
            o.laterAbsent = s.laterAbsent.hour >= s.laterLate.hour ? minuteAt(on, s.laterAbsent)
                                                                  : minuteAt(onNext, s.laterAbsent);
            const int ae = s.advanceEarly.hour;
            const int aa = s.advanceAbsent.hour;
            const int es = s.effectiveStart.hour;
            if (ae >= aa && !crossesMidnight) {
                o.advanceEarly = minuteAt(on, s.advanceEarly);
                o.advanceAbsent = minuteAt(on, s.advanceAbsent);
            } else {
                const bool beforeStart = aa <= ae && ae < es;
                if (!beforeStart)
                    o.advanceEarly = ae != 0 ? minuteAt(on, s.advanceEarly) : minuteAt(onNext, s.advanceEarly);
                else
                    o.advanceEarly = minuteAt(on, s.advanceEarly) > minuteAt(on, s.start) ? minuteAt(on, s.advanceEarly)
                                                                                : minuteAt(onNext, s.advanceEarly);
                if (beforeStart)
                    o.advanceAbsent = minuteAt(on, s.start) > minuteAt(on, s.advanceAbsent) ? minuteAt(onNext, s.advanceAbsent)
                                                                                  : minuteAt(on, s.advanceAbsent);
                else
                    o.advanceAbsent = ae != 0 ? minuteAt(on, s.advanceAbsent) : minuteAt(onNext, s.advanceAbsent);
            }
            o.computed = true;
        } else {
            // A shift from midnight: its check-in lies on the evening before, the rest of it on
            // its day, the later sections' effective starts too.
            o.effectiveStart = minuteAt(k == 1 ? previous : day, s.effectiveStart);
            o.effectiveEnd = minuteAt(day, s.effectiveEnd);
            o.start = minuteAt(day, s.start);
            o.end = minuteAt(day, s.end);
            o.laterLate = s.laterAbsent.hour >= s.laterLate.hour ? minuteAt(day, s.laterLate)
                                                                : minuteAt(previous, s.laterLate);
            o.laterAbsent = minuteAt(day, s.laterAbsent);
            o.advanceEarly = minuteAt(day, s.advanceEarly);
            o.advanceAbsent = minuteAt(day, s.advanceAbsent);
            o.computed = true;
        }
    }
}

} // namespace qz::attendance
