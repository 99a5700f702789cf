/*
 * Checks the numbers and times typed for a leave or overtime entry, counts its minutes and
 * proposes times from the day's punches, working on plain values without database or widgets. Both
 * counts check number ranges first, then times and shift, apply ratio and unit, and last test the
 * range of the result, stopping at the first failure. Leave is rounded up to the unit, overtime
 * down. Values the record already stores can excuse a number outside its range and replace the
 * counted minutes, so an unchanged entry can keep its figures.
 */
#include "qz/leave/TimeRules.h"

#include <algorithm>
#include <cmath>

namespace qz::leave {

namespace {

constexpr int kDay = 1440;

// Ratios are decimal texts; their products are rounded to a millionth before a whole minute is
// taken, so that 1.1 x 70 gives 77 and not 76.
double roundedProduct(double ratio, double minutes)
{
    return std::round(ratio * minutes * 1e6) / 1e6;
}

// Whether a box holds its record's number as stored.
bool holdsStored(const QString& text, const std::optional<double>& stored)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Compared as numbers, so 1.50 in the box still holds a stored 1.5. Text that is no number, or
    // nothing stored, does not match.
    return ok && stored && value == *stored;
}

// A number outside its range that its box does not hold as the record stores it.
bool outsideUnlessStored(const QString& text, const NumberRange& range, const std::optional<double>& stored)
{
    return outsideRange(text, range) && !holdsStored(text, stored);
}

// Whether a time box holds the record's time.
bool holdsStoredTime(const QString& text, const QString& stored)
{
    const std::optional<int> time = parseClock(text);
    // Compared in minutes. Two unreadable times do not count as equal, because the box must parse
    // first.
    return time && time == parseClock(stored);
}

// The record's minutes where the entry still holds everything they were counted from.
const StoredMinutes* keptMinutes(const QString& from, const QString& to, const QString& unit, const QString& ratio,
                                 const StoredNumbers& stored)
{
    // The pointer leads into stored and must not outlive it. One changed time, unit or ratio is
    // enough for null.
    const std::optional<StoredMinutes>& minutes = stored.minutes;
    return minutes && holdsStoredTime(from, minutes->from) && holdsStoredTime(to, minutes->to)
            && holdsStored(unit, stored.unit) && holdsStored(ratio, stored.countRatio)
        ? &*minutes
        : nullptr;
}

} // namespace

// The result is a whole number of at least 1, so the counts can divide by it: 15.7 gives 15, while
// 0.5 and unreadable text give 1.
double unitOrOne(const QString& unitText)
{
    bool ok = false;
    const double unit = unitText.trimmed().toDouble(&ok);
    return ok && std::isfinite(unit) && unit >= 1 ? std::trunc(unit) : 1.0;
}

