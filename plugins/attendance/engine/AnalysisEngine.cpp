#include "engine/AnalysisEngine.h"

#include "engine/SettledShiftChanges.h"
#include "engine/StatusCodes.h"

#include <algorithm>
#include <cmath>

namespace qz::attendance {

namespace {

// The "VV" row that marks a day its holder worked as arranged.
AbsentRecord validDayRow(const QString& holderNo, const QDate& day)
{
    AbsentRecord r;
    r.holderNo = holderNo;
    r.arrangeDate = day;
    r.ioDate = day;
    r.attendNo = kVV;
    return r;
}

} // namespace

AnalysisEngine::AnalysisEngine(const AnalysisInput& input)
    : m_in(input)
    , m_year(input.from.year())
    , m_month(input.from.month())
    , m_monthStart(QDate(input.from.year(), input.from.month(), 1).toJulianDay())
    , m_monthLength(input.from.daysInMonth())
    , m_dayShift(input.holders.size())
    , m_days(input.holders.size())
    , m_flexible(input.holders.size())
    , m_windows(input.shifts.size())
    , m_firstPunch(input.holders.size())
{
    m_timelines.reserve(m_in.shifts.size());
    m_frames.reserve(m_in.shifts.size());
    for (const ShiftDef& sh : m_in.shifts) {
        m_frames.push_back(ShiftFrame::of(sh));
        std::vector<qz::leave::Section> sections;
        for (int k = 1; k <= sh.sectionCount; ++k) {
            const ShiftSection& s = sh.sections[size_t(k)];
            sections.push_back({s.start.hour * 60 + s.start.minute, s.end.hour * 60 + s.end.minute});
        }
        m_timelines.emplace_back(sections);
    }
    for (const LeaveRow& leave : m_in.leave) {
        const int holder = leave.confirmed ? m_in.holderOf(leave.holderNo) : -1;
        if (holder != -1)
            m_leaveOfDay[{holder, leave.date.toJulianDay()}].push_back(&leave);
    }
    // Each holder's key and the shift of each arranged day are looked up once here, not at
    // every step that needs them; the few distinct arrangement texts are resolved once each.
    m_punchClocks.reserve(m_in.punchTimes.size());
    for (const QString& time : m_in.punchTimes)
        m_punchClocks.push_back(parseClock(time));
    m_holderKeys.reserve(m_in.holders.size());
    QHash<QString, int> shiftByText;
    for (size_t h = 0; h < m_in.holders.size(); ++h) {
        const HolderMonth& holder = m_in.holders[h];
        m_holderKeys.push_back(foldedKey(holder.holderNo));
        m_dayShift[h].fill(-1);
        for (int d = 0; d <= m_monthLength + 1; ++d) {
            const QString& arranged = holder.arrange[size_t(d)];
            auto it = shiftByText.constFind(arranged);
            if (it == shiftByText.constEnd())
                it = shiftByText.insert(arranged, m_in.shiftOf(arranged));
            m_dayShift[h][size_t(d)] = *it;
        }
    }
    // Initial strings of the analysed days: "XX" for a day with a shift, two blanks for a day
    // without one in an existing arrangement row, empty without an arrangement row.
    for (size_t h = 0; h < m_in.holders.size(); ++h) {
        const HolderMonth& holder = m_in.holders[h];
        m_firstPunch[h].fill(0);
        for (int d = m_in.from.day(); d <= m_in.to.day(); ++d) {
            if (!holder.hasArrangeRow)
                m_days[h][size_t(d)] = QString();
            else {
                const QString& a = holder.arrange[size_t(d)];
                m_days[h][size_t(d)] = (a.isEmpty() || a == kDayOff) ? kBlankSlot : kXX;
            }
        }
    }
}

QString& AnalysisEngine::dayString(int holder, const QDate& day)
{
    static thread_local QString scratch;
    const int d = dayIndex(day);
    if (d < 0) {
        scratch.clear();
        return scratch;
    }
    return m_days[size_t(holder)][size_t(d)];
}

const QString& AnalysisEngine::arrangementOf(int holder, const QDate& day) const
{
    static const QString none;
    const int d = dayIndex(day);
    return d < 0 ? none : m_in.holders[size_t(holder)].arrange[size_t(d)];
}

void AnalysisEngine::computeWindows(int shift, const QDate& day)
{
    const ShiftDef& sh = m_in.shifts[size_t(shift)];
    if (!sh.clockValid)
        throw AnalysisFailure(QStringLiteral("Shift %1 holds a time that is not a time of day")
                                  .arg(sh.shiftNo).toStdString());
    placeWindows(sh, day, m_windows[size_t(shift)]);
}

void AnalysisEngine::storeSlots(int holder, const QDate& day)
{
    dayString(holder, day) = m_slots.padded();
}

void AnalysisEngine::addAbsent(int holder, const QDate& arrangeDate, const QString& arrangeTime,
                               const QDate& ioDate, const QString& ioTime, const QString& code, int dayNo,
                               int statusPos, int minutes)
{
    PendingAbsent p;
    p.holder = holder;
    p.dayNo = dayNo;
    p.statusPos = statusPos;
    AbsentRecord& r = p.record;
    r.holderNo = m_in.holders[size_t(holder)].holderNo;
    r.arrangeDate = arrangeDate;
    r.arrangeTime = arrangeTime;
    r.ioDate = ioDate;
    r.ioTime = ioTime;
    r.attendNo = code;
    r.totalTime = minutes;
    if (!QStringView(ioTime).trimmed().isEmpty() && code != kLW) {
        const ClockTime a = parseClock(arrangeTime);
        const ClockTime i = parseClock(ioTime);
        r.totalTime = code == kLA ? clockMinutesBetween(a.hour, a.minute, i.hour, i.minute)
                                  : clockMinutesBetween(i.hour, i.minute, a.hour, a.minute);
    }
    m_absent.push_back(std::move(p));
}

void AnalysisEngine::addOvertime(int holder, const QDate& day, int fh, int fm, int th, int tm,
                                 const QString& code, const QString& reason, int dayNo, int partNo, int stretch)
{
    PendingOverTime p;
    p.holder = holder;
    p.dayNo = dayNo;
    p.partNo = partNo;
    p.stretch = stretch;
    OverTimeRecord& r = p.record;
    r.holderNo = m_in.holders[size_t(holder)].holderNo;
    r.overTimeDate = day;
    r.fromTime = clockText(fh, fm);
    r.toTime = clockText(th, tm);
    r.attendNo = code;
    r.reason = reason;
    r.unit = m_in.types.unitOf(code);
    // The minutes are counted in single precision; the row keeps the ratio as the type holds it,
    // so that it says how its minutes were counted.
    r.countRatio = m_in.types.ratioOf(code);
    r.totalTime = int(std::trunc(float(clockMinutesBetween(fh, fm, th, tm)) * float(r.countRatio)));
    m_overtime.push_back(std::move(p));
}

void AnalysisEngine::addLeave(int holder, const QDate& day, int fh, int fm, int th, int tm, int minutes,
                              const QString& code)
{
    LeaveRecord r;
    r.holderNo = m_in.holders[size_t(holder)].holderNo;
    r.leaveDate = day;
    r.fromTime = clockText(fh, fm);
    r.toTime = clockText(th, tm);
    r.attendNo = code;
    r.reason = m_in.texts.autoLeave;
    r.unit = m_in.types.unitOf(code);
    r.totalTime = minutes;
    m_leave.push_back(std::move(r));
}

// ---- Punches ------------------------------------------------------------------------------

void AnalysisEngine::assignDays()
{
    m_punchDays.assign(m_in.punches.size(), 0);
    std::vector<Minute> minutes;
    std::vector<size_t> indexes;
    int holder = -1;
    const auto frameOfDay = [this, &holder](qint64 julianDay) { return frameOf(holder, julianDay); };
    std::vector<qint8> days;
    const auto assignHolder = [&] {
        if (holder == -1 || minutes.empty())
            return;
        days.assign(minutes.size(), 0);
        assignPunchDays(minutes, frameOfDay, days);
        for (size_t i = 0; i < indexes.size(); ++i)
            m_punchDays[indexes[i]] = days[i];
        minutes.clear();
        indexes.clear();
    };
    for (size_t i = 0; i < m_in.punches.size(); ++i) {
        const PunchRow& p = m_in.punches[i];
        const ClockTime& c = m_punchClocks[size_t(p.time)];
        if (!p.date.isValid() || !c.valid() || p.holder < 0)
            continue;
        if (p.holder != holder) {
            assignHolder();
            holder = p.holder;
        }
        minutes.push_back(minuteAt(p.date, c));
        indexes.push_back(i);
    }
    assignHolder();
}

void AnalysisEngine::analyzePunches()
{
    assignDays();
    bool first = true;
    for (m_punch = 0; m_punch < m_in.punches.size(); ++m_punch) {
        const PunchRow& p = m_in.punches[m_punch];
        const ClockTime c = m_punchClocks[size_t(p.time)];
        if (!p.date.isValid() || !c.valid() || p.holder < 0)
            continue;
        const Minute t = minuteAt(p.date, c);
        // The day before the range and the day after it are read for the days their punches
        // belong to; their own punches are not analysed.
        if (!inRange(p.date) && !inRange(p.date.addDays(m_punchDays[m_punch])))
            continue;
        // A punch of the evening before the next day's shift may open that shift; it is tried
        // once every punch is done.
        if (m_punchDays[m_punch] > 0) {
            m_midnight.push_back({p.holder, t});
            continue;
        }
        // A punch after midnight that ends the work of a day without a shift before it is part of
        // that work.
        if (m_punchDays[m_punch] < 0 && arrangementOf(p.holder, p.date.addDays(-1)).isEmpty()) {
            addToWork(p.holder, p.date.addDays(-1), t);
            continue;
        }

        const bool reopen = first || p.holder != m_holder || p.date != m_day || m_unarrangedDay;
        if (reopen) {
            if (!first) {
                storeOpenDay();
                m_slots.reset();
            }
            if (p.holder != m_work.holder || p.date != m_work.day)
                addWorkStretches();
            first = false;
            m_holder = p.holder;
            m_day = p.date;
            m_shiftNoOfDay = arrangementOf(p.holder, p.date);
            m_skipDay = false;
            m_unarrangedDay = false;
            m_storeAtClose = true;
            m_ownPunch = false;
            m_previousDayPunch = false;
            if (m_shiftNoOfDay.isEmpty()) {
                openUnarrangedDay(p, t, c);
                continue;
            }
            m_shift = shiftOfDay(p.holder, p.date);
            if (m_shift == -1) {
                m_skipDay = true; // "**" or an unknown shift: the day is stored blank
                matchOnSkippedDay(p, t, c);
                continue;
            }
            computeWindows(m_shift, p.date);
            openSlots(m_in.shifts[size_t(m_shift)]);
        } else if (m_skipDay) {
            matchOnSkippedDay(p, t, c);
            continue;
        }
        testPunch(p, t, c);
    }
    // The last holder-day is closed as any other.
    if (!first)
        storeOpenDay();
    addWorkStretches();
    carryMidnightPunches();
}

void AnalysisEngine::storeOpenDay()
{
    // A day of a shift whose every punch ended the previous day's shift has no punch of its
    // own: it keeps the string of a day without punches, a whole-day absence.
    if (!m_storeAtClose || (m_previousDayPunch && !m_ownPunch))
        return;
    m_slots.compose(m_in.types);
    storeSlots(m_holder, m_day);
}

void AnalysisEngine::noteOwnPunch(const PunchRow& p, Minute t)
{
    m_ownPunch = true;
    Minute& firstPunch = m_firstPunch[size_t(p.holder)][size_t(dayIndex(p.date))];
    if (firstPunch == 0 && inRange(p.date))
        firstPunch = t;
}

void AnalysisEngine::matchOnSkippedDay(const PunchRow& p, Minute t, const ClockTime& c)
{
    // A day off or a cell naming no shift type: a punch of the previous day's shift ends that
    // night, as on a day without arrangement; the day itself stays blank.
    if (!ofThePreviousDay() || !matchToPreviousDay(p, t, c))
        noteOwnPunch(p, t);
}

void AnalysisEngine::openUnarrangedDay(const PunchRow& p, Minute t, const ClockTime& c)
{
    m_unarrangedDay = true;
    m_shift = -1;
    // The day's own string is not composed from its punches; each punch may end yesterday's
    // shift, whose string then takes it at once.
    m_storeAtClose = false;
    const QDate previous = p.date.addDays(-1);
    // Where the holder's rule makes work on such a day overtime, the punch is part of that work,
    // unless it ends yesterday's shift.
    bool endsPreviousShift = false;
    if (dayIndex(previous) >= 0) {
        m_day = previous;
        const int shift = shiftOfDay(p.holder, previous);
        endsPreviousShift = ofThePreviousDay() && matchToPreviousDay(p, t, c);
        if (!endsPreviousShift)
            noteOwnPunch(p, t);
        m_shift = shift;
    }
    if (!endsPreviousShift)
        addToWork(p.holder, p.date, t);
}

void AnalysisEngine::addToWork(int holder, const QDate& day, Minute t)
{
    // Only where the holder's rule makes work on a day without arrangement overtime.
    if (!m_in.holders[size_t(holder)].otNoArrange || !arrangementOf(holder, day).isEmpty())
        return;
    if (holder != m_work.holder || day != m_work.day)
        addWorkStretches();
    m_work.holder = holder;
    m_work.day = day;
    m_work.taps.push_back(t);
}

void AnalysisEngine::testPunch(const PunchRow& p, Minute t, const ClockTime& c)
{
    if (ofThePreviousDay() && matchToPreviousDay(p, t, c)) {
        m_previousDayPunch = true;
        return;
    }
    noteOwnPunch(p, t);
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const int count = sh.sectionCount;
    if (count == 0)
        return;
    const ShiftWindows& w = m_windows[size_t(m_shift)];
    if (t >= w.sections[1].effectiveStart && t <= w.sections[size_t(count)].effectiveEnd) {
        matchSections(p, t, c);
        if (sh.flexibleShift == 1)
            recordFlexiblePunch(p, t);
    }
}

AnalysisEngine::FlexibleDay& AnalysisEngine::flexibleDay(int holder, int dayIndex)
{
    auto& days = m_flexible[size_t(holder)];
    if (!days)
        days = std::make_unique<std::array<FlexibleDay, 33>>();
    return (*days)[size_t(dayIndex)];
}

AnalysisEngine::FlexibleDay* AnalysisEngine::flexibleDayIfAny(int holder, int dayIndex)
{
    const auto& days = m_flexible[size_t(holder)];
    return days ? &(*days)[size_t(dayIndex)] : nullptr;
}

void AnalysisEngine::recordFlexiblePunch(const PunchRow& p, Minute t)
{
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    FlexibleDay& r = flexibleDay(p.holder, dayIndex(p.date));
    if (!r.hasPunch) {
        r.hasPunch = true;
        r.flexibleTime = sh.flexibleTime;
        r.sectionCount = sh.sectionCount;
        r.firstPunch = t;
        r.shift = shiftOfDay(p.holder, p.date); // the shift of m_shiftNoOfDay
    }
    // The day's first punch begins its time and its last ends it, a night's last on the next
    // morning where it ends there (matchToPreviousDay()).
    r.lastPunch = t;
}

void AnalysisEngine::openSlots(const ShiftDef& sh, const QString& missing)
{
    m_slots.reset();
    m_slots[1] = kXX;
    for (int k = 1; k <= sh.sectionCount; ++k) {
        if (sh.sections[size_t(k)].startCheck)
            m_slots[2 * k] = missing;
        if (sh.sections[size_t(k)].endCheck)
            m_slots[2 * k + 1] = missing;
    }
}

bool AnalysisEngine::matchToPreviousDay(const PunchRow& p, Minute t, const ClockTime& c)
{
    const QDate previous = p.date.addDays(-1);
    const int shift = shiftOfDay(p.holder, previous);
    if (shift == -1 || m_in.shifts[size_t(shift)].sectionCount == 0)
        return false;
    const ShiftDef& sh = m_in.shifts[size_t(shift)];
    const int ownShift = m_shift;
    const QDate ownDay = ownShift == -1 ? QDate() : m_windows[size_t(ownShift)].day;
    computeWindows(shift, previous);
    // A day that no punch reached yet has not been begun.
    const QString& stored = dayString(p.holder, previous);
    const bool begun = !isBlank(stored) && QStringView(stored).trimmed() != kXX;
    // The previous day's statuses as its own punches left them; a day that no punch reached yet
    // waits for every required punch.
    const DaySlots ownSlots = m_slots;
    const QDate openDay = m_day;
    if (!begun)
        openSlots(sh);
    else
        m_slots.load(stored);
    const DaySlots before = m_slots;
    m_day = previous;
    m_shift = shift;
    matchSections(p, t, c);
    if (!(m_slots == before)) {
        m_slots.compose(m_in.types);
        storeSlots(p.holder, previous);
    }
    // A night arrived at only after midnight (in a break, say) begins its time with this punch.
    if (sh.flexibleShift == 1) {
        FlexibleDay& r = flexibleDay(p.holder, dayIndex(previous));
        if (!r.hasPunch) {
            r.hasPunch = true;
            r.firstPunch = t;
        }
        r.flexibleTime = sh.flexibleTime;
        r.sectionCount = sh.sectionCount;
        r.shift = shift;
        r.lastPunch = t;
    }
    m_slots = ownSlots;
    m_day = openDay;
    m_shift = ownShift;
    if (ownShift != -1)
        computeWindows(ownShift, ownDay);
    return true;
}

void AnalysisEngine::carryMidnightPunches()
{
    for (const MidnightPunch& entry : m_midnight) {
        const QDate target = dayOf(entry.at).addDays(1);
        if (!inRange(target))
            continue; // a day outside the range has no string to complete
        const int shift = shiftOfDay(entry.holder, target);
        if (shift == -1)
            continue;
        computeWindows(shift, target);
        const ShiftDef& sh = m_in.shifts[size_t(shift)];
        const ShiftWindows& w = m_windows[size_t(shift)];
        for (int l = 1; l <= sh.sectionCount; ++l) {
            const SectionWindows& s = w.sections[size_t(l)];
            QString& str = dayString(entry.holder, target);
            if (s.effectiveStart <= entry.at && entry.at <= s.laterLate && QStringView(str).left(2) == kNC) {
                if (str.size() < 4)
                    str = str.leftJustified(4, u' ');
                str.replace(2, 2, kVV);
                const QString open = firstOpenStatus(str);
                str = withDayCode(str, open.isEmpty() ? kVV : open);
                // The arrival of the evening before begins the time of a flexible day.
                FlexibleDay* r = sh.flexibleShift == 1 ? flexibleDayIfAny(entry.holder, dayIndex(target)) : nullptr;
                if (r && r->hasPunch && entry.at < r->firstPunch)
                    r->firstPunch = entry.at;
            }
        }
    }
}

// ---- Flexible days ------------------------------------------------------------------------

void AnalysisEngine::checkWorkingTime()
{
    for (size_t h = 0; h < m_in.holders.size(); ++h) {
        if (!m_flexible[h])
            continue;
        for (int d = m_in.from.day(); d <= m_in.to.day(); ++d) {
            FlexibleDay& r = (*m_flexible[h])[size_t(d)];
            if (!r.hasPunch || r.firstPunch == 0 || r.lastPunch == 0)
                continue;
            const QDate day(m_year, m_month, d);
            // The minutes from the first punch to the last, less the minutes of the breaks between
            // the sections that they span, all on the day's time line (a night's sections and
            // punches after midnight lie a day on, an arrival of the evening before a day back).
            int worked = int(std::max<Minute>(0, r.lastPunch - r.firstPunch));
            const int shift = r.shift;
            if (worked != 0 && shift != -1) {
                const Minute midnight = minuteAt(day, 0, 0);
                const std::vector<std::pair<int, int>>& placed = m_timelines[size_t(shift)].sections();
                Minute breaks = 0;
                for (size_t k = 0; k + 1 < placed.size(); ++k) {
                    const Minute from = std::max(r.firstPunch, midnight + placed[k].second);
                    const Minute to = std::min(r.lastPunch, midnight + placed[k + 1].first);
                    breaks += std::max<Minute>(0, to - from);
                }
                worked -= int(breaks);
            }
            QString& str = m_days[h][size_t(d)];
            // The required minutes that are neither worked nor on leave.
            const int shortfall = r.flexibleTime - worked
                - (shift != -1 ? int(leaveBesideWork(int(h), day, shift, {r.firstPunch, r.lastPunch})) : 0);
            if (shortfall > 0) {
                addAbsent(int(h), day, QString::number(r.flexibleTime), dayOf(r.lastPunch), QString::number(worked),
                          kLW, d, 1, shortfall);
                str = withDayCode(str, kLW);
                r.shortOfTime = true;
            } else if (QStringView(str).left(2) != kLA) {
                str = withDayCode(str, kVV);
            }
        }
    }
}

// ---- Confirmed leave and overtime ---------------------------------------------------------

namespace {

// A stored time text as minutes of the day, read as the analysis reads its times; nullopt for a
// blank text (a box left empty stores "  :  ") or one that is no time of the day.
std::optional<int> storedMinutes(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed == u":")
        return std::nullopt;
    const ClockTime clock = parseClockTrimmed(text.trimmed());
    if (!clock.valid())
        return std::nullopt;
    return clock.hour * 60 + clock.minute;
}

// An overtime of a holder-day on the holder's time line. On a day with a shift (line) it is placed
// on the shift's time line as its leave is: a From before the first section's start that the shift
// reaches after midnight, or that lies nearer after the shift's end on the next morning than before
// its start, is the next day's (06:00 and 06:30 after a 22:00 to 06:00 night, 00:00 after a shift
// ending at midnight); on a day without a shift From is the day's. To follows From by the clock, a
// To before From's time on the next day (22:00 to 02:00 holds four hours). nullopt for a time that
// is blank or no time of the day.
std::optional<MinuteInterval> overtimeIntervalOf(const qz::leave::ShiftTimeline* line, const QDate& day,
                                                 const QString& fromText, const QString& toText)
{
    const std::optional<int> from = storedMinutes(fromText);
    const std::optional<int> to = storedMinutes(toText);
    if (!from || !to)
        return std::nullopt;
    int placed = *from;
    if (line) {
        placed = line->position(*from);
        const std::vector<std::pair<int, int>>& sections = line->sections();
        if (!sections.empty() && placed < sections.front().first
            && placed + 1440 - sections.back().second < sections.front().first - placed)
            placed += 1440;
    }
    const Minute start = minuteAt(day, 0, 0) + placed;
    return MinuteInterval{start, start + (*to - *from + 1440) % 1440};
}

// A leave of a day with a shift, placed on the shift's time line as the leave windows count it:
// a time after midnight that the shift still reaches lies on the next day. A To that then lies
// before From is on the next day when its hour is below From's, as without a shift.
MinuteInterval leaveIntervalOf(const qz::leave::ShiftTimeline& line, const QDate& day, const QString& fromText,
                         const QString& toText)
{
    const ClockTime f = parseClockTrimmed(fromText.trimmed());
    const ClockTime t = parseClockTrimmed(toText.trimmed());
    const Minute midnight = minuteAt(day, 0, 0);
    const Minute from = midnight + line.position(f.hour * 60 + f.minute);
    Minute to = midnight + line.position(t.hour * 60 + t.minute);
    if (to < from && t.hour < f.hour)
        to += 1440;
    return {from, to};
}

struct SectionTimes {
    std::array<Minute, 8> start{};
    std::array<Minute, 8> end{};
};

SectionTimes sectionTimesOf(const ShiftDef& sh, const QDate& day)
{
    SectionTimes s;
    for (int k = 1; k <= sh.sectionCount; ++k) {
        const ShiftSection& sec = sh.sections[size_t(k)];
        const QDate on = sh.sectionAfterMidnight(k) ? day.addDays(1) : day;
        s.start[size_t(k)] = minuteAt(on, sec.start.hour, sec.start.minute);
        s.end[size_t(k)] = minuteAt(sec.end.hour < sec.start.hour ? on.addDays(1) : on, sec.end.hour,
                                    sec.end.minute);
    }
    return s;
}

// The parts of the sections that none of the intervals covers, each within one section.
std::vector<MinuteInterval> uncoveredParts(const ShiftDef& sh, const SectionTimes& times,
                                           std::vector<MinuteInterval> covered)
{
    std::sort(covered.begin(), covered.end(),
              [](const MinuteInterval& a, const MinuteInterval& b) { return a.from < b.from; });
    std::vector<MinuteInterval> parts;
    for (int k = 1; k <= sh.sectionCount; ++k) {
        Minute from = times.start[size_t(k)];
        const Minute to = times.end[size_t(k)];
        for (const MinuteInterval& c : covered) {
            if (from >= to || c.from >= to)
                break;
            if (c.to <= from)
                continue;
            if (c.from > from)
                parts.push_back({from, c.from});
            from = c.to;
        }
        if (from < to)
            parts.push_back({from, to});
    }
    return parts;
}

} // namespace

