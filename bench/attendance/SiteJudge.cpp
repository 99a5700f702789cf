// Judges analyses of one synthetic site by what the site generator meant each punch to be. The
// site is written again from its spec (the same seed gives the same rows) to learn each punch's
// meaning; an analysed copy (analysis_bench --keep) gives the day strings, absence rows and
// automatic overtime rows.
//
//   judge_attendance_site --analysed FILE --holders N [--unarranged-workers N] [--month YYYY-MM]
//                         [--seed S] [--template FILE] [--examples N]
//   judge_attendance_site --before FILE --after FILE --holders N [--unarranged-workers N]
//                         [--month YYYY-MM] [--seed S] [--template FILE] [--examples N]
//
// --holders, --unarranged-workers, --month and --seed are those the site was made with
// (make_attendance_site). For example, with the site of make_attendance_site's header:
//
//   analysis_bench --db site.db --from 2024-03-01 --to 2024-03-31 --runs 1 --keep analysed.db
//   judge_attendance_site --analysed analysed.db --holders 600 --seed 129 --unarranged-workers 60
//
// With --analysed the one copy is judged alone: every holder-day of the month that holds work on
// a day without a shift (every day of a holder without an arrangement, and the worked days
// without a shift of the other holders), and every meeting of two shifts. A clerk reckons a day
// without a shift thus: each stretch of work begun on the day, from its pass in's first tap to its
// pass out's last (past midnight where it ends the next morning), is an overtime record "JJ" of
// that day where the holder's rule makes such work overtime and the stretch lasts the JJ type's
// unit, and the day then reads "changed by hand" ("RM"); a stretch whose pass in or pass out was
// forgotten, a lone stray tap and the time between two stretches write nothing, so the day
// otherwise stays blank, and such a day has no absence row. At a meeting (a shift that starts
// when the day before's ends, or within the hour), the day before's leaving and the day's arrival
// read from their own punches, as below. The holder-days are counted by kind, as meant or not,
// with a few examples of those read otherwise.
//
// With --before and --after, the holder-days that two analyses (by two builds of the analysis)
// read differently are judged. For every status of a changed holder-day that the two analyses
// read differently (its code, or the minutes of its late or early row), what the generator meant
// gives the status a clerk reckons from the shift's thresholds: an arrival by its first tap (on
// time, late by its minutes, or past the absent limit), a leaving by its last (on time, early by
// its minutes, or before the absent limit), a status without its punch missing, a status that
// the day's leave covers the leave's code, and the end of the last section the code of the
// overtime after it. The changes are counted by kind: the break or edge of the day, the status's
// side, the code before and after, and which of the two analyses reads it as meant; each kind
// shows a few of its days with their punches, each marked with what it was meant to be. The
// changed holder-days are counted as better, worse or read two ways by their changed statuses
// together. A day without a shift is judged whole, as with --analysed.
#include "SyntheticSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

using namespace benchsupport;

namespace {

int clockMinutes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 5 || t == QLatin1String(":"))
        return -1;
    return t.left(2).toInt() * 60 + t.mid(3, 2).toInt();
}

// The instant of a clock time (minutes of a day) nearest to a reference on the shift's time line.
int nearest(int clock, int reference)
{
    int m = clock + (reference - clock) / 1440 * 1440;
    while (m - reference > 720)
        m -= 1440;
    while (reference - m >= 720)
        m += 1440;
    return m;
}

struct Section {
    int start = 0, end = 0; // minutes from the midnight of the shift's day
    int late = 0, lateAbsent = 0, early = 0, earlyAbsent = 0;
    bool startCheck = false, endCheck = false;
};

struct ShiftOfSite {
    std::vector<Section> sections;
    bool flexible = false;
};

QSqlDatabase openFile(const QString& file, const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        std::exit(1);
    }
    return db;
}

QSqlQuery run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
    return q;
}

QString dayColumns()
{
    QStringList columns;
    for (int d = 1; d <= 31; ++d)
        columns << QStringLiteral("Day%1").arg(d);
    return columns.join(QStringLiteral(", "));
}

using RowsOfDay = QHash<QPair<QString, QDate>, QStringList>;

// What an analysed copy holds for every holder-day: the day strings, the absence rows but the
// normal day's ("code arranged-time minutes") and the automatic overtime rows ("code from-to
// minutes"), each day's rows sorted.
struct Analysis {
    QHash<QString, std::array<QString, 32>> strings; // holder number -> days 1..31
    RowsOfDay absence, overtime;
};

