// The synthetic site: departments, holders with rules, 56 shift types, a month of arrangements,
// punches, leave and overtime drawn from one seed.
#include "SyntheticSite.h"

#include "ShiftTime.h"
#include "qz/WriteTransaction.h"

#include <QHash>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

namespace benchsupport {

namespace {

struct Shift {
    QString no;
    // Each section's start and end in minutes from the midnight that begins the shift's day; an end
    // past 1440 lies on the next day.
    std::vector<std::pair<int, int>> sections;
    // Each section's thresholds as stored: effective start, late, absent, early, early absent and
    // effective end.
    std::vector<std::array<QString, 6>> thresholds;
    bool flexible = false;
    int flexibleTime = 0;
};

QString hm(int minutes)
{
    minutes = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString hms(int minutes, int seconds)
{
    return hm(minutes) + QStringLiteral(":%1").arg(seconds, 2, 10, QChar(u'0'));
}

// Runs a prepared statement; the first failure is kept in *error.
bool exec(QSqlQuery& q, const QVariantList& values, QString* error)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (q.exec())
        return true;
    if (error->isEmpty())
        *error = q.lastError().text();
    return false;
}

// One holder's punches, each through a door drawn from the sequence given, and what each was
// meant to be. A second punch in the same minute takes the next free second.
class HolderPunches {
public:
    HolderPunches(QSqlQuery& query, const SiteSpec& spec, int holder, const QString& punchNo, double cardNo,
                  long& written, std::vector<PunchIntent>* intents, QString& failure)
        : m_query(query), m_spec(spec), m_holder(holder), m_punchNo(punchNo), m_cardNo(cardNo), m_written(written),
          m_intents(intents), m_failure(failure)
    {
    }

    // A punch at a minute of day (below 0 the evening before, from 1440 the next morning); one
    // outside the site's month is left out unless outsideMonth.
    void add(std::mt19937& rng, const QDate& day, int minuteOfDay, int status, PunchMeaning meaning, int section = 0,
             bool secondTap = false, bool outsideMonth = false)
    {
        const QDate date = day.addDays(minuteOfDay >= 1440 ? 1 : minuteOfDay < 0 ? -1 : 0);
        if (!outsideMonth && date.month() != m_spec.month.month())
            return;
        int& taken = m_punchesInMinute[{date, ((minuteOfDay % 1440) + 1440) % 1440}];
        if (!m_spec.sameSecondPunches && taken == 60)
            return; // the minute has no free second left
        exec(m_query, {m_punchNo, m_cardNo, date, hms(minuteOfDay, m_spec.sameSecondPunches ? 0 : taken),
                       std::uniform_int_distribution<int>(1, 3)(rng), status},
             &m_failure);
        ++taken;
        ++m_written;
        if (m_intents)
            m_intents->push_back({m_holder, day, minuteOfDay, status, meaning, section, secondTap});
    }

private:
    QSqlQuery& m_query;
    const SiteSpec& m_spec;
    int m_holder;
    QString m_punchNo;
    double m_cardNo;
    long& m_written;
    std::vector<PunchIntent>* m_intents;
    QString& m_failure;
    QHash<QPair<QDate, int>, int> m_punchesInMinute; // by date and minute of day
};

// A tap of a holder without an arrangement: its minute from the midnight of the day its stretch
// began, that day as an index (0 the day before the month, 1 its first day).
struct PlannedTap {
    int day = 0;
    int minute = 0;
    int status = 0;
    PunchMeaning meaning = PunchMeaning::WorkWithoutShift;
    int section = 0;
    bool secondTap = false;