std::optional<MinuteInterval> AnalysisEngine::overtimeMinutes(int holder, const QDate& day, const QString& from,
                                                              const QString& to) const
{
    const int shift = shiftOfDay(holder, day);
    return overtimeIntervalOf(shift == -1 ? nullptr : &m_timelines[size_t(shift)], day, from, to);
}

std::optional<MinuteInterval> AnalysisEngine::leaveMinutes(int holder, const QDate& day, const QString& from,
                                                           const QString& to) const
{
    const int shift = shiftOfDay(holder, day);
    if (shift == -1)
        return overtimeIntervalOf(nullptr, day, from, to);
    if (!storedMinutes(from) || !storedMinutes(to))
        return std::nullopt;
    return leaveIntervalOf(m_timelines[size_t(shift)], day, from, to);
}

template <typename Row, typename Place>
std::vector<std::vector<MinuteInterval>> AnalysisEngine::keptMinutes(const std::vector<Row>& range,
                                                                     const std::vector<Row>& beside, Place place) const
{
    std::vector<std::vector<MinuteInterval>> kept(m_in.holders.size());
    for (const std::vector<Row>* rows : {&range, &beside}) {
        // The rows come by holder: a holder's key is looked up once for the rows that spell it alike.
        const QString* spelling = nullptr;
        int holder = -1;
        for (const Row& row : *rows) {
            if (!spelling || row.holderNo != *spelling) {
                spelling = &row.holderNo;
                holder = m_in.holderOf(row.holderNo);
            }
            if (holder == -1)
                continue;
            const std::optional<MinuteInterval> in = (this->*place)(holder, row.date, row.fromTime, row.toTime);
            if (in && in->from < in->to)
                kept[size_t(holder)].push_back(*in);
        }
    }
    return kept;
}