// Zero, negative and unreadable ratios count as 1, which leaves the minutes as they are.
double ratioOrOne(const QString& ratioText)
{
    bool ok = false;
    const double ratio = ratioText.trimmed().toDouble(&ok);
    return ok && std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

NumberRange entryNumberRange(EntryNumber number)
{
    return number == EntryNumber::Unit ? kUnitRange : kRatioRange;
}

EntryNumber numberOutOfRange(const QString& unit, const QString& ratio, const QString& patchRatio,
                             const StoredNumbers& stored)
{
    if (outsideUnlessStored(unit, kUnitRange, stored.unit))
        return EntryNumber::Unit;
    if (outsideUnlessStored(ratio, kRatioRange, stored.countRatio))
        return EntryNumber::CountRatio;
    if (outsideUnlessStored(patchRatio, kRatioRange, stored.patchRatio))
        return EntryNumber::PatchRatio;
    return EntryNumber::None;
}

LeaveCount countLeaveTime(const ShiftDay& shift, const QString& fromText, const QString& toText,
                          const QString& unitText, const QString& ratioText, const StoredNumbers& stored)
{
    LeaveCount result;
    result.number = numberOutOfRange(unitText, ratioText, QString(), stored);
    if (result.number != EntryNumber::None) {
        result.outcome = RuleOutcome::NumberOutOfRange;
        return result;
    }
    if (!shift.arranged || shift.sections.empty()) {
        result.outcome = RuleOutcome::NoShift;
        return result;
    }
    const std::optional<int> from = parseClock(fromText);
    const std::optional<int> to = parseClock(toText);
    if (!from || !to) {
        // From is blamed when both are unreadable. The outcome keeps its default here; only fault
        // tells what went wrong.
        result.fault = !from ? TimeFault::FromNotTime : TimeFault::ToNotTime;
        return result;
    }
    const ShiftTimeline line = shift.timeline();
    const int start = line.position(*from);
    const int end = line.position(*to);
    if (end <= start) {
        result.fault = TimeFault::ToNotAfterFrom;
        return result;
    }

    bool fromInside = false;
    bool toInside = false;
    int minutes = 0;
    // Section edges are inclusive, and the two flags let only the first matching section claim an
    // end where sections touch. With sections 480 to 720 and 780 to 1020, start 600 gives 120 and
    // end 840 gives 60, together 180. Both ends in one section give just their difference.
    for (const auto& [sectionStart, sectionEnd] : line.sections()) {
        const bool holdsFrom = !fromInside && sectionStart <= start && start <= sectionEnd;
        const bool holdsTo = !toInside && sectionStart <= end && end <= sectionEnd;
        if (holdsFrom && holdsTo) {
            fromInside = toInside = true;
            minutes = end - start;
            break;
        }
        if (holdsFrom) {
            fromInside = true;
            minutes += sectionEnd - start;
        } else if (holdsTo) {
            toInside = true;
            minutes += end - sectionStart;
        }
    }
    if (!fromInside || !toInside) {
        result.fault = !fromInside ? TimeFault::FromOutsideShift : TimeFault::ToOutsideShift;
        return result;
    }

    // Whole minutes rounded up to a multiple of the unit; exact in doubles for every total a record
    // holds.
    const double unit = unitOrOne(unitText);
    const double product = std::trunc(roundedProduct(ratioOrOne(ratioText), minutes));
    // With unit 30, a product of 61 becomes 90 and one of 60 stays 60.
    const double total = std::ceil(product / unit) * unit;
    result.minutes = minutes;
    // Tested while total is still a double, since converting one too large for an int is
    // undefined.
    if (!kRecordMinutesRange.holds(total)) {
        result.outcome = RuleOutcome::MinutesOutOfRange;
        // Rounding up to the unit passes the record's range only with a unit beyond its own.
        const bool unitPassed = kRecordMinutesRange.holds(product) && outsideRange(unitText, kUnitRange);
        result.number = unitPassed ? EntryNumber::Unit : EntryNumber::CountRatio;
        return result;
    }
    // The record's own minutes where the entry holds what they were counted from.
    const StoredMinutes* kept = keptMinutes(fromText, toText, unitText, ratioText, stored);
    result.outcome = RuleOutcome::Counted;
    result.totalMinutes = kept ? kept->total : int(total);
    return result;
}

// Works on the clock span rather than the shift's timeline. Without an arranged shift the span is
// taken whole; a flexible shift may have its breaks deducted, and a fixed one refuses an end that
// lies inside a section.
OverTimeCount countOverTime(const ShiftDay& shift, const QString& fromText, const QString& toText,
                            const QString& unitText, const QString& ratioText, bool becomePatch,
                            const QString& patchRatioText, const OverTimeRule& rule, const StoredNumbers& stored)
{
    OverTimeCount result;
    result.number = numberOutOfRange(unitText, ratioText, patchRatioText, stored);
    if (result.number != EntryNumber::None) {
        result.outcome = RuleOutcome::NumberOutOfRange;
        return result;
    }
    const std::optional<int> from = parseClock(fromText);
    const std::optional<int> to = parseClock(toText);
    if (!from || !to) {
        result.fault = !from ? TimeFault::FromNotTime : TimeFault::ToNotTime;
        return result;
    }
    int span = minutesSpan(*from, *to);
    if (span <= 0) {
        result.fault = TimeFault::ToNotAfterFrom;
        return result;
    }
    if (shift.arranged) {
        if (shift.sections.empty())
            return result;
        if (shift.flexible) {
            const size_t last = shift.sections.size() - 1;
            // Only the hours are compared: a last section starting at 13:30 is met by a To of
            // 13:05. When the condition holds, the breaks between all sections are deducted, not
            // just the last.
            if (rule.deductFlexibleBreaks && last > 0 && shift.sections[last].time.start / 60 <= *to / 60
                && shift.sections[last - 1].time.end / 60 >= *from / 60) {
                // Adding a day before the remainder keeps a break over midnight positive: 23:30 to
                // 0:30 is 30 - 1410 + 1440 = 60.
                for (size_t j = 1; j < shift.sections.size(); ++j)
                    span -= (shift.sections[j].time.start - shift.sections[j - 1].time.end + kDay) % kDay;
            }
        } else {
            const auto inside = [&](int time) {
                return std::any_of(shift.sections.begin(), shift.sections.end(), [&](const ShiftSection& section) {
                    return !isTimeOutsideWorkPeriod(section.time, time);
                });
            };
            if (inside(*from) || inside(*to)) {
                result.fault = inside(*from) ? TimeFault::FromInsideShift : TimeFault::ToInsideShift;
                return result;
            }
        }
    }
    const double unit = unitOrOne(unitText);
    const double minutes = roundedProduct(ratioOrOne(ratioText), span);
    // A unit only begun is not counted: 50 minutes at ratio 1.5 give 75, and unit 30 leaves 60.
    const double counted = std::floor(minutes / unit) * unit;
    result.span = span;
    // The record's own minutes where the entry holds what they were counted from, unless the
    // count refuses the entry.
    const StoredMinutes* kept = keptMinutes(fromText, toText, unitText, ratioText, stored);
    const double total = kept && kRecordMinutesRange.holds(counted) ? kept->total : counted;

    bool ok = false;
    // Unreadable text ends as ratio 0 and so as no patch time, while a negative ratio is taken as
    // 1.
    double patchRatio = patchRatioText.trimmed().toDouble(&ok);
    if (!ok)
        patchRatio = 0;
    if (patchRatio < 0)
        patchRatio = 1;
    // The patch time of the TotalTime taken, or the record's own with its patch box and ratio.
    const bool patchKept = kept && becomePatch && kept->becomePatch && holdsStored(patchRatioText, stored.patchRatio);
    // Without a kept value, a total of 90 at patch ratio 1.5 gives 135. Unlike the total, the
    // patch time may carry a fraction.
    const double patchTime = patchKept ? kept->patchTime
        : becomePatch && patchRatio != 0 ? roundedProduct(patchRatio, total)
                                         : 0.0;
    if (!kRecordMinutesRange.holds(total) || !kRecordMinutesRange.holds(patchTime)) {
        result.outcome = RuleOutcome::MinutesOutOfRange;
        // Unit is not blamed here, because rounding down cannot raise the total. The patch ratio
        // is named only when the total itself fits and that ratio lies outside its range.
        result.number = kRecordMinutesRange.holds(total) && outsideRange(patchRatioText, kRatioRange)
            ? EntryNumber::PatchRatio
            : EntryNumber::CountRatio;
        return result;
    }
    result.outcome = RuleOutcome::Counted;
    result.totalMinutes = int(total);
    result.patchTime = patchTime;
    return result;
}

// Without punches the whole shift is proposed. A late first punch is looked at before an early
// last one, so a day with both gets a proposal for its start only.
ProposedTimes proposeLeaveTimes(const ShiftDay& shift, const std::vector<DayPunch>& punches)
{
    ProposedTimes result;
    if (!shift.arranged || shift.sections.empty())
        return result;
    const ShiftSection& first = shift.sections.front();
    const ShiftSection& last = shift.sections.back();
    if (punches.empty()) {
        result = {true, clockText(first.time.start), clockText(last.time.end), false};
        return result;
    }
    const DayPunch& firstPunch = punches.front();
    const DayPunch& lastPunch = punches.back();
    // With a first section of 480 to 720, a punch at 540 proposes 480 to 540, and one at 800
    // proposes the whole section. An unreadable punch, -1, does not pass as late.
    if (first.startCheck && firstPunch.minutes > first.time.start) {
        const bool inFirst = isTimeInSection(first.time, firstPunch.minutes);
        result = {true, clockText(first.time.start),
                  clockText(inFirst ? firstPunch.minutes : first.time.end), true};
    } else if (last.endCheck && lastPunch.minutes >= 0 && lastPunch.minutes < last.time.end) {
        // The condition above rules out -1, which would otherwise pass as an early leave. With a
        // last section of 780 to 1020, a punch at 960 proposes 960 to 1020, one at 700 the whole
        // section.
        if (isTimeInSection(last.time, lastPunch.minutes))
            result = {true, clockText(lastPunch.minutes), clockText(last.time.end), true};
        else
            result = {true, clockText(last.time.start), clockText(last.time.end), true};
    }
    return result;
}

// Only the first punch is considered, and without punches the hour after the shift is proposed. A
// threshold of 0 in otEarTime or otLastTime switches its test off.
ProposedTimes proposeOverTimeTimes(const ShiftDay& shift, const std::vector<DayPunch>& punches)
{
    ProposedTimes result;
    if (!shift.arranged || shift.sections.empty())
        return result;
    const ShiftSection& first = shift.sections.front();
    const ShiftSection& last = shift.sections.back();
    if (punches.empty()) {
        result = {true, clockText(last.time.end), oneHourLater(last.time.end), false};
        return result;
    }
    const int t = punches.front().minutes;
    if (t < 0)
        return result;
    if (shift.otEarTime > 0 && first.time.start > t && minutesSpan(t, first.time.start) > shift.otEarTime) {
        // An hour from the early punch, but never into the shift: a proposal the time rule
        // would refuse helps nobody. It ends at the shift's start at the latest.
        const bool hourFits = minutesSpan(t, first.time.start) >= 60;
        result = {true, clockText(t), hourFits ? oneHourLater(t) : clockText(first.time.start), false};
    }
    else if (shift.otLastTime > 0 && t > last.time.end && minutesSpan(last.time.start, t) > shift.otLastTime)
        result = {true, clockText(last.time.end), oneHourLater(last.time.end), false};
    return result;
}

// The test for a point protects whole numbers: 600 minutes at 0 decimals stay 10, while at 2
// decimals 90 give 1.5 and 120 give 2.
QString hoursText(double minutes, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    QString text = QString::number(std::round(minutes / 60.0 * scale) / scale, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace qz::leave