    int instant() const { return day * 1440 + minute; }
};

// The taps over a month of a holder without an arrangement who works runs of stretches in a row
// (the worker's own kind: nights, evenings, or late evenings to early mornings; now and then a run
// of days of two stretches, 08:00-12:00 and 13:00-17:00), a few minutes early or late, with one
// to three days off between runs, now and then none. The runs begin on the day before the month
// and reach the morning after it. A pass is now and then tapped twice; the pass out or the pass
// in of a stretch over the evening or night is now and then forgotten, and a day off now and then
// holds one stray tap, where the tap left alone lies beyond the reach of any other tap that could
// pair with it (no stretch of work lasts 16 hours).
std::vector<PlannedTap> planUnarrangedWork(std::mt19937& rng, int days, int worker)
{
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    constexpr int kBeyondReach = 17 * 60;
    struct Stretch {
        int day, start, end, number;
        bool single; // the day's only stretch: over the evening or night
    };
    // Each kind's shapes: start and end in minutes from the midnight of the day the stretch begins.
    static const std::pair<int, int> kinds[3][3] = {
        {{22 * 60, 30 * 60}, {20 * 60, 26 * 60}, {21 * 60, 29 * 60 + 30}},
        {{16 * 60, 24 * 60 + 2}, {16 * 60, 23 * 60 + 55}, {14 * 60, 22 * 60}},
        {{16 * 60, 28 * 60}, {18 * 60, 26 * 60}, {19 * 60, 27 * 60 + 30}},
    };
    std::vector<Stretch> stretches;
    for (int d = 0; d <= days;) {
        const bool dayRun = chance(0.15);
        const std::pair<int, int> shape = kinds[worker % 3][between(0, 2)];
        const int length = dayRun ? between(1, 3) : between(2, 6);
        for (int k = 0; k < length && d <= days; ++k, ++d) {
            if (dayRun) {
                stretches.push_back({d, 8 * 60 + between(-10, 5), 12 * 60 + between(-5, 10), 1, false});
                stretches.push_back({d, 13 * 60 + between(-10, 5), 17 * 60 + between(-5, 10), 2, false});
            } else {
                stretches.push_back({d, shape.first + between(-10, 5), shape.second + between(-5, 10), 1, true});
            }
        }
        d += chance(0.2) ? 0 : between(1, 3);
    }
    std::vector<PlannedTap> taps;
    const auto pass = [&](int day, int minute, int status, PunchMeaning meaning, int section) {
        taps.push_back({day, minute, status, meaning, section, false});
        if (chance(0.1))
            taps.push_back({day, minute + between(1, 3), status, meaning, section, true});
    };
    // A tap left alone: no tap within reach after it, and none before it but the pass out of a
    // whole stretch four hours or more before (that stretch closed, the lone tap cannot end it).
    const auto alone = [&](int at, const PlannedTap* before, int nextAt) {
        const bool closed = before && before->meaning == PunchMeaning::WorkWithoutShift && before->status == 12;
        return (!before || at - before->instant() >= (closed ? 240 : kBeyondReach)) && nextAt - at >= kBeyondReach;
    };
    for (size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& s = stretches[i];
        const int next = i + 1 < stretches.size() ? stretches[i + 1].day * 1440 + stretches[i + 1].start : INT_MAX;
        const PlannedTap* before = taps.empty() ? nullptr : &taps.back();
        const bool outForgotten = s.single && chance(0.06) && alone(s.day * 1440 + s.start, before, next);
        const bool inForgotten = s.single && !outForgotten && chance(0.04) && alone(s.day * 1440 + s.end, before, next);
        if (!inForgotten)
            pass(s.day, s.start, 11, outForgotten ? PunchMeaning::StretchOutForgotten : PunchMeaning::WorkWithoutShift,
                 s.number);
        if (!outForgotten)
            pass(s.day, s.end, 12, inForgotten ? PunchMeaning::StretchInForgotten : PunchMeaning::WorkWithoutShift,
                 s.number);
    }
    // A stray tap now and then on a day off, where it is left alone.
    for (int d = 1; d <= days; ++d) {
        const bool off = std::none_of(stretches.begin(), stretches.end(), [d](const Stretch& s) { return s.day == d; });
        if (!off || !chance(0.25))
            continue;
        const int minute = between(10 * 60, 18 * 60);
        const auto after = std::find_if(taps.begin(), taps.end(),
                                        [at = d * 1440 + minute](const PlannedTap& t) { return t.instant() >= at; });
        if (!alone(d * 1440 + minute, after == taps.begin() ? nullptr : &*(after - 1),
                   after == taps.end() ? INT_MAX : after->instant()))
            continue;
        const int status = between(11, 12);
        std::vector<PlannedTap> stray{{d, minute, status, PunchMeaning::StrayWithoutShift, 0, false}};
        if (chance(0.1))
            stray.push_back({d, minute + between(1, 3), status, PunchMeaning::StrayWithoutShift, 0, true});
        taps.insert(after, stray.begin(), stray.end());
    }
    return taps;
}

} // namespace

bool writeSyntheticSite(QSqlDatabase& db, const SiteSpec& spec, SiteCounts* counts, QString* error,
                        std::vector<PunchIntent>* intents)
{
    const int holders = spec.holders;
    const QDate first(spec.month.year(), spec.month.month(), 1);
    QString failure;
    std::mt19937 rng(spec.seed);
    // The holders without an arrangement and the stray taps after meetings draw from a sequence
    // of their own, so that the rest of the site is the same with them as without.
    std::mt19937 unarrangedRng(spec.seed ^ 0x5eed129u);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };

    qz::WriteTransaction transaction(db);
    QSqlQuery q(db);
    const int departments = qMax(1, holders / 100);
    q.prepare("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)");
    for (int d = 1; d <= departments; ++d)
        exec(q, {QStringLiteral("D%1").arg(d, 3, 10, QChar(u'0')), QStringLiteral("Department %1").arg(d)}, &failure);
    q.prepare("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
    exec(q, {}, &failure);
    q.prepare("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (?, ?, 1, ?, ?)");
    for (int door = 1; door <= 4; ++door)
        exec(q, {door, QStringLiteral("Door %1").arg(door), door, door < 4 ? 1 : 0}, &failure);

    // Shift types: 8 night, 4 flexible, 28 day shifts (three in four with two sections and an hour's
    // break) with thresholds of their own; then, with the thresholds the shift window presets,
    // shifts whose sections meet or whose break is 5, 10, 15 or 20 minutes, one with a tea break,
    // an evening shift to midnight, a night, four nights whose break lies at midnight and four
    // shifts that start between midnight and 01:05.
    std::vector<Shift> shifts;
    for (int i = 0; i < 40; ++i) {
        Shift s;
        s.no = QStringLiteral("S%1").arg(i + 1, 2, 10, QChar(u'0'));
        const bool night = i < 8;
        s.flexible = i >= 8 && i < 12;
        const bool two = !night && i % 4 != 3;
        const int a = night ? 20 * 60 + (i % 4) * 60 : 6 * 60 + (i % 8) * 30;
        const int length = two ? 240 : 480;
        s.flexibleTime = s.flexible ? length - 30 : 0;
        const int e1 = a + length;
        s.sections.emplace_back(a, e1);
        s.thresholds.push_back({hm(a - 60), hm(a + 10), hm(a + 60), hm(e1 - 10), hm(e1 - 60), hm(two ? e1 + 30 : e1 + 120)});
        if (two) {
            const int b = e1 + 60;
            const int e2 = b + length;
            s.sections.emplace_back(b, e2);
            s.thresholds.push_back({hm(e1 + 30), hm(b + 10), hm(b + 60), hm(e2 - 10), hm(e2 - 60), hm(e2 + 120)});
        }
        shifts.push_back(s);
    }
    const std::vector<std::vector<std::pair<int, int>>> presetShapes{
        {{8 * 60, 12 * 60}, {12 * 60, 17 * 60}},        {{8 * 60, 12 * 60}, {12 * 60 + 5, 17 * 60}},
        {{8 * 60, 12 * 60}, {12 * 60 + 10, 16 * 60 + 10}}, {{8 * 60, 12 * 60}, {12 * 60 + 15, 17 * 60}},
        {{8 * 60, 12 * 60}, {12 * 60 + 20, 17 * 60}},
        {{8 * 60, 10 * 60}, {10 * 60 + 15, 12 * 60}, {13 * 60, 17 * 60}},
        {{16 * 60, 24 * 60}},
        {{22 * 60, 30 * 60}},
        // Nights whose break lies at midnight.
        {{20 * 60, 23 * 60 + 55}, {24 * 60 + 5, 28 * 60}},
        {{18 * 60, 23 * 60 + 30}, {24 * 60, 26 * 60}},
        {{22 * 60, 23 * 60 + 59}, {24 * 60 + 30, 30 * 60}},
        {{20 * 60, 22 * 60}, {22 * 60 + 30, 23 * 60 + 50}, {24 * 60 + 20, 28 * 60}},
        // Shifts that start soon after midnight, their arrival window opening on the evening before.
        {{60, 4 * 60}, {5 * 60, 8 * 60}},
        {{30, 4 * 60}, {5 * 60, 8 * 60}},
        {{65, 5 * 60}},
        {{0, 2 * 60}, {2 * 60 + 30, 5 * 60}, {5 * 60 + 30, 8 * 60}},
    };
    for (const auto& shape : presetShapes) {
        Shift s;
        s.no = QStringLiteral("S%1").arg(int(shifts.size()) + 1, 2, 10, QChar(u'0'));
        s.sections = shape;
        qz::shifts::ShiftSections typed;
        for (size_t k = 0; k < typed.size(); ++k)
            typed[k] = k < shape.size() ? qz::shifts::SectionTimes{hm(shape[k].first), hm(shape[k].second), true, true}
                                        : qz::shifts::SectionTimes{qz::shifts::kEmptyTime, qz::shifts::kEmptyTime, false, false};
        for (size_t k = 0; k < shape.size(); ++k) {
            const qz::shifts::SectionThresholds t = qz::shifts::presetThresholds(typed, int(k));
            s.thresholds.push_back({t.effectiveStart, t.laterLate, t.laterAbsent, t.advanceEarly, t.advanceAbsent,
                                    t.effectiveEnd});
        }
        shifts.push_back(s);
    }
    int shiftNumber = 0;
    for (const Shift& s : shifts) {
        QStringList columns{"ShiftNo", "ShiftName", "TotalTime", "FlexibleShift", "FlexibleTime", "OtEar", "OtEarTime",
                            "OtEarType", "OtLast", "OtLastTime", "OtLastType", "AutoLeave", "AutoLeaveType"};
        int total = 0;
        for (const auto& [start, end] : s.sections)
            total += end - start;
        QVariantList values{s.no, QStringLiteral("Shift %1").arg(s.no), total, s.flexible ? 1 : 0,
                            s.flexibleTime, shiftNumber % 5 == 0 ? 1 : 0, 30, "AJ",
                            shiftNumber % 4 == 0 ? 1 : 0, 15, "AJ", shiftNumber % 7 == 0 ? 1 : 0, "SL"};
        for (size_t k = 0; k < s.sections.size(); ++k) {
            for (const char* name : {"StartTime", "EndTime", "StartCheck", "EndCheck", "EffectiveStartTime", "LaterLate",
                                     "LaterAbsent", "AdvanceEarly", "AdvanceAbsent", "EffectiveEndTime"})
                columns << QString::fromLatin1(name) + QString::number(k + 1);
            const std::array<QString, 6>& t = s.thresholds[k];
            values << hm(s.sections[k].first) << hm(s.sections[k].second) << 1 << 1 << t[0] << t[1] << t[2] << t[3]
                   << t[4] << t[5];
        }
        q.prepare(QStringLiteral("INSERT INTO ShiftType (%1) VALUES (%2)")
                      .arg(columns.join(", "), QStringList(columns.size(), "?").join(", ")));
        exec(q, values, &failure);
        ++shiftNumber;
    }

    QSqlQuery holder(db), card(db), rule(db), arrange(db), punch(db), leave(db), overtime(db);
    holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, ?)");
    card.prepare("INSERT INTO CardData (CardNo, HolderNo) VALUES (?, ?)"); // the card the punches carry
    rule.prepare("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES (?, ?)");
    QString arrangeSql = "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo";
    QString marks;
    for (int d = 1; d <= 31; ++d) {
        arrangeSql += QStringLiteral(", Day%1").arg(d);
        marks += QStringLiteral(", ?");
    }
    arrange.prepare(arrangeSql + ") VALUES (?, ?, ?" + marks + ")");
    punch.prepare("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard)"
                  " VALUES (?, ?, ?, ?, 1, ?, ?, 0)");
    leave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm)"
                  " VALUES (?, ?, 'SH', ?, ?, ?, 'Generated', 1)");
    overtime.prepare("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm)"
                     " VALUES (?, ?, 'AJ', ?, ?, ?, 1)");
    long punches = 0, leaves = 0, overtimes = 0, workingDays = 0;
    // The leave minutes of each holder that the special (SH) and batch (BX) balances must cover.
    QHash<QString, int> specialNeeded, batchNeeded;
    const int days = first.daysInMonth();
    const int paddingStep = spec.paddedHolders > 0 ? qMax(1, holders / spec.paddedHolders) : 0;
    for (int h = 1; h <= holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QChar(u'0'));
        exec(holder, {no, QStringLiteral("Holder %1").arg(h), QStringLiteral("D%1").arg((h - 1) % departments + 1, 3, 10, QChar(u'0')),
                      chance(0.02) ? 0 : 1}, &failure);
        exec(card, {100000.0 + h, no}, &failure);
        const bool otNoArrange = chance(0.1);
        exec(rule, {no, otNoArrange ? 1 : 0}, &failure);
        const Shift& main = shifts[size_t(between(0, int(shifts.size()) - 1))];
        QVariantList cells{no, first.year(), first.month()};
        std::vector<const Shift*> dayShift(32, nullptr);
        std::vector<bool> takenOff(32, false); // "**": a day off taken as leave, no day without a shift
        for (int d = 1; d <= 31; ++d) {
            if (d > days) {
                cells << QString();
                continue;
            }
            const QDate day(first.year(), first.month(), d);
            // Office holders rest at weekends, shift workers one day in seven.
            const bool office = h % 3 == 0;
            if (office ? day.dayOfWeek() >= 6 : (d + h) % 7 == 0) {
                takenOff[size_t(d)] = chance(0.03);
                cells << (takenOff[size_t(d)] ? QStringLiteral("**") : QString());
                continue;
            }
            const Shift* s = chance(0.05) ? &shifts[size_t(between(0, int(shifts.size()) - 1))] : &main;
            dayShift[size_t(d)] = s;
            cells << s->no;
        }
        exec(arrange, cells, &failure);
        const double cardNo = 100000 + h;
        const QString punchNo = paddingStep > 0 && h % paddingStep == paddingStep / 2 ? no + u' ' : no;
        HolderPunches holderPunches(punch, spec, h, punchNo, cardNo, punches, intents, failure);
        auto addPunch = [&](const QDate& day, int minuteOfDay, int status, PunchMeaning meaning, int section = 0,
                            bool secondTap = false) {
            holderPunches.add(rng, day, minuteOfDay, status, meaning, section, secondTap);
        };
        for (int d = 1; d <= days; ++d) {
            const QDate day(first.year(), first.month(), d);
            const Shift* s = dayShift[size_t(d)];
            if (!s) {
                if (otNoArrange && !takenOff[size_t(d)] && chance(0.2)) {
                    // Work on a day without a shift: one to three stretches, each a pass in and a
                    // pass out, now and then punched twice a minute or three apart. The first pass
                    // in comes well after the end of a night before.
                    int at = between(7 * 60, 10 * 60);
                    if (const Shift* night = dayShift[size_t(d - 1)]; night && night->sections.back().second > 1440)
                        at = qMax(at, night->sections.back().second - 1440 + 180);
                    const int stretches = between(1, 3);
                    for (int stretch = 1; stretch <= stretches; ++stretch) {
                        const int end = at + between(60, 240);
                        if (end >= 23 * 60)
                            break;
                        for (const auto& [minute, status] : {std::pair{at, 11}, std::pair{end, 12}}) {
                            addPunch(day, minute, status, PunchMeaning::WorkWithoutShift, stretch);
                            if (chance(0.1))
                                addPunch(day, minute + between(1, 3), status, PunchMeaning::WorkWithoutShift, stretch,
                                         true);
                        }
                        at = end + between(20, 90);
                    }
                }
                continue;
            }
            ++workingDays;
            if (chance(0.03))
                continue; // absent
            if (spec.unarrangedWorkers > 0 && d > 1 && dayShift[size_t(d - 1)]
                && shiftsMeet(dayShift[size_t(d - 1)]->sections.back().second, s->sections.front().first)
                && std::uniform_real_distribution<double>(0, 1)(unarrangedRng) < 0.5) {
                // A pass out hours after the meeting whose return was not tapped, at least 20
                // minutes from any start or end of a section and before the last section's end.
                const int meeting = s->sections.front().first;
                const int at = meeting + std::uniform_int_distribution<int>(150, 390)(unarrangedRng);
                const bool clear = at <= s->sections.back().second - 90
                    && std::none_of(s->sections.begin(), s->sections.end(), [at](const std::pair<int, int>& sec) {
                           return std::abs(at - sec.first) < 20 || std::abs(at - sec.second) < 20;
                       });
                int section = 0;
                for (size_t k = 0; k < s->sections.size(); ++k)
                    if (s->sections[k].first <= at && at <= s->sections[k].second)
                        section = int(k) + 1;
                if (clear)
                    holderPunches.add(unarrangedRng, day, at, 13, PunchMeaning::StrayAfterMeeting, section);
            }
            const bool onLeave = chance(0.04);
            // A pass through the door, now and then punched twice a minute or three apart.
            const auto pass = [&](int minuteOfDay, int status, PunchMeaning meaning, int section) {
                addPunch(day, minuteOfDay, status, meaning, section);
                if (chance(0.1))
                    addPunch(day, minuteOfDay + between(1, 3), status, meaning, section, true);
            };
            const auto& sections = s->sections;
            for (size_t sec = 0; sec < sections.size(); ++sec) {
                const auto [start, end] = sections[sec];
                // Around a break of less than half an hour the leaving and the return keep to the
                // break's own quarter.
                const int breakBefore = sec > 0 ? start - sections[sec - 1].second : 60;
                const int breakAfter = sec + 1 < sections.size() ? sections[sec + 1].first - end : 60;
                if (!chance(0.04))
                    pass(chance(0.1) ? start + between(11, 55) : start - between(0, breakBefore < 30 ? breakBefore / 4 : 40),
                         11, PunchMeaning::Arrival, int(sec) + 1);
                if (!chance(0.04))
                    pass(chance(0.08)        ? end - between(11, 55)
                         : breakAfter < 30 ? end + between(-3, breakAfter / 4)
                                             : end + between(0, 40),
                         12, PunchMeaning::Leaving, int(sec) + 1);
                if (sec + 1 == sections.size())
                    continue;
                // Passes through the door before the break (in the early-leaving window), in it, and
                // after it (in the late window).
                if (chance(0.1)) {
                    const int away = end - between(15, 40);
                    pass(away, 13, PunchMeaning::PassBeforeBreak, int(sec) + 1);
                    pass(away + between(4, 12), 14, PunchMeaning::PassBeforeBreak, int(sec) + 1);
                }
                if (breakAfter > 1 && chance(0.1))
                    pass(end + between(1, breakAfter - 1), 13, PunchMeaning::PassInBreak, int(sec) + 1);
                if (chance(0.1)) {
                    const int away = sections[sec + 1].first + between(10, 40);
                    pass(away, 13, PunchMeaning::PassAfterBreak, int(sec) + 1);
                    pass(away + between(4, 12), 14, PunchMeaning::PassAfterBreak, int(sec) + 1);
                }
            }
            const auto [firstStart, firstEnd] = sections.front();
            if (chance(0.6)) { // a break inside the first section: leave on duty and back
                const int away = firstStart + between(60, 150);
                addPunch(day, away, 13, PunchMeaning::PassInFirstSection, 1);
                addPunch(day, away + between(10, 40), 14, PunchMeaning::PassInFirstSection, 1);
            }
            if (chance(0.3))
                addPunch(day, firstStart + between(0, firstEnd - firstStart), 11, PunchMeaning::StrayPunch, 1);
            if (onLeave) {
                exec(leave, {no, day, hm(firstStart), hm(firstEnd), firstEnd - firstStart}, &failure);
                specialNeeded[no] += firstEnd - firstStart;
                ++leaves;
            }
            if (chance(0.15)) {
                // After a shift that ends at or after midnight, the overtime is now and then dated
                // the morning's day.
                const int end = sections.back().second;
                const int length = between(60, 120);
                exec(overtime, {no, end >= 1440 && chance(0.3) ? day.addDays(1) : day, hm(end), hm(end + length), length},
                     &failure);
                ++overtimes;
            }
        }
    }
    for (int worker = 0; worker < spec.unarrangedWorkers; ++worker) {
        // Half of them under the rule that makes work on a day without arrangement overtime; of each
        // half, every other one has a month row of blank days, the others none.
        const int h = holders + worker + 1;
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QChar(u'0'));
        exec(holder, {no, QStringLiteral("Holder %1").arg(h), QStringLiteral("D%1").arg((h - 1) % departments + 1, 3, 10, QChar(u'0')), 1},
             &failure);
        exec(card, {100000.0 + h, no}, &failure);
        exec(rule, {no, worker % 2 == 0 ? 1 : 0}, &failure);
        if (worker / 2 % 2 == 0) {
            QVariantList cells{no, first.year(), first.month()};
            for (int d = 1; d <= 31; ++d)
                cells << QString();
            exec(arrange, cells, &failure);
        }
        HolderPunches holderPunches(punch, spec, h, no, 100000.0 + h, punches, intents, failure);
        for (const PlannedTap& tap : planUnarrangedWork(unarrangedRng, days, worker))
            holderPunches.add(unarrangedRng, first.addDays(tap.day - 1), tap.minute, tap.status, tap.meaning,
                              tap.section, tap.secondTap, true);
    }
    long yearLeaves = 0, yearOvertimes = 0;
    if (spec.leaveYear != 0) {
        const int year = spec.leaveYear;
        const QStringList leaveTypes{"SH", "SL", "WP", "BX", "FP", "AH"};
        const QStringList overtimeTypes{"AJ", "JJ"};
        QSqlQuery yearLeave(db), yearOvertime(db);
        yearLeave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm)"
                          " VALUES (?, ?, ?, ?, ?, ?, 'Generated', ?)");
        yearOvertime.prepare("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int h = 1; h <= holders; ++h) {
            const QString no = QStringLiteral("H%1").arg(h, 6, 10, QChar(u'0'));
            for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
                if (day.dayOfWeek() >= 6)
                    continue;
                if (chance(0.04)) {
                    const int start = 8 * 60 + between(0, 4) * 30;
                    const int length = between(1, 16) * 30;
                    const QString& type = leaveTypes[between(0, int(leaveTypes.size()) - 1)];
                    exec(yearLeave, {no, day, type, hm(start), hm(start + length), length, chance(0.2) ? 0 : 1},
                         &failure);
                    if (type == QLatin1String("SH"))
                        specialNeeded[no] += length;
                    else if (type == QLatin1String("BX"))
                        batchNeeded[no] += length;
                    ++yearLeaves;
                }
                if (chance(0.15)) {
                    const int start = 17 * 60 + between(0, 6) * 10;
                    const int length = between(10, 180);
                    exec(yearOvertime, {no, day, overtimeTypes[between(0, 1)], hm(start), hm(start + length), length,
                                        chance(0.2) ? 0 : 1}, &failure);
                    ++yearOvertimes;
                }
            }
        }
    }
    // Confirmed leave of these types was debited from a balance that held it; the unconfirmed rows
    // still need theirs to pass the balance check of their confirmation.
    q.prepare("UPDATE AttendRule SET SpecialHoliday = ?, BatchHoliday = ? WHERE HolderNo = ?");
    for (int h = 1; h <= holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QChar(u'0'));
        if (specialNeeded.contains(no) || batchNeeded.contains(no))
            exec(q, {specialNeeded.value(no), batchNeeded.value(no), no}, &failure);
    }
    if (failure.isEmpty() && !transaction.commit())
        failure = transaction.error();
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    if (counts)
        *counts = {departments, workingDays, punches, leaves + yearLeaves, overtimes + yearOvertimes};
    return true;
}

} // namespace benchsupport