std::optional<Minute> AnalysisEngine::leaveBeyond(int slot) const
{
    const auto leave = m_leaveOfDay.constFind({m_holder, m_day.toJulianDay()});
    if (leave == m_leaveOfDay.constEnd())
        return std::nullopt;
    const ShiftDef& sh = m_in.shifts[size_t(m_shift)];
    const SectionTimes times = sectionTimesOf(sh, m_day);
    const bool start = slot % 2 == 0;
    const Minute status = start ? times.start[size_t(slot / 2)] : times.end[size_t(slot / 2)];
    std::vector<MinuteInterval> intervals;
    intervals.reserve(leave->size());
    for (const LeaveRow* row : *leave)
        intervals.push_back(leaveIntervalOf(m_timelines[size_t(m_shift)], m_day, row->fromTime, row->toTime));
    // Leaves that follow one another cover on from where the one before ends.
    std::optional<Minute> reach;
    for (bool grew = true; grew;) {
        grew = false;
        for (const MinuteInterval& in : intervals) {
            const Minute at = reach.value_or(status);
            if (in.from > at || at > in.to)
                continue;
            const Minute next = start ? std::max(at, in.to) : std::min(at, in.from);
            grew = grew || !reach || next != at;
            reach = next;
        }
    }
    if (!reach)
        return std::nullopt;
    return start ? *reach - status : status - *reach;
}

