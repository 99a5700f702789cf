// The synthetic site: departments, holders with rules, 40 shift types, a month of arrangements,
// punches, leave and overtime drawn from one seed.
#include "SyntheticSite.h"

#include "qz/WriteTransaction.h"

#include <QHash>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <random>

namespace benchsupport {

namespace {

struct Shift {
    QString no;
    int startMin = 0;    // minutes of day of section 1 start
    int sections = 1;    // 1 or 2
    int lengthMin = 480; // per section for one section; two sections of half each with a 60-minute break
    bool night = false;
    bool flexible = false;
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

} // namespace

bool writeSyntheticSite(QSqlDatabase& db, const SiteSpec& spec, SiteCounts* counts, QString* error)
{
    const int holders = spec.holders;
    const QDate first(spec.month.year(), spec.month.month(), 1);
    QString failure;
    std::mt19937 rng(spec.seed);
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

    // Shift types: 8 night, 4 flexible, the rest day shifts; three day shifts in four have two sections.
    std::vector<Shift> shifts;
    for (int i = 0; i < 40; ++i) {
        Shift s;
        s.no = QStringLiteral("S%1").arg(i + 1, 2, 10, QChar(u'0'));
        s.night = i < 8;
        s.flexible = i >= 8 && i < 12;
        s.sections = (!s.night && i % 4 != 3) ? 2 : 1;
        s.startMin = s.night ? 20 * 60 + (i % 4) * 60 : 6 * 60 + (i % 8) * 30;
        s.lengthMin = s.sections == 2 ? 240 : 480;
        shifts.push_back(s);
    }
    q.prepare("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
              " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,"
              " StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2,"
              " AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime, FlexibleShift, FlexibleTime, OtEar, OtEarTime,"
              " OtEarType, OtLast, OtLastTime, OtLastType, AutoLeave, AutoLeaveType)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 30, 'AJ', ?, 15, 'AJ', ?, 'SL')");
    int shiftNumber = 0;
    for (const Shift& s : shifts) {
        const int a = s.startMin;
        const int e1 = a + s.lengthMin;
        const bool two = s.sections == 2;
        const int b = e1 + 60;
        const int e2 = b + s.lengthMin;
        const QString blank = QStringLiteral("  :  ");
        exec(q, {s.no, QStringLiteral("Shift %1").arg(s.no), hm(a), hm(e1), hm(a - 60), hm(two ? e1 + 30 : e1 + 120),
                 hm(a + 10), hm(a + 60), hm(e1 - 10), hm(e1 - 60),
                 two ? hm(b) : blank, two ? hm(e2) : blank, two ? hm(e1 + 30) : blank, two ? hm(e2 + 120) : blank,
                 two ? hm(b + 10) : blank, two ? hm(b + 60) : blank, two ? hm(e2 - 10) : blank,
                 two ? hm(e2 - 60) : blank, two ? 1 : 0, two ? 1 : 0, two ? 2 * s.lengthMin : s.lengthMin,
                 s.flexible ? 1 : 0, s.flexible ? s.lengthMin - 30 : 0, shiftNumber % 5 == 0 ? 1 : 0,
                 shiftNumber % 4 == 0 ? 1 : 0, shiftNumber % 7 == 0 ? 1 : 0}, &failure);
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
        for (int d = 1; d <= 31; ++d) {
            if (d > days) {
                cells << QString();
                continue;
            }
            const QDate day(first.year(), first.month(), d);
            // Office holders rest at weekends, shift workers one day in seven.
            const bool office = h % 3 == 0;
            if (office ? day.dayOfWeek() >= 6 : (d + h) % 7 == 0) {
                cells << (chance(0.03) ? QStringLiteral("**") : QString());
                continue;
            }
            const Shift* s = chance(0.05) ? &shifts[size_t(between(0, int(shifts.size()) - 1))] : &main;
            dayShift[size_t(d)] = s;
            cells << s->no;
        }
        exec(arrange, cells, &failure);
        const double cardNo = 100000 + h;
        const QString punchNo = paddingStep > 0 && h % paddingStep == paddingStep / 2 ? no + u' ' : no;
        // The punches of this holder so far, by date and minute of day: a second punch in the same
        // minute takes the next free second.
        QHash<QPair<QDate, int>, int> punchesInMinute;
        auto addPunch = [&](const QDate& day, int minuteOfDay, int status) {
            QDate date = day.addDays(minuteOfDay >= 1440 ? 1 : 0);
            if (date.month() != first.month())
                return;
            int& taken = punchesInMinute[{date, ((minuteOfDay % 1440) + 1440) % 1440}];
            if (!spec.sameSecondPunches && taken == 60)
                return; // the minute has no free second left
            exec(punch, {punchNo, cardNo, date, hms(minuteOfDay, spec.sameSecondPunches ? 0 : taken), between(1, 3), status},
                 &failure);
            ++taken;
            ++punches;
        };
        for (int d = 1; d <= days; ++d) {
            const QDate day(first.year(), first.month(), d);
            const Shift* s = dayShift[size_t(d)];
            if (!s) {
                if (otNoArrange && chance(0.2)) { // work on a day without a shift
                    addPunch(day, between(8 * 60, 10 * 60), 11);
                    addPunch(day, between(13 * 60, 18 * 60), 12);
                }
                continue;
            }
            ++workingDays;
            if (chance(0.03))
                continue; // absent
            const bool onLeave = chance(0.04);
            for (int sec = 0; sec < s->sections; ++sec) {
                const int start = s->startMin + sec * (s->lengthMin + 60);
                const int end = start + s->lengthMin;
                if (!chance(0.04))
                    addPunch(day, chance(0.1) ? start + between(11, 55) : start - between(0, 40), 11);
                if (!chance(0.04))
                    addPunch(day, chance(0.08) ? end - between(11, 55) : end + between(0, 40), 12);
            }
            if (chance(0.6)) { // a break inside the first section: leave on duty and back
                const int away = s->startMin + between(60, 150);
                addPunch(day, away, 13);
                addPunch(day, away + between(10, 40), 14);
            }
            if (chance(0.3))
                addPunch(day, s->startMin + between(0, s->lengthMin), 11);
            if (onLeave) {
                exec(leave, {no, day, hm(s->startMin), hm(s->startMin + s->lengthMin), s->lengthMin}, &failure);
                specialNeeded[no] += s->lengthMin;
                ++leaves;
            }
            if (chance(0.15)) {
                const int end = s->startMin + s->sections * s->lengthMin + (s->sections - 1) * 60;
                const int length = between(60, 120);
                exec(overtime, {no, day, hm(end), hm(end + length), length}, &failure);
                ++overtimes;
            }
        }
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
