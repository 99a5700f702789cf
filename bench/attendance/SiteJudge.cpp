// Judges the holder-days that two analyses of one synthetic site read differently by what the
// site generator meant each punch to be. The site is written again from its spec (the same seed
// gives the same rows) to learn each punch's meaning; the two analysed copies (analysis_bench
// --keep, by two builds of the analysis) give the day strings, absence rows and automatic overtime rows.
//
//   judge_attendance_site --before FILE --after FILE --holders N [--month YYYY-MM] [--seed S]
//                         [--template FILE] [--examples N]
//
// For every status of a changed holder-day that the two analyses read differently (its code, or the
// minutes of its late or early row), what the generator meant gives the status a clerk reckons
// from the shift's thresholds: an arrival by its first tap (on time, late by its minutes, or past
// the absent limit), a leaving by its last (on time, early by its minutes, or before the absent
// limit), a status without its punch missing, a status that the day's leave covers the leave's
// code, and the end of the last section the code of the overtime after it.
// The changes are counted by kind: the break or edge of the day, the status's side, the code
// before and after, and which of the two analyses reads it as meant; each kind shows a few of
// its days with their punches, each marked with what it was meant to be. The changed holder-days
// are counted as better, worse or read two ways by their changed statuses together. On a day
// without a shift, the automatic overtime rows are judged against the stretches of work the
// generator meant, each from its pass in's first tap to its pass out's last, that last the unit.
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
#include <cmath>
#include <cstdio>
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

// Every holder's result string of every day of the month: holder number -> days 1..31.
QHash<QString, std::array<QString, 32>> dayStrings(QSqlDatabase& db, const QDate& month)
{
    QHash<QString, std::array<QString, 32>> strings;
    QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, %1 FROM AttendResult WHERE YearNo = %2 AND MonthNo = %3")
                              .arg(dayColumns())
                              .arg(month.year())
                              .arg(month.month()));
    while (q.next()) {
        std::array<QString, 32>& days = strings[q.value(0).toString().trimmed()];
        for (int d = 1; d <= 31; ++d)
            days[size_t(d)] = q.value(d).toString();
    }
    return strings;
}

// The absence rows but the normal day's, by holder and day: "code arranged-time minutes".
QHash<QPair<QString, QDate>, QStringList> absenceRows(QSqlDatabase& db)
{
    QHash<QPair<QString, QDate>, QStringList> rows;
    QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, ArrangeDate, AttendNo, ArrangeTime, TotalTime "
                                         "FROM AbsentData WHERE AttendNo <> 'VV'"));
    while (q.next())
        rows[{q.value(0).toString().trimmed(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate)}]
            << QStringLiteral("%1 %2 %3").arg(q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                                              q.value(4).toString());
    for (QStringList& list : rows)
        list.sort();
    return rows;
}

// The automatic overtime rows, by holder and day: "code from-to minutes".
QHash<QPair<QString, QDate>, QStringList> overtimeRows(QSqlDatabase& db)
{
    QHash<QPair<QString, QDate>, QStringList> rows;
    QSqlQuery q = run(db, QStringLiteral("SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime "
                                         "FROM OverTimeData WHERE AutoMark = 1"));
    while (q.next())
        rows[{q.value(0).toString().trimmed(), QDate::fromString(q.value(1).toString().left(10), Qt::ISODate)}]
            << QStringLiteral("%1 %2-%3 %4").arg(q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                                                 q.value(4).toString().trimmed(), q.value(5).toString());
    for (QStringList& list : rows)
        list.sort();
    return rows;
}

QString status(const QString& day, int slot)
{
    return day.mid(2 * (slot - 1), 2);
}

// The letter of a punch in a day's story: A arrival, L leaving, B/b a pass before a break out and
// back, I one punch inside a break, P/p a pass after a break, F/f out on duty and back in the
// first section, S a stray punch; a second tap is marked with an apostrophe.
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
    }
    return i.secondTap ? letter + u'\'' : letter;
}