AnalysisEngine::LeaveCover AnalysisEngine::leaveCover(int holder, const QDate& day, int shift) const
{
    LeaveCover cover;
    const auto leave = m_leaveOfDay.constFind({holder, day.toJulianDay()});
    if (leave == m_leaveOfDay.constEnd())
        return cover;
    cover.anyLeave = true;
    const ShiftDef& sh = m_in.shifts[size_t(shift)];
    const SectionTimes times = sectionTimesOf(sh, day);
    std::vector<MinuteInterval> covered;
    for (const LeaveRow* row : *leave)
        covered.push_back(leaveIntervalOf(m_timelines[size_t(shift)], day, row->fromTime, row->toTime));
    cover.uncovered = uncoveredParts(sh, times, std::move(covered));
    for (int k = 1; k <= sh.sectionCount; ++k)
        cover.minutes += times.end[size_t(k)] - times.start[size_t(k)];
    for (const MinuteInterval& part : cover.uncovered)
        cover.minutes -= part.to - part.from;
    return cover;
}

Minute AnalysisEngine::leaveBesideWork(int holder, const QDate& day, int shift, const MinuteInterval& worked) const
{
    const auto leave = m_leaveOfDay.constFind({holder, day.toJulianDay()});
    if (leave == m_leaveOfDay.constEnd())
        return 0;
    const ShiftDef& sh = m_in.shifts[size_t(shift)];
    const SectionTimes times = sectionTimesOf(sh, day);
    const auto minutesOf = [](const std::vector<MinuteInterval>& parts) {
        Minute minutes = 0;
        for (const MinuteInterval& part : parts)
            minutes += part.to - part.from;
        return minutes;
    };
    std::vector<MinuteInterval> covered{worked};
    const Minute notWorked = minutesOf(uncoveredParts(sh, times, covered));
    for (const LeaveRow* row : *leave)
        covered.push_back(leaveIntervalOf(m_timelines[size_t(shift)], day, row->fromTime, row->toTime));
    return notWorked - minutesOf(uncoveredParts(sh, times, std::move(covered)));
}