Analysis readAnalysis(QSqlDatabase& db, const QDate& month)
{
    Analysis a;
    QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, %1 FROM AttendResult WHERE YearNo = %2 AND MonthNo = %3")
                              .arg(dayColumns())
                              .arg(month.year())
                              .arg(month.month()));
    while (q.next()) {
        std::array<QString, 32>& days = a.strings[q.value(0).toString().trimmed()];
        for (int d = 1; d <= 31; ++d)
            days[size_t(d)] = q.value(d).toString();
    }
    const auto dayOf = [](const QVariant& value) { return QDate::fromString(value.toString().left(10), Qt::ISODate); };
    q = run(db, QStringLiteral("SELECT HolderNo, ArrangeDate, AttendNo, ArrangeTime, TotalTime "
                               "FROM AbsentData WHERE AttendNo <> 'VV'"));
    while (q.next())
        a.absence[{q.value(0).toString().trimmed(), dayOf(q.value(1))}]
            << QStringLiteral("%1 %2 %3").arg(q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                                              q.value(4).toString());
    q = run(db, QStringLiteral("SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime "
                               "FROM OverTimeData WHERE AutoMark = 1"));
    while (q.next())
        a.overtime[{q.value(0).toString().trimmed(), dayOf(q.value(1))}]
            << QStringLiteral("%1 %2-%3 %4").arg(q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                                                 q.value(4).toString().trimmed(), q.value(5).toString());
    for (RowsOfDay* rows : {&a.absence, &a.overtime})
        for (QStringList& list : *rows)
            list.sort();
    return a;
}

// What the site holds besides its punches: shifts, arrangements, the holders the analysis reads
// and those whose rule makes work on a day without a shift overtime, confirmed leave and
// overtime, and the unit and ratio of that work's overtime type.
struct SiteFacts {
    QHash<QString, ShiftOfSite> shifts;
    QHash<QString, std::array<QString, 32>> arranged;
    QSet<QString> onService, workRule, withMonthRow;
    QHash<QPair<QString, QDate>, std::vector<std::pair<int, int>>> leaveOfDay;
    QHash<QPair<QString, QDate>, int> overtimeFrom; // the From of the day's confirmed overtime
    int workUnit = 1;
    double workRatio = 1;
};

SiteFacts readSite(QSqlDatabase& db, const QDate& month)
{
    SiteFacts f;
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT * FROM ShiftType"));
        while (q.next()) {
            const QSqlRecord r = q.record();
            ShiftOfSite& s = f.shifts[r.value("ShiftNo").toString().trimmed()];
            s.flexible = r.value("FlexibleShift").toInt() == 1;
            int previous = -1;
            for (int k = 1; k <= 6; ++k) {
                const int start = clockMinutes(r.value(QStringLiteral("StartTime%1").arg(k)).toString());
                if (start < 0)
                    break;
                Section sec;
                sec.start = previous < 0 ? start : start + (previous - start + 1439) / 1440 * 1440;
                const int end = clockMinutes(r.value(QStringLiteral("EndTime%1").arg(k)).toString());
                sec.end = end + (sec.start - end + 1439) / 1440 * 1440;
                sec.late = nearest(clockMinutes(r.value(QStringLiteral("LaterLate%1").arg(k)).toString()), sec.start);
                sec.lateAbsent =
                    nearest(clockMinutes(r.value(QStringLiteral("LaterAbsent%1").arg(k)).toString()), sec.start);
                sec.early = nearest(clockMinutes(r.value(QStringLiteral("AdvanceEarly%1").arg(k)).toString()), sec.end);
                sec.earlyAbsent =
                    nearest(clockMinutes(r.value(QStringLiteral("AdvanceAbsent%1").arg(k)).toString()), sec.end);
                sec.startCheck = r.value(QStringLiteral("StartCheck%1").arg(k)).toInt() == 1;
                sec.endCheck = r.value(QStringLiteral("EndCheck%1").arg(k)).toInt() == 1;
                s.sections.push_back(sec);
                previous = sec.end;
            }
        }
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, %1 FROM ArrangeData WHERE YearNo = %2 AND MonthNo = %3")
                                  .arg(dayColumns())
                                  .arg(month.year())
                                  .arg(month.month()));
        while (q.next()) {
            const QString holder = q.value(0).toString().trimmed();
            f.withMonthRow.insert(holder);
            for (int d = 1; d <= 31; ++d)
                f.arranged[holder][size_t(d)] = q.value(d).toString().trimmed();
        }
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT H.HolderNo, R.OtNoArrange FROM HolderData H "
                                             "LEFT JOIN AttendRule R ON R.HolderNo = H.HolderNo WHERE H.PunchCard = 1"));
        while (q.next()) {
            f.onService.insert(q.value(0).toString().trimmed());
            if (q.value(1).toInt() == 1)
                f.workRule.insert(q.value(0).toString().trimmed());
        }
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, LeaveDate, FromTime, ToTime FROM LeaveData "
                                             "WHERE Confirm = 1"));
        while (q.next()) {
            const int from = clockMinutes(q.value(2).toString());
            int to = clockMinutes(q.value(3).toString());
            if (to < from)
                to += 1440;
            const QDate day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            f.leaveOfDay[{q.value(0).toString().trimmed(), day}].emplace_back(from, to);
        }
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, OverTimeDate, FromTime FROM OverTimeData "
                                             "WHERE Confirm = 1"));
        while (q.next()) {
            const QDate day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            f.overtimeFrom[{q.value(0).toString().trimmed(), day}] = clockMinutes(q.value(2).toString());
        }
    }
    {
        QSqlQuery q = run(db, QStringLiteral("SELECT AttendUnit, CountRatio FROM AttendType WHERE AttendNo = 'JJ'"));
        if (q.next()) {
            f.workUnit = qMax(1, q.value(0).toInt());
            f.workRatio = q.value(1).toDouble() > 0 ? q.value(1).toDouble() : 1.0;
        }
    }
    return f;
}