QString clockText(int minutes)
{
    const int m = (minutes % 1440 + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"before", "The site analysed by the code before.", "file"});
    parser.addOption({"after", "The site analysed by the code after.", "file"});
    parser.addOption({"holders", "Number of holders of the site.", "n"});
    parser.addOption({"month", "Month of the site.", "yyyy-mm", "2024-03"});
    parser.addOption({"seed", "Seed of the site.", "n", "1"});
    parser.addOption({"template", "Template database.", "file", QZ_BENCH_TEMPLATE});
    parser.addOption({"examples", "Days shown of each kind.", "n", "3"});
    parser.process(app);
    SiteSpec spec;
    spec.holders = parser.value("holders").toInt();
    spec.month = QDate::fromString(parser.value("month") + "-01", Qt::ISODate);
    spec.seed = parser.value("seed").toUInt();
    const int examples = parser.value("examples").toInt();
    if (parser.value("before").isEmpty() || parser.value("after").isEmpty() || spec.holders <= 0
        || !spec.month.isValid())
        parser.showHelp(1);

    // What each punch was meant to be: the site written again.
    std::vector<PunchIntent> intents;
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
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("site"));
    QHash<QPair<int, QDate>, std::vector<const PunchIntent*>> intentsOfDay;
    for (const PunchIntent& i : intents)
        intentsOfDay[{i.holder, i.day}].push_back(&i);

    QSqlDatabase before = openFile(parser.value("before"), QStringLiteral("before"));
    QSqlDatabase after = openFile(parser.value("after"), QStringLiteral("after"));

    // The shifts, arrangements, confirmed leave and overtime of the site.
    QHash<QString, ShiftOfSite> shifts;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT * FROM ShiftType"));
        while (q.next()) {
            const QSqlRecord r = q.record();
            ShiftOfSite& s = shifts[r.value("ShiftNo").toString().trimmed()];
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
    QHash<QString, std::array<QString, 32>> arranged;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT HolderNo, %1 FROM ArrangeData "
                                                "WHERE YearNo = %2 AND MonthNo = %3")
                                     .arg(dayColumns())
                                     .arg(spec.month.year())
                                     .arg(spec.month.month()));
        while (q.next())
            for (int d = 1; d <= 31; ++d)
                arranged[q.value(0).toString().trimmed()][size_t(d)] = q.value(d).toString().trimmed();
    }
    // The holders the analysis reads.
    QSet<QString> onService;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT HolderNo FROM HolderData WHERE PunchCard = 1"));
        while (q.next())
            onService.insert(q.value(0).toString().trimmed());
    }
    QHash<QPair<QString, QDate>, std::vector<std::pair<int, int>>> leaveOfDay;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT HolderNo, LeaveDate, FromTime, ToTime FROM LeaveData "
                                                "WHERE Confirm = 1"));
        while (q.next()) {
            const int from = clockMinutes(q.value(2).toString());
            int to = clockMinutes(q.value(3).toString());
            if (to < from)
                to += 1440;
            const QDate day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            leaveOfDay[{q.value(0).toString().trimmed(), day}].emplace_back(from, to);
        }
    }
    QHash<QPair<QString, QDate>, int> overtimeFrom;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT HolderNo, OverTimeDate, FromTime FROM OverTimeData "
                                                "WHERE Confirm = 1"));
        while (q.next()) {
            const QDate day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            overtimeFrom[{q.value(0).toString().trimmed(), day}] = clockMinutes(q.value(2).toString());
        }
    }

    const QHash<QString, std::array<QString, 32>> stringsBefore = dayStrings(before, spec.month);
    const QHash<QString, std::array<QString, 32>> stringsAfter = dayStrings(after, spec.month);
    const QHash<QPair<QString, QDate>, QStringList> rowsBefore = absenceRows(before);
    const QHash<QPair<QString, QDate>, QStringList> rowsAfter = absenceRows(after);
    const QHash<QPair<QString, QDate>, QStringList> overtimeBefore = overtimeRows(before);
    const QHash<QPair<QString, QDate>, QStringList> overtimeAfter = overtimeRows(after);
    // The unit and ratio of the overtime of work on a day without a shift.
    int workUnit = 1;
    double workRatio = 1;
    {
        QSqlQuery q = run(after, QStringLiteral("SELECT AttendUnit, CountRatio FROM AttendType WHERE AttendNo = 'JJ'"));
        if (q.next()) {
            workUnit = qMax(1, q.value(0).toInt());
            workRatio = q.value(1).toDouble() > 0 ? q.value(1).toDouble() : 1.0;
        }
    }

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
    // Every day without a shift of a holder on service worked in so many stretches, and how many
    // of them each analysis read as meant.
    struct WorkDays {
        int days = 0, asMeantBefore = 0, asMeantAfter = 0;
        QStringList otherwise; // the days the analysis after reads otherwise
    };
    std::map<size_t, WorkDays> workDays;
    for (int h = 1; h <= spec.holders; ++h) {
        const QString holder = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        for (int d = 1; d <= spec.month.daysInMonth(); ++d) {
            const QDate day(spec.month.year(), spec.month.month(), d);
            const QString was = stringsBefore.value(holder)[size_t(d)];
            const QString is = stringsAfter.value(holder)[size_t(d)];
            const QStringList rowsWere = rowsBefore.value({holder, day});
            const QStringList rowsAre = rowsAfter.value({holder, day});
            const QStringList overtimeWas = overtimeBefore.value({holder, day});
            const QStringList overtimeIs = overtimeAfter.value({holder, day});
            std::vector<const PunchIntent*> meant = intentsOfDay.value({h, day});
            std::sort(meant.begin(), meant.end(),
                      [](const PunchIntent* a, const PunchIntent* b) { return a->minute < b->minute; });
            // Work on a day without a shift: each stretch, from its pass in's first tap to its pass
            // out's last, is an overtime record of its own when it lasts the unit (none on a day
            // whose only punches end the night before).
            std::map<int, std::pair<int, int>> stretches;
            for (const PunchIntent* i : meant) {
                if (i->meaning != PunchMeaning::WorkWithoutShift)
                    continue;
                auto [it, added] = stretches.try_emplace(i->section, i->status == 11 ? i->minute : 1440,
                                                         i->status == 12 ? i->minute : -1);
                if (i->status == 11)
                    it->second.first = std::min(it->second.first, i->minute);
                else
                    it->second.second = std::max(it->second.second, i->minute);
            }
            const bool withoutShift = arranged.value(holder)[size_t(d)].isEmpty();
            QStringList expected;
            for (const auto& [stretch, times] : stretches)
                if (times.second - times.first >= workUnit)
                    expected << QStringLiteral("JJ %1-%2 %3")
                                    .arg(clockText(times.first), clockText(times.second))
                                    .arg(int(std::trunc((times.second - times.first) * workRatio)));
            expected.sort();
            if (!stretches.empty() && onService.contains(holder)) {
                WorkDays& work = workDays[stretches.size()];
                ++work.days;
                work.asMeantBefore += overtimeWas == expected;
                work.asMeantAfter += overtimeIs == expected;
                if (overtimeIs != expected) {
                    QStringList punches;
                    for (const PunchIntent* i : meant)
                        punches << clockText(i->minute) + u'/' + letterOf(*i);
                    work.otherwise << QStringLiteral("%1 day %2: %3 | overtime [%4], meant [%5]")
                                          .arg(holder)
                                          .arg(d)
                                          .arg(punches.join(u' '), overtimeIs.join(QStringLiteral(", ")),
                                               expected.join(QStringLiteral(", ")));
                }
            }
            if (was == is && rowsWere == rowsAre && overtimeWas == overtimeIs)
                continue;
            ++changedDays;
            const auto shiftFound = shifts.constFind(arranged.value(holder)[size_t(d)]);
            QStringList punches;
            for (const PunchIntent* i : meant)
                punches << clockText(i->minute) + u'/' + letterOf(*i);
            const QString example = QStringLiteral("%1 day %2: %3 | %4 [%5] -> %6 [%7]")
                                        .arg(holder)
                                        .arg(d)
                                        .arg(punches.join(u' '), was.trimmed(), rowsWere.join(QStringLiteral(", ")),
                                             is.trimmed(), rowsAre.join(QStringLiteral(", ")));
            if (withoutShift) {
                const QString verdict = overtimeIs == expected    ? QStringLiteral("after as meant")
                                      : overtimeWas == expected ? QStringLiteral("before as meant")
                                                                : QStringLiteral("neither as meant");
                // The day reads "changed by hand" exactly while it has such records.
                const bool stringAsMeant = was == is || (is.left(2) == QLatin1String("RM")) == !expected.isEmpty();
                const bool sameDay = stringAsMeant && rowsWere == rowsAre;
                Kind& kind = kinds[QStringLiteral("a day without a shift worked in %1 stretches%2: %3")
                                       .arg(stretches.size())
                                       .arg(!sameDay      ? QStringLiteral(", other day string or absence rows")
                                            : was != is ? QStringLiteral(", \"RM\" with the records")
                                                        : QString())
                                       .arg(verdict)];
                if (kind.days++ < examples)
                    kind.examples << example + QStringLiteral(" overtime [%1] -> [%2], meant [%3]")
                                                   .arg(overtimeWas.join(QStringLiteral(", ")),
                                                        overtimeIs.join(QStringLiteral(", ")),
                                                        expected.join(QStringLiteral(", ")));
                const bool better = sameDay && overtimeIs == expected;
                const bool worse = overtimeWas == expected && overtimeIs != expected;
                ++dayVerdicts[better ? QStringLiteral("better") : worse ? QStringLiteral("worse")
                                                                        : QStringLiteral("read two ways (both or neither as meant)")];
                if (worse)
                    worseDays << example;
                continue;
            }
            if (shiftFound == shifts.constEnd()) {
                Kind& kind = kinds[QStringLiteral("no shift of the site: changed")];
                if (kind.days++ < examples)
                    kind.examples << example;
                continue;
            }
            const ShiftOfSite& shift = *shiftFound;
            const int count = int(shift.sections.size());
            const std::vector<std::pair<int, int>> leave = leaveOfDay.value({holder, day});
            const auto onLeave = [&leave](int at) {
                return std::any_of(leave.begin(), leave.end(),
                                   [at](const auto& l) { return l.first <= at && at <= l.second; });
            };
            const int overtime = overtimeFrom.value({holder, day}, -1); // its From, -1 for none
            bool anyStatus = false;
            int asMeantAfter = 0, asMeantBefore = 0, asMeantNeither = 0;
            bool anyOutOfOrder = false;
            for (int k = 1; k <= count; ++k) {
                const Section& sec = shift.sections[size_t(k - 1)];
                for (const bool start : {true, false}) {
                    const int slot = start ? 2 * k : 2 * k + 1;
                    const QString codeWas = status(was, slot);
                    const QString codeIs = status(is, slot);
                    // A late or early status with the minutes of its row.
                    const auto reading = [&](const QString& code, const QStringList& rows) {
                        if (code != QLatin1String("LA") && code != QLatin1String("EA"))
                            return code;
                        const QString prefix = code + u' ' + clockText(start ? sec.start : sec.end) + u' ';
                        for (const QString& row : rows)
                            if (row.startsWith(prefix))
                                return code + u' ' + row.mid(prefix.size());
                        return code;
                    };
                    const QString readWas = reading(codeWas, rowsWere);
                    const QString readIs = reading(codeIs, rowsAre);
                    if (readWas == readIs)
                        continue;
                    anyStatus = true;
                    // What the generator meant the status to read.
                    QString expected;
                    if (onLeave(start ? sec.start : sec.end)) {
                        expected = QStringLiteral("SH");
                    } else if (!start && k == count && overtime >= 0 && nearest(overtime, sec.end) == sec.end) {
                        expected = QStringLiteral("AJ");
                    } else {
                        std::optional<int> at;
                        const PunchMeaning side = start ? PunchMeaning::Arrival : PunchMeaning::Leaving;
                        for (const PunchIntent* i : meant)
                            if (i->section == k && i->meaning == side)
                                at = !at ? i->minute : start ? std::min(*at, i->minute) : std::max(*at, i->minute);
                        if (start)
                            expected = !at || *at > sec.lateAbsent ? QStringLiteral("NC")
                                : *at > sec.late ? QStringLiteral("LA %1").arg(*at - sec.start)
                                                 : QStringLiteral("VV");
                        else
                            expected = !at || *at < sec.earlyAbsent ? QStringLiteral("NC")
                                : *at < sec.early ? QStringLiteral("EA %1").arg(sec.end - *at)
                                                  : QStringLiteral("VV");
                    }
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
    std::printf("%d holder-days changed. Punches: A arrival, L leaving (with their section), B/b a pass before a "
                "break out/back, I one punch in a break, P/p a pass after a break, F/f out on duty and back in "
                "the first section, S a stray punch, W/w in/out of a stretch of work on a day without a shift "
                "(with the stretch), ' a second tap.\n",
                changedDays);
    for (const auto& [verdict, n] : dayVerdicts)
        std::printf("  holder-days %s: %d\n", qPrintable(verdict), n);
    for (const QString& day : worseDays)
        std::printf("    worse: %s\n", qPrintable(day));
    for (const auto& [stretches, work] : workDays) {
        std::printf("  days without a shift worked in %zu stretches: %d, their overtime as meant before %d, after %d\n",
                    stretches, work.days, work.asMeantBefore, work.asMeantAfter);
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
    return 0;
}