void AnalysisEngine::keepShortDay(int holder, const QDate& day)
{
    const FlexibleDay* flexible = flexibleDayIfAny(holder, dayIndex(day));
    if (flexible && flexible->shortOfTime)
        m_slots[1] = kLW;
}

void AnalysisEngine::applyLeaveToDays(bool ahPunchesOnly)
{
    m_slots.reset();
    bool first = true;
    QString previousKey;
    QDate previousDate;
    int openHolder = -1;
    QDate openDate;
    int openShift = -1;
    SectionTimes times;
    // The open day had no punch of its own: what the leave leaves of it stays an absence, each
    // required status that no leave covers "XX", and the day code "XX" while a status or a part
    // of the shift between the leaves is left.
    bool absentDay = false;
    bool leaveGap = false;
    const auto composeOpenDay = [&] {
        m_slots.compose(m_in.types);
        bool absent = absentDay && leaveGap;
        for (int c = 2; absentDay && c <= 13; ++c)
            absent = absent || m_slots[c] == kXX;
        if (absent)
            m_slots[1] = kXX;
        keepShortDay(openHolder, openDate);
    };
    for (const LeaveRow& leave : m_in.leave) {
        if (!leave.confirmed)
            continue;
        const QString code = leave.attendNo.trimmed();
        if (ahPunchesOnly && (code != kAH || !leave.dayHasPunch))
            continue;
        const QString key = foldedKey(leave.holderNo);
        if (first || key != previousKey || leave.date != previousDate) {
            absentDay = false;
            first = false;
            previousKey = key;
            previousDate = leave.date;
            openHolder = -1;
            openShift = -1;
            const int holder = m_in.holderOf(leave.holderNo);
            if (holder == -1 || !inRange(leave.date))
                continue;
            m_slots.load(dayString(holder, leave.date));
            openHolder = holder;
            openDate = leave.date;
            const QString& arrangement = arrangementOf(holder, leave.date);
            if (arrangement.isEmpty() || arrangement == kDayOff) {
                if (ahPunchesOnly) {
                    m_slots[1] = kAH;
                    m_slots.compose(m_in.types);
                    storeSlots(holder, leave.date);
                    openHolder = -1;
                }
                continue;
            }
            openShift = shiftOfDay(holder, leave.date);
            if (openShift == -1)
                continue;
            times = sectionTimesOf(m_in.shifts[size_t(openShift)], leave.date);
            absentDay = !ahPunchesOnly && QStringView(dayString(holder, leave.date)).trimmed() == kXX;
            leaveGap = false;
            if (absentDay) {
                openSlots(m_in.shifts[size_t(openShift)], kXX);
                leaveGap = !leaveCover(holder, leave.date, openShift).uncovered.empty();
            }
        }
        if (openHolder == -1 || openShift == -1)
            continue;
        const MinuteInterval in =
            leaveIntervalOf(m_timelines[size_t(openShift)], leave.date, leave.fromTime, leave.toTime);
        const ShiftDef& sh = m_in.shifts[size_t(openShift)];
        const QString mark = ahPunchesOnly ? kAH : code;
        // A late arrival after the leave and an early leaving before it keep their statuses: they
        // hold the time of the shift that the leave leaves uncovered.
        const bool keepGaps = sh.countsLeaveGaps();
        for (int k = 1; k <= sh.sectionCount; ++k) {
            if (in.from <= times.start[size_t(k)] && times.start[size_t(k)] <= in.to && sh.sections[size_t(k)].startCheck
                && !(keepGaps && m_slots[2 * k] == kLA))
                m_slots[2 * k] = mark;
            if (in.from <= times.end[size_t(k)] && times.end[size_t(k)] <= in.to && sh.sections[size_t(k)].endCheck
                && !(keepGaps && m_slots[2 * k + 1] == kEA))
                m_slots[2 * k + 1] = mark;
        }
        composeOpenDay();
        storeSlots(openHolder, openDate);
    }
}