QString status(const QString& day, int slot)
{
    return day.mid(2 * (slot - 1), 2);
}

// A status of a day string as a clerk compares it: a late or early status with the minutes of its
// absence row at the section's start or end (at).
QString statusReading(const QString& day, int slot, const QStringList& absenceRows, const QString& at)
{
    const QString code = status(day, slot);
    if (code != QLatin1String("LA") && code != QLatin1String("EA"))
        return code;
    const QString prefix = code + u' ' + at + u' ';
    for (const QString& row : absenceRows)
        if (row.startsWith(prefix))
            return code + u' ' + row.mid(prefix.size());
    return code;
}

QString clockText(int minutes)
{
    const int m = (minutes % 1440 + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The status a clerk reckons for the start (arrival) or end (leaving) of section k of a shift
// day, from the day's punches as meant, its confirmed leave and the From of its confirmed overtime
// (-1 for none).
QString expectedStatus(const ShiftOfSite& shift, int k, bool start, const std::vector<const PunchIntent*>& meant,
                       const std::vector<std::pair<int, int>>& leave, int overtime)
{
    const Section& sec = shift.sections[size_t(k - 1)];
    const int at = start ? sec.start : sec.end;
    if (std::any_of(leave.begin(), leave.end(), [at](const auto& l) { return l.first <= at && at <= l.second; }))
        return QStringLiteral("SH");
    if (!start && k == int(shift.sections.size()) && overtime >= 0 && nearest(overtime, sec.end) == sec.end)
        return QStringLiteral("AJ");
    std::optional<int> tap;
    const PunchMeaning side = start ? PunchMeaning::Arrival : PunchMeaning::Leaving;
    for (const PunchIntent* i : meant)
        if (i->section == k && i->meaning == side)
            tap = !tap ? i->minute : start ? std::min(*tap, i->minute) : std::max(*tap, i->minute);
    if (start)
        return !tap || *tap > sec.lateAbsent ? QStringLiteral("NC")
             : *tap > sec.late               ? QStringLiteral("LA %1").arg(*tap - sec.start)
                                             : QStringLiteral("VV");
    return !tap || *tap < sec.earlyAbsent ? QStringLiteral("NC")
         : *tap < sec.early               ? QStringLiteral("EA %1").arg(sec.end - *tap)
                                          : QStringLiteral("VV");
}

// What a day reads: its string, absence rows and automatic overtime rows.
struct DayReading {
    QString string;
    QStringList absence, overtime;

    QString text() const
    {
        return QStringLiteral("\"%1\" absence [%2] overtime [%3]")
            .arg(string.trimmed(), absence.join(QStringLiteral(", ")), overtime.join(QStringLiteral(", ")));
    }
};

DayReading readingOf(const Analysis& a, const QString& holder, const QDate& day)
{
    return {a.strings.value(holder)[size_t(day.day())], a.absence.value({holder, day}), a.overtime.value({holder, day})};
}

// What a clerk reckons for a day without a shift from its punches as meant (see the header).
DayReading expectedWithoutShift(const std::vector<const PunchIntent*>& meant, bool workRule, const SiteFacts& site)
{
    std::map<int, std::pair<int, int>> stretches;
    for (const PunchIntent* i : meant) {
        if (i->meaning != PunchMeaning::WorkWithoutShift)
            continue;
        auto [it, added] = stretches.try_emplace(i->section, INT_MAX, INT_MIN);
        if (i->status == 11)
            it->second.first = std::min(it->second.first, i->minute);
        else
            it->second.second = std::max(it->second.second, i->minute);
    }
    DayReading expected;
    for (const auto& [stretch, times] : stretches)
        if (workRule && times.first != INT_MAX && times.second != INT_MIN && times.second - times.first >= site.workUnit)
            expected.overtime << QStringLiteral("JJ %1-%2 %3")
                                     .arg(clockText(times.first), clockText(times.second))
                                     .arg(int(std::trunc((times.second - times.first) * site.workRatio)));
    expected.overtime.sort();
    expected.string = expected.overtime.isEmpty() ? QString() : QStringLiteral("RM");
    return expected;
}

bool readsAsMeant(const DayReading& read, const DayReading& expected)
{
    return read.string.trimmed() == expected.string && read.absence == expected.absence
        && read.overtime == expected.overtime;
}

// The kind of a day without a shift by what its punches as meant hold: the stretches begun on it,
// the taps on its morning that end the day before's stretch or shift, and its lone taps.
QString withoutShiftKind(const std::vector<const PunchIntent*>& meant, const std::vector<const PunchIntent*>& dayBefore)
{
    const auto any = [](const std::vector<const PunchIntent*>& intents, auto test) {
        return std::any_of(intents.begin(), intents.end(), test);
    };
    const auto whole = [](const PunchIntent* i) { return i->meaning == PunchMeaning::WorkWithoutShift; };
    int stretches = 0;
    for (const PunchIntent* i : meant)
        stretches = std::max(stretches, whole(i) ? i->section : 0);
    QString kind = stretches == 0 ? QStringLiteral("no stretch begun")
        : stretches > 1            ? QStringLiteral("%1 stretches").arg(stretches)
        : any(meant, [&](const PunchIntent* i) { return whole(i) && i->minute >= 1440; })
            ? QStringLiteral("a stretch past midnight")
            : QStringLiteral("a stretch before midnight");
    const auto morning = [&](PunchMeaning meaning) {
        return any(dayBefore, [meaning](const PunchIntent* i) { return i->meaning == meaning && i->minute >= 1440; });
    };
    if (morning(PunchMeaning::WorkWithoutShift))
        kind += QStringLiteral(", its morning ends a stretch past midnight");
    if (morning(PunchMeaning::StretchInForgotten))
        kind += QStringLiteral(", its morning holds a lone pass out");
    if (morning(PunchMeaning::Leaving))
        kind += QStringLiteral(", its morning ends the day before's shift");
    if (any(meant, [](const PunchIntent* i) { return i->meaning == PunchMeaning::StretchOutForgotten; }))
        kind += QStringLiteral(", a pass in whose pass out was forgotten");
    if (any(meant, [](const PunchIntent* i) { return i->meaning == PunchMeaning::StretchInForgotten; }))
        kind += QStringLiteral(", a pass out whose pass in was forgotten");
    if (any(meant, [](const PunchIntent* i) { return i->meaning == PunchMeaning::StrayWithoutShift; }))
        kind += QStringLiteral(", a stray tap");
    return kind;
}

// The letter of a punch in a day's story: A arrival, L leaving, B/b a pass before a break out and
// back, I one punch inside a break, P/p a pass after a break, F/f out on duty and back in the
// first section, S a stray punch, M a stray pass out after a meeting of two shifts; on a day
// without a shift W/w the pass in/out of a stretch (with the stretch), V a pass in whose pass out
// was forgotten, v a pass out whose pass in was forgotten, T a stray tap; a second tap is marked
// with an apostrophe.
QString letterOf(const PunchIntent& i)
{
    QString letter;
    switch (i.meaning) {
    case PunchMeaning::Arrival:
        letter = QStringLiteral("A%1").arg(i.section);
        break;
    case PunchMeaning::Leaving:
        letter = QStringLiteral("L%1").arg(i.section);
        break;
    case PunchMeaning::PassBeforeBreak:
        letter = i.status == 13 ? QStringLiteral("B") : QStringLiteral("b");
        break;
    case PunchMeaning::PassInBreak:
        letter = QStringLiteral("I");
        break;
    case PunchMeaning::PassAfterBreak:
        letter = i.status == 13 ? QStringLiteral("P") : QStringLiteral("p");
        break;
    case PunchMeaning::PassInFirstSection:
        letter = i.status == 13 ? QStringLiteral("F") : QStringLiteral("f");
        break;
    case PunchMeaning::StrayPunch:
        letter = QStringLiteral("S");
        break;
    case PunchMeaning::WorkWithoutShift:
        letter = QStringLiteral("%1%2").arg(QChar(i.status == 11 ? u'W' : u'w')).arg(i.section);
        break;
    case PunchMeaning::StretchOutForgotten:
        letter = QStringLiteral("V");
        break;
    case PunchMeaning::StretchInForgotten:
        letter = QStringLiteral("v");
        break;
    case PunchMeaning::StrayWithoutShift:
        letter = QStringLiteral("T");
        break;
    case PunchMeaning::StrayAfterMeeting:
        letter = QStringLiteral("M");
        break;
    }
    return i.secondTap ? letter + u'\'' : letter;
}

// A day's punches as meant, each "time/letter", a time of the next morning marked "+".
QString story(const std::vector<const PunchIntent*>& meant)
{
    QStringList punches;
    for (const PunchIntent* i : meant)
        punches << clockText(i->minute) + (i->minute >= 1440 ? QStringLiteral("+") : QString()) + u'/' + letterOf(*i);
    return punches.join(u' ');
}

const char* const kLegend =
    "Punches: A arrival, L leaving (with their section), B/b a pass before a break out/back, I one punch in a "
    "break, P/p a pass after a break, F/f out on duty and back in the first section, S a stray punch, M a stray "
    "pass out hours after a meeting of two shifts; on a day without a shift W/w the pass in/out of a stretch (with "
    "the stretch), V a pass in whose pass out was forgotten, v a pass out whose pass in was forgotten, T a stray "
    "tap; ' a second tap, + the next morning.";

// The story of a day without a shift: its punches as meant, after those of the day before's
// stretch or shift that lie on its morning.
QString storyWithoutShift(const std::vector<const PunchIntent*>& meant, const std::vector<const PunchIntent*>& dayBefore)
{
    std::vector<const PunchIntent*> morning;
    std::copy_if(dayBefore.begin(), dayBefore.end(), std::back_inserter(morning),
                 [](const PunchIntent* i) { return i->minute >= 1440; });
    if (morning.empty())
        return story(meant);
    const QString before = QStringLiteral("(the day before's %1)").arg(story(morning));
    return meant.empty() ? before : before + u' ' + story(meant);
}

// The punches as meant of every holder-day, each day's in time order.
using IntentsOfDay = QHash<QPair<int, QDate>, std::vector<const PunchIntent*>>;

IntentsOfDay byDay(const std::vector<PunchIntent>& intents)
{
    IntentsOfDay days;
    for (const PunchIntent& i : intents)
        days[{i.holder, i.day}].push_back(&i);
    for (auto& meant : days)
        std::sort(meant.begin(), meant.end(),
                  [](const PunchIntent* a, const PunchIntent* b) { return a->minute < b->minute; });
    return days;
}

QString holderNo(int h)
{
    return QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
}

// The shift of a holder's day; nullptr for a day without one or outside the month.
const ShiftOfSite* shiftOf(const SiteFacts& site, const QString& holder, const QDate& day, const QDate& month)
{
    if (day.month() != month.month() || day.year() != month.year())
        return nullptr;
    const auto found = site.shifts.constFind(site.arranged.value(holder)[size_t(day.day())]);
    return found == site.shifts.constEnd() ? nullptr : &*found;
}

// Judges one analysed copy alone (see the header) and prints its counts.
void judgeOne(const SiteSpec& spec, const IntentsOfDay& intentsOfDay, const SiteFacts& site, const Analysis& analysed,
             int examples)
{
    struct Kind {
        int days = 0, asMeant = 0;
        QStringList otherwise;
    };
    std::map<QString, Kind> kinds;
    const auto count = [&](const QString& name, bool asMeant, const QString& example) {
        Kind& kind = kinds[name];
        ++kind.days;
        kind.asMeant += asMeant;
        if (!asMeant && kind.otherwise.size() < examples)
            kind.otherwise << example;
    };
    for (int h = 1; h <= spec.holders + spec.unarrangedWorkers; ++h) {
        const QString holder = holderNo(h);
        if (!site.onService.contains(holder))
            continue;
        const bool unarranged = h > spec.holders;
        for (int d = 1; d <= spec.month.daysInMonth(); ++d) {
            const QDate day(spec.month.year(), spec.month.month(), d);
            const std::vector<const PunchIntent*> meant = intentsOfDay.value({h, day});
            const DayReading read = readingOf(analysed, holder, day);
            if (site.arranged.value(holder)[size_t(d)].isEmpty()) {
                const bool worked = std::any_of(meant.begin(), meant.end(), [](const PunchIntent* i) {
                    return i->meaning == PunchMeaning::WorkWithoutShift;
                });
                if (!unarranged && !worked)
                    continue;
                const bool rule = site.workRule.contains(holder);
                const DayReading expected = expectedWithoutShift(meant, rule, site);
                const QString group = QStringLiteral("%1, %2: ").arg(
                    unarranged ? QStringLiteral("without an arrangement") : QStringLiteral("with shifts, a day without one"),
                    rule ? QStringLiteral("the overtime rule") : QStringLiteral("no overtime rule"));
                const bool asMeant = readsAsMeant(read, expected);
                const std::vector<const PunchIntent*> dayBefore = intentsOfDay.value({h, day.addDays(-1)});
                count(group + withoutShiftKind(meant, dayBefore), asMeant,
                      QStringLiteral("%1 day %2: %3 | read %4, meant %5")
                          .arg(holder)
                          .arg(d)
                          .arg(storyWithoutShift(meant, dayBefore), read.text(), expected.text()));
                // The same days again across kinds: those with a double tap, and by month row.
                if (std::any_of(meant.begin(), meant.end(), [](const PunchIntent* i) { return i->secondTap; }))
                    count(group + QStringLiteral("(again) the days with a double tap"), asMeant, {});
                if (unarranged)
                    count(group + (site.withMonthRow.contains(holder) ? QStringLiteral("(again) a month row of blank days")
                                                                      : QStringLiteral("(again) no month row")),
                          asMeant, {});
                continue;
            }
            // A meeting of two shifts: the day before's leaving and the day's arrival.
            const ShiftOfSite* shift = shiftOf(site, holder, day, spec.month);
            const ShiftOfSite* before = shiftOf(site, holder, day.addDays(-1), spec.month);
            if (!shift || !before || shift->sections.empty() || before->sections.empty()
                || !shiftsMeet(before->sections.back().end, shift->sections.front().start))
                continue;
            const QDate previous = day.addDays(-1);
            const std::vector<const PunchIntent*> meantBefore = intentsOfDay.value({h, previous});
            const DayReading readBefore = readingOf(analysed, holder, previous);
            const int last = int(before->sections.size());
            const QString leaving = statusReading(readBefore.string, 2 * last + 1, readBefore.absence,
                                                  clockText(before->sections.back().end));
            const QString arrival =
                statusReading(read.string, 2, read.absence, clockText(shift->sections.front().start));
            const QString leavingMeant = expectedStatus(*before, last, false, meantBefore,
                                                        site.leaveOfDay.value({holder, previous}),
                                                        site.overtimeFrom.value({holder, previous}, -1));
            const QString arrivalMeant = expectedStatus(*shift, 1, true, meant, site.leaveOfDay.value({holder, day}),
                                                        site.overtimeFrom.value({holder, day}, -1));
            const bool stray = std::any_of(meant.begin(), meant.end(), [](const PunchIntent* i) {
                return i->meaning == PunchMeaning::StrayAfterMeeting;
            });
            // The generator draws the leaving and the arrival apart: where the day's arrival comes
            // before the day before's leaving, what it meant is not what a holder does.
            int lastLeaving = INT_MIN, firstArrival = INT_MAX;
            for (const PunchIntent* i : meantBefore)
                if (i->meaning == PunchMeaning::Leaving && i->section == last)
                    lastLeaving = std::max(lastLeaving, i->minute - 1440);
            for (const PunchIntent* i : meant)
                if (i->meaning == PunchMeaning::Arrival && i->section == 1)
                    firstArrival = std::min(firstArrival, i->minute);
            const int gap = shift->sections.front().start + 1440 - before->sections.back().end;
            count(QStringLiteral("a shift meeting the day before's %1, %2%3: the leaving and the arrival")
                      .arg(gap == 0 ? QStringLiteral("at its end") : QStringLiteral("within the hour after its end"),
                           stray ? QStringLiteral("a stray pass out hours later") : QStringLiteral("no stray pass out"),
                           firstArrival <= lastLeaving ? QStringLiteral(", the generator's arrival before the leaving")
                                                       : QString()),
                  leaving == leavingMeant && arrival == arrivalMeant,
                  QStringLiteral("%1 day %2: %3 | %4 | read \"%5\" \"%6\" [%7], meant leaving %8, arrival %9")
                      .arg(holder)
                      .arg(d)
                      .arg(story(meantBefore), story(meant), readBefore.string.trimmed(), read.string.trimmed(),
                           (readBefore.absence + read.absence).join(QStringLiteral(", ")), leavingMeant, arrivalMeant));
        }
    }
    std::printf("%s\nholder-days read as meant, by kind:\n", kLegend);
    int otherwise = 0;
    for (const auto& [name, kind] : kinds) {
        std::printf("%s: %d of %d\n", qPrintable(name), kind.asMeant, kind.days);
        if (!name.contains(QLatin1String("(again)")))
            otherwise += kind.days - kind.asMeant;
        for (const QString& e : kind.otherwise)
            std::printf("    otherwise: %s\n", qPrintable(e));
    }
    std::printf("%d holder-days read otherwise than meant\n", otherwise);
}

// Judges the holder-days that two analysed copies read differently (see the header).
void judgeTwo(const SiteSpec& spec, const IntentsOfDay& intentsOfDay, const SiteFacts& site,
              const Analysis& analysedBefore, const Analysis& analysedAfter, int examples)
{
    struct Kind {
        int days = 0;
        QStringList examples;
    };
    std::map<QString, Kind> kinds;
    std::map<QString, int> verdicts;
    // The changed holder-days by what their changed statuses say together.
    std::map<QString, int> dayVerdicts;
    QStringList worseDays;
    int changedDays = 0;
    // The days without a shift by kind, and how many of them each analysis read as meant.
    struct WorkDays {
        int days = 0, asMeantBefore = 0, asMeantAfter = 0;
        QStringList otherwise; // the days the analysis after reads otherwise
    };
    std::map<QString, WorkDays> workDays;
    for (int h = 1; h <= spec.holders + spec.unarrangedWorkers; ++h) {
        const QString holder = holderNo(h);
        for (int d = 1; d <= spec.month.daysInMonth(); ++d) {
            const QDate day(spec.month.year(), spec.month.month(), d);
            const DayReading readBefore = readingOf(analysedBefore, holder, day);
            const DayReading readAfter = readingOf(analysedAfter, holder, day);
            const QString& was = readBefore.string;
            const QString& is = readAfter.string;
            const QStringList& rowsWere = readBefore.absence;
            const QStringList& rowsAre = readAfter.absence;
            const std::vector<const PunchIntent*> meant = intentsOfDay.value({h, day});
            const bool changed = was != is || rowsWere != rowsAre || readBefore.overtime != readAfter.overtime;
            if (site.arranged.value(holder)[size_t(d)].isEmpty()) {
                // A day without a shift, judged whole.
                const bool worked = std::any_of(meant.begin(), meant.end(), [](const PunchIntent* i) {
                    return i->meaning == PunchMeaning::WorkWithoutShift;
                });
                if (!site.onService.contains(holder) || !(h > spec.holders || worked || changed))
                    continue;
                const DayReading expected = expectedWithoutShift(meant, site.workRule.contains(holder), site);
                const bool asMeantBefore = readsAsMeant(readBefore, expected);
                const bool asMeantAfter = readsAsMeant(readAfter, expected);
                const std::vector<const PunchIntent*> dayBefore = intentsOfDay.value({h, day.addDays(-1)});
                WorkDays& work = workDays[withoutShiftKind(meant, dayBefore)];
                ++work.days;
                work.asMeantBefore += asMeantBefore;
                work.asMeantAfter += asMeantAfter;
                const QString dayStory = QStringLiteral("%1 day %2: %3").arg(holder).arg(d).arg(storyWithoutShift(meant, dayBefore));
                if (!asMeantAfter && work.otherwise.size() < examples)
                    work.otherwise << QStringLiteral("%1 | read %2, meant %3").arg(dayStory, readAfter.text(), expected.text());
                if (!changed)
                    continue;
                ++changedDays;
                const bool worse = asMeantBefore && !asMeantAfter;
                ++dayVerdicts[asMeantAfter && !asMeantBefore ? QStringLiteral("better")
                              : worse                        ? QStringLiteral("worse")
                                  : QStringLiteral("read two ways (both or neither as meant)")];
                if (worse)
                    worseDays << QStringLiteral("%1 | read %2 -> %3").arg(dayStory, readBefore.text(), readAfter.text());
                continue;
            }
            if (!changed)
                continue;
            ++changedDays;
            const QString example = QStringLiteral("%1 day %2: %3 | %4 [%5] -> %6 [%7]")
                                        .arg(holder)
                                        .arg(d)
                                        .arg(story(meant), was.trimmed(), rowsWere.join(QStringLiteral(", ")),
                                             is.trimmed(), rowsAre.join(QStringLiteral(", ")));
            const auto shiftFound = site.shifts.constFind(site.arranged.value(holder)[size_t(d)]);
            if (shiftFound == site.shifts.constEnd()) {
                Kind& kind = kinds[QStringLiteral("no shift of the site: changed")];
                if (kind.days++ < examples)
                    kind.examples << example;
                continue;
            }
            const ShiftOfSite& shift = *shiftFound;
            const int count = int(shift.sections.size());
            const std::vector<std::pair<int, int>> leave = site.leaveOfDay.value({holder, day});
            const int overtime = site.overtimeFrom.value({holder, day}, -1); // its From, -1 for none
            bool anyStatus = false;
            int asMeantAfter = 0, asMeantBefore = 0, asMeantNeither = 0;
            bool anyOutOfOrder = false;
            for (int k = 1; k <= count; ++k) {
                const Section& sec = shift.sections[size_t(k - 1)];
                for (const bool start : {true, false}) {
                    const int slot = start ? 2 * k : 2 * k + 1;
                    const QString codeWas = status(was, slot);
                    const QString codeIs = status(is, slot);
                    const QString at = clockText(start ? sec.start : sec.end);
                    const QString readWas = statusReading(was, slot, rowsWere, at);
                    const QString readIs = statusReading(is, slot, rowsAre, at);
                    if (readWas == readIs)
                        continue;
                    anyStatus = true;
                    // What the generator meant the status to read.
                    const QString expected = expectedStatus(shift, k, start, meant, leave, overtime);
                    const QString verdict = readIs == expected    ? QStringLiteral("after as meant")
                                          : readWas == expected ? QStringLiteral("before as meant")
                                                                : QStringLiteral("neither as meant (%1)").arg(expected);
                    ++verdicts[verdict];
                    ++(readIs == expected ? asMeantAfter : readWas == expected ? asMeantBefore : asMeantNeither);
                    // Where the status lies: the break it borders, by its length, or the day's edge.
                    const bool edge = start ? k == 1 : k == count;
                    const int breakAfter = start ? k - 1 : k;
                    QString where;
                    if (edge) {
                        where = start ? QStringLiteral("the day's arrival") : QStringLiteral("the day's leaving");
                    } else {
                        const int length =
                            shift.sections[size_t(breakAfter)].start - shift.sections[size_t(breakAfter - 1)].end;
                        where = length == 0 ? QStringLiteral("sections that meet")
                                            : QStringLiteral("a %1-minute break").arg(length);
                        where += start ? QStringLiteral(", the return") : QStringLiteral(", the leaving");
                    }
                    if (shift.flexible)
                        where += QStringLiteral(" (flexible shift)");
                    // The generator places its passes apart from the leaving and the return: a pass
                    // "before" the break may follow an early leaving, one "after" it precede a late
                    // return, one out on duty in the first section reach past its end. Its own
                    // punches then say the holder went out or came in twice in a row.
                    if (!edge) {
                        const auto firstOf = [&](PunchMeaning m, int section, bool last) {
                            std::optional<int> at;
                            for (const PunchIntent* i : meant)
                                if (i->meaning == m && i->section == section)
                                    at = !at ? i->minute : last ? std::max(*at, i->minute) : std::min(*at, i->minute);
                            return at;
                        };
                        const std::optional<int> leaving = firstOf(PunchMeaning::Leaving, breakAfter, false);
                        const std::optional<int> back = firstOf(PunchMeaning::Arrival, breakAfter + 1, true);
                        const Section& end = shift.sections[size_t(breakAfter - 1)];
                        bool outOfOrder = false;
                        for (const PunchIntent* i : meant)
                            outOfOrder = outOfOrder
                                || (i->section == breakAfter && i->meaning == PunchMeaning::PassBeforeBreak && leaving
                                    && i->minute >= *leaving)
                                || (i->section == breakAfter && i->meaning == PunchMeaning::PassAfterBreak && back
                                    && i->minute <= *back)
                                || (i->meaning == PunchMeaning::PassInFirstSection && breakAfter == 1
                                    && i->minute >= end.earlyAbsent);
                        if (outOfOrder)
                            where += QStringLiteral(", the generator's own punches out of order");
                        anyOutOfOrder = anyOutOfOrder || outOfOrder;
                    }
                    const QString change = codeWas == codeIs ? codeWas + QStringLiteral(" minutes")
                                                             : codeWas + QStringLiteral(" -> ") + codeIs;
                    Kind& kind = kinds[QStringLiteral("%1: %2, %3").arg(where, change, verdict.section(u' ', 0, 2))];
                    if (kind.days++ < examples)
                        kind.examples << example;
                }
            }
            if (!anyStatus) {
                Kind& kind = kinds[rowsWere == rowsAre ? QStringLiteral("the same statuses, other overtime rows")
                                                       : QStringLiteral("the same statuses, other absence rows")];
                if (kind.days++ < examples)
                    kind.examples << example;
                continue;
            }
            // Better: every status that changed reads as meant after; worse: as meant before. A day
            // with statuses of both, or read as meant by neither, or beside the generator's own
            // punches out of order (what it meant is then not what the holder did), reads two ways.
            const bool mixed = asMeantNeither > 0 || (asMeantAfter > 0 && asMeantBefore > 0);
            const bool worse = !anyOutOfOrder && !mixed && asMeantAfter == 0;
            ++dayVerdicts[anyOutOfOrder ? QStringLiteral("read two ways (the generator's punches out of order)")
                          : mixed       ? QStringLiteral("read two ways (both or neither as meant)")
                          : worse       ? QStringLiteral("worse")
                                        : QStringLiteral("better")];
            if (worse)
                worseDays << example;
        }
    }
    std::printf("%d holder-days changed. %s\n", changedDays, kLegend);
    for (const auto& [verdict, n] : dayVerdicts)
        std::printf("  holder-days %s: %d\n", qPrintable(verdict), n);
    for (const QString& day : worseDays)
        std::printf("    worse: %s\n", qPrintable(day));
    for (const auto& [kind, work] : workDays) {
        std::printf("  days without a shift, %s: %d, as meant before %d, after %d\n", qPrintable(kind), work.days,
                    work.asMeantBefore, work.asMeantAfter);
        for (const QString& day : work.otherwise)
            std::printf("    after otherwise: %s\n", qPrintable(day));
    }
    for (const auto& [verdict, n] : verdicts)
        std::printf("  statuses read %s: %d\n", qPrintable(verdict), n);
    for (const auto& [name, kind] : kinds) {
        std::printf("%s: %d\n", qPrintable(name), kind.days);
        for (const QString& e : kind.examples)
            std::printf("    %s\n", qPrintable(e));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"analysed", "An analysed copy of the site, judged alone.", "file"});
    parser.addOption({"before", "The site analysed by the code before.", "file"});
    parser.addOption({"after", "The site analysed by the code after.", "file"});
    parser.addOption({"holders", "Number of holders of the site.", "n"});
    parser.addOption({"unarranged-workers", "Number of holders without an arrangement of the site.", "n", "0"});
    parser.addOption({"month", "Month of the site.", "yyyy-mm", "2024-03"});
    parser.addOption({"seed", "Seed of the site.", "n", "1"});
    parser.addOption({"template", "Template database.", "file", QZ_BENCH_TEMPLATE});
    parser.addOption({"examples", "Days shown of each kind.", "n", "3"});
    parser.process(app);
    SiteSpec spec;
    spec.holders = parser.value("holders").toInt();
    spec.unarrangedWorkers = parser.value("unarranged-workers").toInt();
    spec.month = QDate::fromString(parser.value("month") + "-01", Qt::ISODate);
    spec.seed = parser.value("seed").toUInt();
    const int examples = parser.value("examples").toInt();
    const bool alone = !parser.value("analysed").isEmpty();
    if ((alone ? !parser.value("before").isEmpty() || !parser.value("after").isEmpty()
               : parser.value("before").isEmpty() || parser.value("after").isEmpty())
        || spec.holders <= 0 || spec.unarrangedWorkers < 0 || !spec.month.isValid())
        parser.showHelp(1);

    // What each punch was meant to be, and the site's shifts, arrangements, rules, leave and
    // overtime as written (an analysis may arrange a shift on a day without one): the site
    // written again.
    std::vector<PunchIntent> intents;
    SiteFacts site;
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("site.db"));
        if (!QFile::copy(parser.value("template"), file)) {
            std::fprintf(stderr, "cannot copy the template %s\n", qPrintable(parser.value("template")));
            return 1;
        }
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
        db.setDatabaseName(file);
        QString error;
        if (!db.open() || !writeSyntheticSite(db, spec, nullptr, &error, &intents)) {
            std::fprintf(stderr, "the site was not written: %s\n", qPrintable(error));
            return 1;
        }
        site = readSite(db, spec.month);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("site"));
    const IntentsOfDay intentsOfDay = byDay(intents);

    if (alone) {
        QSqlDatabase analysed = openFile(parser.value("analysed"), QStringLiteral("analysed"));
        judgeOne(spec, intentsOfDay, site, readAnalysis(analysed, spec.month), examples);
        return 0;
    }
    QSqlDatabase before = openFile(parser.value("before"), QStringLiteral("before"));
    QSqlDatabase after = openFile(parser.value("after"), QStringLiteral("after"));
    judgeTwo(spec, intentsOfDay, site, readAnalysis(before, spec.month), readAnalysis(after, spec.month), examples);
    return 0;
}