void AnalysisEngine::applyOverTimeToDays()
{
    m_slots.reset();
    bool first = true;
    QString previousKey;
    QDate previousDate;
    int openHolder = -1;
    QDate openDate;
    int openShift = -1;
    SectionTimes times;
    // The open day had no punch of its own: overtime covers none of its absence, so the day
    // code stays "XX" beside the overtime's statuses.
    bool absentDay = false;
    for (const OverTimeRow& ot : m_in.overtime) {
        if (!ot.confirmed)
            continue;
        const QString code = ot.attendNo.trimmed();
        const QString key = foldedKey(ot.holderNo);
        if (first || key != previousKey || ot.date != previousDate) {
            first = false;
            previousKey = key;
            previousDate = ot.date;
            openHolder = -1;
            openShift = -1;
            const int holder = m_in.holderOf(ot.holderNo);
            if (holder == -1 || !inRange(ot.date))
                continue;
            m_slots.load(dayString(holder, ot.date));
            const QString& arrangement = arrangementOf(holder, ot.date);
            if (arrangement.isEmpty() || arrangement == kDayOff) {
                // A day without a shift shows the overtime code alone; further records of the
                // day change nothing.
                dayString(holder, ot.date) = code;
                continue;
            }
            openShift = shiftOfDay(holder, ot.date);
            if (openShift == -1)
                continue;
            openHolder = holder;
            openDate = ot.date;
            times = sectionTimesOf(m_in.shifts[size_t(openShift)], ot.date);
            // A day without punches that no leave reached has its required statuses absent, as
            // the leave step opens such a day; one that a leave reached holds them already, and
            // stays absent too where its leave leaves a part of the shift uncovered.
            if (QStringView(dayString(holder, ot.date)).trimmed() == kXX)
                openSlots(m_in.shifts[size_t(openShift)], kXX);
            absentDay = false;
            for (int c = 2; c <= 13; ++c)
                absentDay = absentDay || m_slots[c] == kXX;
            if (!absentDay && m_slots[1] == kXX) {
                const LeaveCover cover = leaveCover(holder, ot.date, openShift);
                absentDay = cover.anyLeave && !cover.uncovered.empty();
            }
        }
        if (openHolder == -1 || openShift == -1)
            continue;
        const std::optional<MinuteInterval> in =
            overtimeIntervalOf(&m_timelines[size_t(openShift)], ot.date, ot.fromTime, ot.toTime);
        const ShiftDef& sh = m_in.shifts[size_t(openShift)];
        const int n = in ? sh.sectionCount : 0;
        for (int k = 1; k <= n; ++k) {
            const ShiftSection& sec = sh.sections[size_t(k)];
            // Overtime reaching past a section's end, begun before the next section starts.
            if (times.end[size_t(k)] <= in->to && sec.endCheck && (k == n || times.start[size_t(k + 1)] > in->from))
                m_slots[2 * k + 1] = code;
            // Overtime begun before a section's start, ending after the previous section ends.
            if (times.start[size_t(k)] >= in->from && sec.startCheck && (k == 1 || times.end[size_t(k - 1)] < in->to))
                m_slots[2 * k] = code;
        }
        m_slots.compose(m_in.types);
        if (absentDay)
            m_slots[1] = kXX;
        keepShortDay(openHolder, openDate);
        storeSlots(openHolder, openDate);
    }
}

// ---- Whole-day absence, automatic leave and change of shift -------------------------------

int AnalysisEngine::firstFittingShift(const QDate& day, Minute firstPunch, Minute workEnd)
{
    for (int e = 0; e < int(m_in.shifts.size()); ++e) {
        const ShiftDef& sh = m_in.shifts[size_t(e)];
        if (sh.shiftNo.isEmpty())
            break;
        if (sh.sectionCount == 0 || !sh.clockValid)
            continue;
        if (workEnd != 0 && (!m_frames[size_t(e)] || workEnd - day.toJulianDay() * 1440 > m_frames[size_t(e)]->close))
            continue;
        computeWindows(e, day);
        const SectionWindows& s = m_windows[size_t(e)].sections[1];
        if (s.computed && s.effectiveStart <= firstPunch && firstPunch <= s.laterLate)
            return e;
    }
    return -1;
}

std::vector<AbsentRecord> AnalysisEngine::missingPunchRows(int holder, const QDate& day, const ShiftDef* sh,
                                                           const QString& str) const
{
    std::vector<AbsentRecord> rows;
    const auto row = [&](const QString& arrangeTime, const QString& code, int minutes) {
        AbsentRecord r;
        r.holderNo = m_in.holders[size_t(holder)].holderNo;
        r.arrangeDate = day;
        r.arrangeTime = arrangeTime;
        r.attendNo = code;
        r.totalTime = minutes;
        rows.push_back(std::move(r));
    };
    const QStringView view(str);
    if (view.left(2) == kXX) {
        int shiftMinutes = 0;
        for (int k = 1; sh && k <= 6; ++k) {
            const ShiftSection& s = sh->sections[size_t(k)];
            shiftMinutes += clockMinutesBetween(s.start.hour, s.start.minute, s.end.hour, s.end.minute);
        }
        row(QStringLiteral("0"), kXX, shiftMinutes);
        return rows;
    }
    for (int k = 1; sh && k <= sh->sectionCount; ++k) {
        const ShiftSection& s = sh->sections[size_t(k)];
        if (view.mid(4 * k - 2, 2) == kNC)
            row(clockText(s.start.hour, s.start.minute), kNC, 0);
        if (view.mid(4 * k, 2) == kNC)
            row(clockText(s.end.hour, s.end.minute), kNC, 0);
    }
    return rows;
}

void AnalysisEngine::applyChangeShift()
{
    m_validDays.reserve(m_in.holders.size() * size_t(m_in.to.day() - m_in.from.day() + 1));
    for (size_t h = 0; h < m_in.holders.size(); ++h) {
        const HolderMonth& holder = m_in.holders[h];
        for (int d = m_in.from.day(); d <= m_in.to.day(); ++d) {
            const QDate day(m_year, m_month, d);
            const QString& arranged = holder.arrange[size_t(d)];
            const int shift = m_dayShift[h][size_t(d)];
            const ShiftDef* sh = shift == -1 ? nullptr : &m_in.shifts[size_t(shift)];
            QString& str = m_days[h][size_t(d)];
            const QStringView code = QStringView(str).left(2);
            const bool absentDay = code == kXX;
            const bool candidateCode = code == kNC || code == kRM || code == kLW;
            const bool autoLeave = sh && sh->autoLeave == 1 && !QStringView(sh->autoLeaveType).trimmed().isEmpty();
            // The part of an absent day that its confirmed leave covers is leave, and only the
            // rest is absence.
            const LeaveCover leave = absentDay && sh ? leaveCover(int(h), day, shift) : LeaveCover();
            for (AbsentRecord& r : missingPunchRows(int(h), day, sh, str)) {
                if (r.attendNo == kXX)
                    r.totalTime -= int(leave.minutes);
                m_absent.push_back({std::move(r), int(h), -1, 0});
            }
            if (absentDay) {
                if (autoLeave && leave.minutes > 0) {
                    // Beside a confirmed leave, automatic leave covers only the absent parts.
                    for (const MinuteInterval& part : leave.uncovered)
                        addLeave(int(h), day, hourOf(part.from), minuteOf(part.from), hourOf(part.to),
                                 minuteOf(part.to), int(part.to - part.from), sh->autoLeaveType);
                } else if (autoLeave) {
                    const ShiftSection& a = sh->sections[1];
                    const ShiftSection& b = sh->sections[size_t(qMax(1, sh->sectionCount))];
                    addLeave(int(h), day, a.start.hour, a.start.minute, b.end.hour, b.end.minute, sh->totalTime,
                             sh->autoLeaveType);
                }
            } else {
                for (int k = 1; sh && k <= sh->sectionCount; ++k) {
                    const ShiftSection& s = sh->sections[size_t(k)];
                    if (autoLeave && QStringView(str).mid(4 * k - 2, 2) == kNC)
                        addLeave(int(h), day, s.start.hour, s.start.minute, s.end.hour, s.end.minute,
                                 clockMinutesBetween(s.start.hour, s.start.minute, s.end.hour, s.end.minute),
                                 sh->autoLeaveType);
                }
                const bool candidate = m_in.shiftChange != ShiftChangeMode::None && candidateCode;
                const Minute firstPunch = m_firstPunch[h][size_t(d)];
                if (candidate && firstPunch != 0) {
                    const int fit = firstFittingShift(day, firstPunch, m_workEnd.value(qint64(h) * 33 + d, 0));
                    if (fit != -1) {
                        const QString& newShift = m_in.shifts[size_t(fit)].shiftNo;
                        if (m_in.shiftChange == ShiftChangeMode::Automatic) {
                            m_out.arrangeCells.push_back({holder.hasArrangeRow ? holder.arrangeNo : holder.holderNo,
                                                          m_year, m_month, d, newShift, holder.hasArrangeRow});
                            str = withDayCode(str, kCS);
                        } else if (foldedKey(newShift) != foldedKey(arranged)) {
                            m_out.changeShift.push_back({holder.holderNo, day, arranged, newShift});
                        }
                    }
                }
            }
            if (QStringView(str).left(2).trimmed() == kVV)
                m_validDays.emplace_back(int(h), d);
        }
    }
}

// ---- Records ------------------------------------------------------------------------------

void AnalysisEngine::collectRecords()
{
    // Absence: the "VV" rows, the pending records whose status is still in the day's string,
    // then the copies of the confirmed leave of the range.
    // This is the last step: the records found are moved into the output, not copied.
    m_out.absent.reserve(m_validDays.size() + m_absent.size() + m_in.leave.size());
    for (const auto& [h, d] : m_validDays)
        m_out.absent.push_back(validDayRow(m_in.holders[size_t(h)].holderNo, QDate(m_year, m_month, d)));
    for (PendingAbsent& p : m_absent) {
        if (QStringView(p.record.holderNo).trimmed().isEmpty() || !inRange(p.record.arrangeDate))
            continue;
        if (p.dayNo >= 0) {
            const QString& str = m_days[size_t(p.holder)][size_t(p.dayNo)];
            if (QStringView(str).mid(p.statusPos - 1, 2) != p.record.attendNo)
                continue;
        }
        m_out.absent.push_back(std::move(p.record));
    }
    for (const LeaveRow& leave : m_in.leave) {
        if (!leave.confirmed)
            continue;
        AbsentRecord r;
        r.holderNo = leave.holderNo;
        r.arrangeDate = leave.date;
        r.arrangeTime = leave.fromTime;
        r.ioDate = leave.date;
        r.ioTime = leave.toTime;
        r.attendNo = leave.attendNo;
        r.totalTime = leave.totalTime;
        r.reason = leave.reason;
        m_out.absent.push_back(std::move(r));
    }

    // The rows the run keeps (entered by hand, edited, confirmed; of the range and beside it) hold
    // their minutes: an automatic record that would hold one of them too is not written at all,
    // whatever part of it the row covers. The kept row stands for the stretch of work, or the
    // absence, it was entered for: a clerk who shortened what the analysis found shortened it on
    // purpose, and the rest of it is not counted beside the row.
    const auto overlapsKept = [](const std::vector<MinuteInterval>& kept, const std::optional<MinuteInterval>& in) {
        return in && std::any_of(kept.begin(), kept.end(), [&in](const MinuteInterval& row) {
                   return in->from < row.to && row.from < in->to;
               });
    };
    const auto dupKey = [](const QString& key, const QDate& day, const QString& from) {
        return RecordKey{key, day.toJulianDay(), from.trimmed()};
    };

    // Overtime: of repeated records of one holder, day and part the first counts before a
    // section and the last after it (each stretch of work on a day without a shift is a part of
    // its own); of the records left, the first of a holder, day and start.
    const std::vector<std::vector<MinuteInterval>> keptOvertime =
        keptMinutes(m_in.overtime, m_in.overtimeBeside, &AnalysisEngine::overtimeMinutes);
    QSet<RecordKey> written;
    written.reserve(qsizetype(m_overtime.size()));
    const PendingOverTime* lastKept = nullptr;
    auto same = [](const PendingOverTime& a, const PendingOverTime& b) {
        return a.holder == b.holder && a.dayNo == b.dayNo && a.partNo == b.partNo && a.stretch == b.stretch;
    };
    for (size_t k = 0; k < m_overtime.size(); ++k) {
        PendingOverTime& p = m_overtime[k];
        const bool skip = (p.partNo % 2 != 0) ? (lastKept && same(p, *lastKept))
                                              : (k + 1 < m_overtime.size() && same(p, m_overtime[k + 1]));
        if (skip)
            continue;
        lastKept = &p;
        OverTimeRecord& r = p.record;
        if (!inRange(r.overTimeDate) || r.totalTime == 0 || r.totalTime < r.unit)
            continue;
        const std::vector<MinuteInterval>& kept = keptOvertime[size_t(p.holder)];
        if (!kept.empty() && overlapsKept(kept, overtimeMinutes(p.holder, r.overTimeDate, r.fromTime, r.toTime)))
            continue;
        RecordKey key = dupKey(m_holderKeys[size_t(p.holder)], r.overTimeDate, r.fromTime);
        if (written.contains(key))
            continue;
        written.insert(std::move(key));
        m_out.overtime.push_back(std::move(r)); // the merging above compares keys only
    }

    // Automatic leave: the first of records with the same holder, date and start.
    const std::vector<std::vector<MinuteInterval>> keptLeave =
        keptMinutes(m_in.leave, m_in.leaveBeside, &AnalysisEngine::leaveMinutes);
    QSet<RecordKey> writtenLeave;
    writtenLeave.reserve(qsizetype(m_leave.size()));
    for (LeaveRecord& r : m_leave) {
        const int holder = m_in.holderOf(r.holderNo);
        if (holder == -1 || !inRange(r.leaveDate))
            continue;
        const std::vector<MinuteInterval>& kept = keptLeave[size_t(holder)];
        if (!kept.empty() && overlapsKept(kept, leaveMinutes(holder, r.leaveDate, r.fromTime, r.toTime)))
            continue;
        RecordKey key = dupKey(m_holderKeys[size_t(holder)], r.leaveDate, r.fromTime);
        if (writtenLeave.contains(key))
            continue;
        writtenLeave.insert(std::move(key));
        m_out.leave.push_back(std::move(r));
    }

    // Day strings: every row whose analysed days changed.
    for (size_t h = 0; h < m_in.holders.size(); ++h) {
        const HolderMonth& holder = m_in.holders[h];
        bool changed = false;
        for (int d = m_in.from.day(); d <= m_in.to.day() && !changed; ++d)
            changed = m_days[h][size_t(d)] != holder.storedDay(size_t(d));
        if (!changed)
            continue;
        ResultRowWrite w{holder.resultNo, m_year, m_month, {}};
        w.days.reserve(size_t(m_in.to.day() - m_in.from.day() + 1));
        for (int d = m_in.from.day(); d <= m_in.to.day(); ++d)
            w.days.emplace_back(d, std::move(m_days[h][size_t(d)]));
        m_out.results.push_back(std::move(w));
    }
    m_out.holderDays = int(m_in.holders.size()) * (m_in.to.day() - m_in.from.day() + 1);
}

void AnalysisEngine::stepDone(int percent) const
{
    if (m_progress && !m_progress(percent))
        throw AnalysisCancelled();
}

AnalysisOutput AnalysisEngine::run()
{
    analyzePunches();
    stepDone(20);
    checkWorkingTime();
    stepDone(30);
    applyLeaveToDays(false);
    stepDone(40);
    applyLeaveToDays(true);
    stepDone(50);
    applyOverTimeToDays();
    stepDone(60);
    applyChangeShift();
    stepDone(70);
    collectRecords();
    if (m_in.shiftChange == ShiftChangeMode::Automatic)
        settleShiftChanges(m_in, m_out);
    return std::move(m_out);
}

} // namespace qz::attendance
