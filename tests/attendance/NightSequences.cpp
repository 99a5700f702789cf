#include "NightSequences.h"

#include "EngineDatabase.h"

#include "DayView.h"
#include "ManualPunch.h"
#include "PunchCopy.h"
#include "engine/AttendanceAnalyzer.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qz::attendance;

namespace qztest::nights {

namespace {

const QDate kNovember(2024, 11, 1);
const QDate kDecember(2024, 12, 1);
const QDate kJanuary(2025, 1, 1);

// One punch of the site.
struct Punch {
    const char* holder;
    QDate day;
    const char* time;
    int manual = 0;
};

// DAY 08:00-17:00 and the night shift N1 22:00-06:00 (valid start 21:00-22:05, late to 23:00,
// early from 05:00, valid end 05:55-07:00, overtime after 30 minutes past its end); an absent
// day of either takes sick leave.
const char* const kShifts =
    "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
    "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
    " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, AutoLeave,"
    " AutoLeaveType, OtLast, OtLastTime, OtLastType) VALUES"
    " ('DAY', 'Day', '08:00', '17:00', '07:00', '18:00', '08:05', '09:00', '16:55', '16:00', 1, 1, 540, 1, 'SL', 0, 0, ''),"
    " ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480, 1, 'SL', 1, 30,"
    " 'AJ');\n"
    // The rotation's shifts A 08:00-16:00, B 16:00-00:00 and C 00:00-08:00 (valid start from an
    // hour before, late after 5 minutes, early from an hour before the end, valid end to an hour
    // after), and the split night SN 20:00-00:00 plus 00:30-04:30.
    "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
    " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
    " ('A', 'Early', '08:00', '16:00', '07:00', '17:00', '08:05', '09:00', '15:55', '15:00', 1, 1, 480),"
    " ('B', 'Late', '16:00', '00:00', '15:00', '01:00', '16:05', '17:00', '23:55', '23:00', 1, 1, 480),"
    " ('C', 'Midnight', '00:00', '08:00', '23:00', '09:00', '00:05', '01:00', '07:55', '07:00', 1, 1, 480);\n"
    "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
    " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, StartTime2, EndTime2,"
    " EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2,"
    " EndCheck2, TotalTime) VALUES ('SN', 'Split night', '20:00', '00:00', '19:00', '00:15', '20:05', '21:00',"
    " '23:55', '23:00', 1, 1, '00:30', '04:30', '00:15', '05:30', '00:35', '01:30', '04:25', '03:30', 1, 1, 480);\n";

// The rotation of HR1, HR2 and HR3, a week apart: five days of A, a day off ("**") and a day
// without a shift, then the same with B and with C. Every C week thus starts after a day without
// a shift, and every B week ends on the evening before a day off.
QString rotationShift(int holder, const QDate& day)
{
    static const char* const cycle[] = {"A", "A", "A", "A", "A", "**", "", "B", "B", "B", "B", "B", "**", "",
                                        "C", "C", "C", "C", "C", "**", ""};
    const qint64 n = kNovember.daysTo(day) + 7 * holder;
    return QString::fromLatin1(cycle[((n % 21) + 21) % 21]);
}

// HW works days; the evening of 9 December he came in for the night.
const QDate kNightOfHW(2024, 12, 9);
// HV works days, but for the night of 30 November (1 December is arranged a night) and of
// 15 December (the 16th is arranged a night he did not work), and works the night of
// 20 December, arranged like the 21st a night he did not work. The day view corrects them.
const QDate kDayViewNights[] = {QDate(2024, 11, 30), QDate(2024, 12, 15), QDate(2024, 12, 20)};

QString arrangedForHV(const QDate& day)
{
    if (day == QDate(2024, 12, 1) || day == QDate(2024, 12, 16) || day == QDate(2024, 12, 20)
        || day == QDate(2024, 12, 21))
        return QStringLiteral("N1");
    return QStringLiteral("DAY");
}

// HO works nights but for the day off of 10 December and 20 December, whose cell names no shift
// type; HS works the split night every day.
QString arrangedForHO(const QDate& day)
{
    return day == QDate(2024, 12, 10) ? QStringLiteral("**") : day == QDate(2024, 12, 20) ? QStringLiteral("ZZ")
                                                                                          : QStringLiteral("N1");
}

// HJ works days, and on days without a shift works as his rule makes overtime, into the next
// morning on 9 and 30 November (to the 1st of December) and 7 and 14 December, within the day on
// 16 November and 8 December; on 21 December he passes in at noon and not out. A clerk entered the
// last minutes of the night of 7 December by hand, dated the 8th.
const QDate kFreeDaysOfHJ[] = {QDate(2024, 11, 9), QDate(2024, 11, 16), QDate(2024, 11, 30), QDate(2024, 12, 7),
                               QDate(2024, 12, 8), QDate(2024, 12, 14), QDate(2024, 12, 21)};

bool freeDayOfHJ(const QDate& day)
{
    return std::find(std::begin(kFreeDaysOfHJ), std::end(kFreeDaysOfHJ), day) != std::end(kFreeDaysOfHJ);
}

// HD works days; HN every night; HM misses the start of the night of 30 November and the whole
// night of 10 December; HP's morning after 10 December is missing (the sequences enter it by
// hand) and his morning of 1 December is a hand-entered early end; HX works nights in November
// and days in December but for the nights of 15 December (the 16th has no shift) and
// 31 December.
QString arrangements()
{
    QString sql;
    auto row = [&](const char* holder, const QDate& month, const std::function<QString(int)>& shiftOf) {
        QStringList columns, values;
        for (int d = 1; d <= month.daysInMonth(); ++d) {
            columns << QStringLiteral("Day%1").arg(d);
            values << QStringLiteral("'%1'").arg(shiftOf(d));
        }
        sql += QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, %1) VALUES ('%2', %3, %4, %5);\n")
                   .arg(columns.join(u','), QString::fromLatin1(holder))
                   .arg(month.year())
                   .arg(month.month())
                   .arg(values.join(u','));
    };
    for (const QDate& month : {kNovember, kDecember}) {
        row("HD", month, [](int) { return QStringLiteral("DAY"); });
        for (const char* night : {"HN", "HM", "HP"})
            row(night, month, [](int) { return QStringLiteral("N1"); });
    }
    for (const QDate& month : {kNovember, kDecember}) {
        for (int r = 0; r < 3; ++r) {
            const QByteArray holder = "HR" + QByteArray::number(r + 1);
            row(holder.constData(), month, [&](int d) { return rotationShift(r, QDate(month.year(), month.month(), d)); });
        }
        row("HW", month, [](int) { return QStringLiteral("DAY"); });
        row("HV", month, [&](int d) { return arrangedForHV(QDate(month.year(), month.month(), d)); });
        row("HO", month, [&](int d) { return arrangedForHO(QDate(month.year(), month.month(), d)); });
        row("HS", month, [](int) { return QStringLiteral("SN"); });
        row("HJ", month, [&](int d) {
            return freeDayOfHJ(QDate(month.year(), month.month(), d)) ? QString() : QStringLiteral("DAY");
        });
    }
    row("HX", kNovember, [](int) { return QStringLiteral("N1"); });
    row("HX", kDecember, [](int d) {
        return d == 15 || d == 31 ? QStringLiteral("N1") : d == 16 ? QString() : QStringLiteral("DAY");
    });
    // January's first night shift ends on its own morning: the night of 31 December meets an
    // arranged day.
    sql += "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('HN', 2025, 1, 'N1');\n";
    return sql;
}

std::vector<Punch> punches()
{
    std::vector<Punch> all;
    for (QDate day = kNovember; day < kJanuary; day = day.addDays(1)) {
        const QDate next = day.addDays(1);
        // The day worker, late on 12 November and absent on 5 December.
        if (day != QDate(2024, 12, 5))
            all.push_back({"HD", day, day == QDate(2024, 11, 12) ? "08:30:00" : "07:55:00"});
        if (day != QDate(2024, 12, 5))
            all.push_back({"HD", day, "17:05:00"});
        // HN: overtime on the mornings of 21 November and 1 December, an early end on 14 December.
        all.push_back({"HN", day, "21:55:00"});
        all.push_back({"HN", next,
                       next == QDate(2024, 11, 21) || next == kDecember ? "06:50:00"
                       : next == QDate(2024, 12, 14)                     ? "05:30:00"
                                                                         : "06:05:00"});
        if (day != QDate(2024, 11, 30) && day != QDate(2024, 12, 10))
            all.push_back({"HM", day, "21:55:00"});
        if (day != QDate(2024, 12, 10))
            all.push_back({"HM", next, "06:05:00"});
        all.push_back({"HP", day, "21:55:00"});
        if (next == kDecember)
            all.push_back({"HP", next, "05:30:00", 1});
        else if (next != QDate(2024, 12, 11))
            all.push_back({"HP", next, "06:05:00"});
        const bool nightOfHX = day.month() == 11 || day == QDate(2024, 12, 15) || day == QDate(2024, 12, 31);
        if (nightOfHX) {
            all.push_back({"HX", day, "21:55:00"});
            all.push_back({"HX", next, "06:05:00"});
        } else if (day != QDate(2024, 12, 16)) {
            all.push_back({"HX", day, "07:55:00"});
            all.push_back({"HX", day, "17:05:00"});
        }
        static const char* const rotation[] = {"HR1", "HR2", "HR3"};
        for (int r = 0; r < 3; ++r) {
            const QString shift = rotationShift(r, day);
            if (shift == "A") {
                all.push_back({rotation[r], day, "07:55:00"});
                all.push_back({rotation[r], day, "16:05:00"});
            } else if (shift == "B") {
                all.push_back({rotation[r], day, "15:55:00"});
                all.push_back({rotation[r], next, "00:05:00"});
            } else if (shift == "C") {
                all.push_back({rotation[r], day.addDays(-1), "23:55:00"});
                all.push_back({rotation[r], day, "08:05:00"});
            }
        }
        if (day == kNightOfHW) {
            all.push_back({"HW", day, "21:55:00"});
            all.push_back({"HW", next, "06:05:00"});
        } else {
            all.push_back({"HW", day, "07:55:00"});
            all.push_back({"HW", day, "17:05:00"});
        }
        if (std::find(std::begin(kDayViewNights), std::end(kDayViewNights), day) != std::end(kDayViewNights)) {
            all.push_back({"HV", day, "21:55:00"});
            all.push_back({"HV", next, "06:05:00"});
        } else if (arrangedForHV(day) == "DAY") {
            all.push_back({"HV", day, "07:55:00"});
            all.push_back({"HV", day, "17:05:00"});
        }
        if (arrangedForHO(day) == "N1") {
            all.push_back({"HO", day, "21:55:00"});
            all.push_back({"HO", next, "06:05:00"});
        }
        all.push_back({"HS", day, "19:55:00"});
        for (const char* time : {"00:02:00", "00:25:00", "04:35:00"})
            all.push_back({"HS", next, time});
        if (!freeDayOfHJ(day)) {
            all.push_back({"HJ", day, "07:55:00"});
            all.push_back({"HJ", day, "17:05:00"});
        } else if (day == QDate(2024, 11, 16)) {
            all.push_back({"HJ", day, "16:00:00"});
            all.push_back({"HJ", day, "23:58:00"});
        } else if (day == QDate(2024, 12, 8)) {
            all.push_back({"HJ", day, "09:00:00"});
            all.push_back({"HJ", day, "13:00:00"});
        } else if (day == QDate(2024, 12, 14)) {
            all.push_back({"HJ", day, "18:00:00"});
            all.push_back({"HJ", next, "01:30:00"});
        } else if (day == QDate(2024, 12, 21)) {
            all.push_back({"HJ", day, "12:00:00"});
        } else {
            all.push_back({"HJ", day, "16:00:00"});
            all.push_back({"HJ", next, "00:17:00"});
        }
    }
    return all;
}

void runScript(QSqlDatabase& db, const QString& script)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, script, &error)) << error.toStdString();
}

// The site without its punches.
void loadSite(QSqlDatabase& db)
{
    ASSERT_NO_FATAL_FAILURE(runScript(
        db, QString::fromLatin1(kShifts)
                + "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('HD','Day','D01',1),"
                  " ('HN','Night','D01',1), ('HM','Misses','D01',1), ('HP','Forgets','D01',1), ('HX','Mixed','D01',1),"
                  " ('HR1','Rotation','D01',1), ('HR2','Rotation','D01',1), ('HR3','Rotation','D01',1),"
                  " ('HW','Day and night','D01',1), ('HV','Corrected','D01',1), ('HO','Days off','D01',1),"
                  " ('HS','Split night','D01',1), ('HJ','Free days','D01',1);\n"
                  "INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('HJ', 1);\n"
                  "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Reason)"
                  " VALUES ('HJ', '2024-12-08', 'JJ', '00:00', '00:17', 17, 'Night of the 7th');\n"
                  "INSERT INTO CardData (CardNo, HolderNo) VALUES (1004, 'HP');\n"
                + arrangements()));
}

void insertPunches(QSqlDatabase& db, const std::vector<QVariantList>& rows)
{
    // In one transaction: a server commits the whole site's punches at once, not each alone.
    ASSERT_TRUE(db.transaction()) << db.lastError().text().toStdString();
    QSqlQuery insert(db);
    const bool prepared = insert.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus,"
                                         " ManualCard) VALUES (?, ?, ?, 1, 1, ?, ?)");
    EXPECT_TRUE(prepared) << insert.lastError().text().toStdString();
    bool inserted = prepared;
    for (size_t r = 0; inserted && r < rows.size(); ++r) {
        for (const QVariant& value : rows[r])
            insert.addBindValue(value);
        inserted = insert.exec();
        EXPECT_TRUE(inserted) << insert.lastError().text().toStdString();
    }
    insert.finish();
    if (inserted)
        ASSERT_TRUE(db.commit()) << db.lastError().text().toStdString();
    else
        db.rollback();
}

std::vector<QVariantList> sitePunches()
{
    std::vector<QVariantList> rows;
    for (const Punch& p : punches())
        rows.push_back({QString::fromLatin1(p.holder), p.day, QString::fromLatin1(p.time),
                        QString::fromLatin1(p.time) < QStringLiteral("12:00") ? 12 : 11, p.manual});
    return rows;
}

// The punches as they are now, to load them elsewhere.
std::vector<QVariantList> currentPunches(QSqlDatabase& db)
{
    std::vector<QVariantList> rows;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("SELECT HolderNo, IODate, IOTime, IOStatus, ManualCard FROM IOData ORDER BY DataNo"))
        << q.lastError().text().toStdString();
    while (q.next())
        rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    return rows;
}

AnalysisSummary analyse(QSqlDatabase& db, const QDate& from, const QDate& to, const Clock& clock = systemClock(),
                        ShiftChangeMode shiftChange = ShiftChangeMode::None)
{
    AnalysisRequest request;
    request.from = from;
    request.to = to;
    request.shiftChange = shiftChange;
    const AnalysisSummary summary = AttendanceAnalyzer(db, clock).analyse(request);
    EXPECT_TRUE(summary.ok) << from.toString(Qt::ISODate).toStdString() << ".." << to.toString(Qt::ISODate).toStdString()
                            << ": " << summary.error.toStdString();
    return summary;
}

QDate lastOf(const QDate& month)
{
    return QDate(month.year(), month.month(), month.daysInMonth());
}

void analyseMonth(QSqlDatabase& db, const QDate& month)
{
    analyse(db, month, lastOf(month));
}

// The re-analysis of the queued days, as the result view's Update runs it.
void update(QSqlDatabase& db)
{
    const QueueSummary run = AttendanceAnalyzer(db).runQueue();
    EXPECT_TRUE(run.ok) << run.error.toStdString();
    EXPECT_GT(run.processed, 0);
}

// The hand-entered punch of a holder-day.
qint64 manualPunchOf(QSqlDatabase& db, const QString& holder, const QDate& day)
{
    QSqlQuery q(db);
    q.prepare("SELECT DataNo FROM IOData WHERE ManualCard = 1 AND HolderNo = ? AND IODate = ?");
    q.addBindValue(holder);
    q.addBindValue(day);
    EXPECT_TRUE(q.exec() && q.next()) << "no hand-entered punch of " << holder.toStdString();
    return q.value(0).toLongLong();
}

ManualPunch morningPunch(const QString& holder, const QDate& day, const QString& time)
{
    ManualPunch p;
    p.holderNo = holder;
    p.date = day;
    p.time = time;
    p.deviceNo = 1;
    p.doorNo = 1;
    p.status = 12;
    return p;
}

// Enters, or changes by DataNo, a punch as the manual punch window stores it (queueing its days).
void storeByHand(QSqlDatabase& db, ManualPunch punch)
{
    QString error;
    EXPECT_TRUE(saveManualPunch(db, punch, &error)) << error.toStdString();
}

void deleteByHand(QSqlDatabase& db, qint64 dataNo)
{
    QString error;
    const std::optional<bool> deleted = deleteManualPunch(db, dataNo, &error);
    EXPECT_TRUE(deleted.value_or(false)) << error.toStdString();
}

using Step = std::function<void(QSqlDatabase&)>;

// A sequence, and the analysis from scratch it must end as: by default one analysis of November
// and then December over the site; otherwise the named steps on the site.
struct Sequence {
    std::string name;
    std::vector<Step> steps;
    std::string scratchName = {};
    std::vector<Step> scratch = {};
};

Step month(const QDate& m, ShiftChangeMode shiftChange = ShiftChangeMode::None)
{
    return [m, shiftChange](QSqlDatabase& db) { analyse(db, m, lastOf(m), systemClock(), shiftChange); };
}

Step range(const QDate& from, const QDate& to, ShiftChangeMode shiftChange = ShiftChangeMode::None)
{
    return [from, to, shiftChange](QSqlDatabase& db) { analyse(db, from, to, systemClock(), shiftChange); };
}

QStringList rows(QSqlDatabase& db, const char* sql);

// Checks the rows a statement gives at this step of a sequence.
Step expectRows(const char* sql, const QStringList& expected)
{
    return [sql, expected](QSqlDatabase& db) { EXPECT_EQ(rows(db, sql), expected) << sql; };
}

// The day view's shift change of a holder-day as its window makes it: the day marked changed, its
// arrangement written, the day queued when the window closes.
Step changeShiftInTheDayView(const QString& holder, const QDate& day, const QString& shift)
{
    return [holder, day, shift](QSqlDatabase& db) {
        QString error;
        EXPECT_TRUE(markDayChanged(db, holder, day, &error)) << error.toStdString();
        EXPECT_TRUE(writeDayArrangement(db, holder, day, shift, &error)) << error.toStdString();
        EXPECT_TRUE(queueShiftChangedDay(db, holder, day, &error)) << error.toStdString();
    };
}

// The arrangement cell written directly, as the arrangement windows leave it.
Step arrange(const QString& holder, const QDate& day, const QString& shift)
{
    return [holder, day, shift](QSqlDatabase& db) {
        QString error;
        EXPECT_TRUE(writeDayArrangement(db, holder, day, shift, &error)) << error.toStdString();
    };
}

const QDate kEleventh(2024, 12, 11);

Step enterMorningOfThe11th()
{
    return [](QSqlDatabase& db) { storeByHand(db, morningPunch("HP", kEleventh, "06:05:00")); };
}

Step editMorningOfThe11th(const QString& time)
{
    return [time](QSqlDatabase& db) {
        ManualPunch p = morningPunch("HP", kEleventh, time);
        p.dataNo = manualPunchOf(db, "HP", kEleventh);
        storeByHand(db, p);
    };
}

// HN's morning punch of the 11th copied to HP by the punch copy, as its window writes a target.
void copyMorningOfThe11th(QSqlDatabase& db)
{
    PunchCopySource source;
    source.holderNo = QStringLiteral("HN");
    source.date = kEleventh;
    source.time = QStringLiteral("06:05:00");
    source.deviceNo = 1;
    source.doorNo = 1;
    source.status = 12;
    QSqlRecord target;
    for (const char* column : {"HolderNo", "DepartmentNo"})
        target.append(QSqlField(QString::fromLatin1(column), QMetaType(QMetaType::QString)));
    target.setValue(QStringLiteral("HolderNo"), QStringLiteral("HP"));
    target.setValue(QStringLiteral("DepartmentNo"), QStringLiteral("D01"));
    QString error;
    EXPECT_EQ(punchCopyWriter(db, source)(target, &error), qz::pickers::RowResult::Written) << error.toStdString();
}

// A punch of the site removed before the months are analysed: the device's download missed
// it, or the holder worked otherwise.
Step punchMissingFromTheDownload(const QString& holder, const QDate& day, const QString& time)
{
    return [holder, day, time](QSqlDatabase& db) {
        QSqlQuery remove(db);
        remove.prepare("DELETE FROM IOData WHERE HolderNo = ? AND IODate = ? AND IOTime = ?");
        remove.addBindValue(holder);
        remove.addBindValue(day);
        remove.addBindValue(time);
        ASSERT_TRUE(remove.exec()) << remove.lastError().text().toStdString();
        ASSERT_EQ(remove.numRowsAffected(), 1);
    };
}

// A punch the holder made besides the site's, downloaded before the months are analysed.
Step downloadedPunch(const QString& holder, const QDate& day, const QString& time)
{
    return [holder, day, time](QSqlDatabase& db) {
        insertPunches(db, {{holder, day, time, time < QStringLiteral("12:00") ? 12 : 11, 0}});
    };
}

// The check-in at 23:55 entered by hand, for a shift starting at midnight of the next day.
Step checkInByHand(const QString& holder, const QDate& day)
{
    return [holder, day](QSqlDatabase& db) {
        ManualPunch p = morningPunch(holder, day, QStringLiteral("23:55:00"));
        p.status = 11;
        storeByHand(db, p);
    };
}

// A pass out entered by hand.
Step passOutByHand(const QString& holder, const QDate& day, const QString& time)
{
    return [holder, day, time](QSqlDatabase& db) { storeByHand(db, morningPunch(holder, day, time)); };
}

// December analysed on the 13th: the days after it are left for later; once they have passed,
// the range the message names is analysed. With laterPunches, the punches after the 13th reach
// the database only after the first analysis, as a device's download would bring them.
Step dayLeftForLater(bool laterPunches)
{
    return [laterPunches](QSqlDatabase& db) {
        const QDate today(2024, 12, 13);
        std::vector<QVariantList> later;
        if (laterPunches) {
            for (const QVariantList& row : currentPunches(db))
                if (row[1].toDate() > today)
                    later.push_back(row);
            QSqlQuery remove(db);
            remove.prepare("DELETE FROM IOData WHERE IODate > ?");
            remove.addBindValue(today);
            ASSERT_TRUE(remove.exec()) << remove.lastError().text().toStdString();
        }
        const FixedClock onThe13th(today);
        const AnalysisSummary first = analyse(db, kDecember, lastOf(kDecember), onThe13th);
        ASSERT_EQ(first.firstDayLeft, today.addDays(1));
        ASSERT_NO_FATAL_FAILURE(insertPunches(db, later));
        analyse(db, first.firstDayLeft, lastOf(kDecember));
    };
}

std::vector<Sequence> sequences()
{
    std::vector<Sequence> all{
        {"month by month in order", {month(kNovember), month(kDecember)}},
        {"the later month first", {month(kDecember), month(kNovember)}},
        {"a month analysed again after the next", {month(kNovember), month(kDecember), month(kNovember)}},
        {"November split at its last day",
         {range(kNovember, QDate(2024, 11, 29)), range(QDate(2024, 11, 30), QDate(2024, 11, 30)), month(kDecember)}},
        {"a morning punch entered by hand, then Update",
         {month(kNovember), month(kDecember), enterMorningOfThe11th(), update}},
        {"a morning punch entered by hand, Update, edited to an early end, Update",
         {month(kNovember), month(kDecember), enterMorningOfThe11th(), update, editMorningOfThe11th("05:30:00"), update}},
        {"a morning punch entered by hand, Update, deleted, Update",
         {month(kNovember), month(kDecember), enterMorningOfThe11th(), update,
          [](QSqlDatabase& db) { deleteByHand(db, manualPunchOf(db, "HP", kEleventh)); }, update}},
        {"a morning punch entered by hand, Update, moved to the 12th, Update",
         {month(kNovember), month(kDecember), enterMorningOfThe11th(), update,
          [](QSqlDatabase& db) {
              // A minute after the device's 06:05 of the 12th: a punch the holder has is not stored again.
              ManualPunch p = morningPunch("HP", kEleventh.addDays(1), "06:06:00");
              p.dataNo = manualPunchOf(db, "HP", kEleventh);
              storeByHand(db, p);
          },
          update}},
        {"a morning punch copied from another holder, then Update",
         {month(kNovember), month(kDecember), copyMorningOfThe11th, update}},
        {"the hand-entered morning of the 1st edited to a valid end, then Update",
         {month(kNovember), month(kDecember),
          [](QSqlDatabase& db) {
              ManualPunch p = morningPunch("HP", kDecember, "06:10:00");
              p.dataNo = manualPunchOf(db, "HP", kDecember);
              storeByHand(db, p);
          },
          update}},
        {"a day left for later, then analysed", {month(kNovember), dayLeftForLater(false)}},
        {"a day left for later, its punches downloaded later, then analysed", {month(kNovember), dayLeftForLater(true)}},
    };
    // December split at every day, after November; and every day of both months alone, the
    // last day first.
    for (int d = 2; d <= 31; ++d)
        all.push_back({"December split before day " + std::to_string(d),
                       {month(kNovember), range(kDecember, QDate(2024, 12, d - 1)), range(QDate(2024, 12, d), lastOf(kDecember))}});
    Sequence backwards{"every day alone, the last day first", {}};
    for (QDate day = lastOf(kDecember); day >= kNovember; day = day.addDays(-1))
        backwards.steps.push_back(range(day, day));
    all.push_back(backwards);

    const QString open = QStringLiteral("____________________");
    const QDate december2(2024, 12, 2);
    const QDate december9(2024, 12, 9);
    const QDate december10(2024, 12, 10);
    // The rotation's midnight shift of 2 December opens with the evening of the 1st.
    all.push_back({"1 December alone, then the rest of December",
                   {month(kNovember), range(kDecember, kDecember), range(december2, lastOf(kDecember)),
                    expectRows("SELECT Day2 FROM AttendResult WHERE HolderNo = 'HR2' AND MonthNo = 12",
                               {"VVVVVV" + open})}});

    // Automatic change of shift: the run of the night before a range changes no shift. A run
    // computes the days after a day whose shift it changed with the new shift, as a later run of
    // those days alone computes them, so December may be split before any day (HW's 9th, HP's
    // 10th and HV's 15th change).
    const auto automatic = ShiftChangeMode::Automatic;
    const std::vector<Step> automaticScratch{month(kNovember, automatic), month(kDecember, automatic)};
    all.push_back({"both months with automatic change of shift",
                   {month(kNovember, automatic), month(kDecember, automatic)}, "automatic", automaticScratch});
    for (int d = 2; d <= 31; ++d)
        all.push_back({"December split before day " + std::to_string(d) + " with automatic change of shift",
                       {month(kNovember, automatic), range(kDecember, QDate(2024, 12, d - 1), automatic),
                        range(QDate(2024, 12, d), lastOf(kDecember), automatic)},
                       "automatic",
                       automaticScratch});
    all.push_back({"the 1st to the 9th without change of shift, then the rest with automatic change",
                   {month(kNovember), range(kDecember, december9), range(december10, lastOf(kDecember), automatic),
                    expectRows("SELECT A.Day9, R.Day9 FROM AttendResult A INNER JOIN ArrangeData R ON R.HolderNo ="
                               " A.HolderNo AND R.YearNo = A.YearNo AND R.MonthNo = A.MonthNo WHERE A.HolderNo = 'HW'"
                               " AND A.MonthNo = 12",
                               {"NCNCNC" + open + "|DAY"})},
                   "automatic from the 10th",
                   {month(kNovember), month(kDecember), range(december10, lastOf(kDecember), automatic)}});

    // Proposals: the review holds what the last run proposes, nothing of the night before it.
    const auto proposals = ShiftChangeMode::Proposals;
    all.push_back({"both months with proposals", {month(kNovember, proposals), month(kDecember, proposals)},
                   "proposals", {month(kNovember), month(kDecember, proposals)}});
    all.push_back({"the 1st to the 9th, then the rest with proposals",
                   {month(kNovember), range(kDecember, december9), range(december10, lastOf(kDecember), proposals),
                    expectRows("SELECT COUNT(*) FROM ChangeShift WHERE HolderNo = 'HW'", {"0"})},
                   "proposals from the 10th",
                   {month(kNovember), month(kDecember), range(december10, lastOf(kDecember), proposals)}});

    // A shift changed in the day view, then Update: the next day ends as a full analysis of the
    // new arrangement leaves it.
    all.push_back({"a day shift worked at night set to the night shift in the day view, then Update",
                   {month(kNovember), month(kDecember), changeShiftInTheDayView("HV", QDate(2024, 12, 15), "N1"), update,
                    expectRows("SELECT Day15, Day16 FROM AttendResult WHERE HolderNo = 'HV' AND MonthNo = 12",
                               {"VVVVVV" + open + "|XX"}),
                    expectRows("SELECT ArrangeTime, AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'HV'"
                               " AND ArrangeDate = '2024-12-16'",
                               {"0|XX|480"})},
                   "HV's night of 15 December",
                   {arrange("HV", QDate(2024, 12, 15), "N1"), month(kNovember), month(kDecember)}});
    all.push_back({"a night set to the day shift in the day view, then Update",
                   {month(kNovember), month(kDecember), changeShiftInTheDayView("HV", QDate(2024, 12, 20), "DAY"), update,
                    expectRows("SELECT Day21 FROM AttendResult WHERE HolderNo = 'HV' AND MonthNo = 12",
                               {"NCNCNC" + open})},
                   "HV's day of 20 December",
                   {arrange("HV", QDate(2024, 12, 20), "DAY"), month(kNovember), month(kDecember)}});
    all.push_back({"a month's last day set to the night shift in the day view, then Update",
                   {month(kNovember), month(kDecember), changeShiftInTheDayView("HV", QDate(2024, 11, 30), "N1"), update,
                    expectRows("SELECT Day1 FROM AttendResult WHERE HolderNo = 'HV' AND MonthNo = 12", {"XX"})},
                   "HV's night of 30 November",
                   {arrange("HV", QDate(2024, 11, 30), "N1"), month(kNovember), month(kDecember)}});

    // A shift changed automatically on a run's last day: the next day, analysed before, is
    // analysed again with the new shift, as one run of both days analyses it.
    // HV's night of 30 November takes the night shift: the 1st, arranged a night he did not
    // work, is absent, its morning punch ending the night before.
    all.push_back({"the later month first with automatic change of shift",
                   {month(kDecember, automatic), month(kNovember, automatic),
                    expectRows("SELECT A.Day30, R.Day30, B.Day1 FROM AttendResult A INNER JOIN ArrangeData R ON"
                               " R.HolderNo = A.HolderNo AND R.YearNo = A.YearNo AND R.MonthNo = A.MonthNo INNER JOIN"
                               " AttendResult B ON B.HolderNo = A.HolderNo AND B.MonthNo = 12 WHERE A.HolderNo = 'HV'"
                               " AND A.MonthNo = 11",
                               {"CSNCNC" + open + "|N1|XX"}),
                    expectRows("SELECT ArrangeTime, AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'HV'"
                               " AND ArrangeDate = '2024-12-01'",
                               {"0|XX|480"})},
                   "automatic",
                   automaticScratch});
    all.push_back({"December's 10th to 31st, then the 1st to the 9th, with automatic change of shift",
                   {month(kNovember, automatic), range(december10, lastOf(kDecember), automatic),
                    range(kDecember, december9, automatic)},
                   "automatic",
                   automaticScratch});
    // HV's night of 15 December takes the night shift; the 16th, analysed first as the day after
    // a day shift, is analysed again as a later run of it alone sees it.
    const QDate december15(2024, 12, 15);
    const QDate december16(2024, 12, 16);
    all.push_back({"December's 16th to 31st, then the 1st to the 15th, with automatic change of shift",
                   {month(kNovember, automatic), range(december16, lastOf(kDecember), automatic),
                    range(kDecember, december15, automatic),
                    expectRows("SELECT Day16 FROM AttendResult WHERE HolderNo = 'HV' AND MonthNo = 12", {"XX"})},
                   "automatic",
                   automaticScratch});
    // HW works the night of the 10th as well, not the day of the 11th, arranged a night he did not
    // work: once the 9th takes the night shift, the 10th's first punch of its own is its evening
    // and it takes the night shift too, which leaves the 11th absent.
    const QDate december11(2024, 12, 11);
    all.push_back({"December's 10th to 31st, then the 1st to the 9th, changing the shift of the 9th and then the 10th",
                   {punchMissingFromTheDownload("HW", december10, "07:55:00"),
                    punchMissingFromTheDownload("HW", december10, "17:05:00"), downloadedPunch("HW", december10, "21:55:00"),
                    downloadedPunch("HW", december11, "06:05:00"), punchMissingFromTheDownload("HW", december11, "07:55:00"),
                    punchMissingFromTheDownload("HW", december11, "17:05:00"), arrange("HW", december11, "N1"),
                    month(kNovember, automatic), range(december10, lastOf(kDecember), automatic),
                    range(kDecember, december9, automatic),
                    expectRows("SELECT A.Day9, R.Day9, A.Day10, R.Day10, A.Day11 FROM AttendResult A INNER JOIN ArrangeData R"
                               " ON R.HolderNo = A.HolderNo AND R.YearNo = A.YearNo AND R.MonthNo = A.MonthNo WHERE"
                               " A.HolderNo = 'HW' AND A.MonthNo = 12",
                               {"CSNCNC" + open + "|N1|CSNCNC" + open + "|N1|XX"})},
                   "automatic, HW's 11th a night",
                   {arrange("HW", december11, "N1"), month(kNovember, automatic), month(kDecember, automatic)}});

    // The check-in of the evening before a midnight shift, missing from the download and entered
    // by hand after the months were analysed: the Update brings the midnight shift's day up to date.
    all.push_back({"an evening check-in before a midnight shift entered by hand, then Update",
                   {punchMissingFromTheDownload("HR1", QDate(2024, 12, 7), "23:55:00"), month(kNovember),
                    month(kDecember), checkInByHand("HR1", QDate(2024, 12, 7)), update,
                    expectRows("SELECT Day8 FROM AttendResult WHERE HolderNo = 'HR1' AND MonthNo = 12",
                               {"VVVVVV" + open})}});
    all.push_back({"an evening check-in before a month's first day on a midnight shift entered by hand, then Update",
                   {punchMissingFromTheDownload("HR2", QDate(2024, 11, 30), "23:55:00"), month(kNovember),
                    month(kDecember), checkInByHand("HR2", QDate(2024, 11, 30)), update,
                    expectRows("SELECT Day1 FROM AttendResult WHERE HolderNo = 'HR2' AND MonthNo = 12",
                               {"VVVVVV" + open})}});
    // Work on a day without a shift that ran past midnight, its pass out missing from the download
    // and entered by hand after the months were analysed: the Update brings that day's overtime up
    // to date, also where the pass out lies in the next month.
    all.push_back({"a pass out after midnight of work on a day without a shift entered by hand, then Update",
                   {punchMissingFromTheDownload("HJ", QDate(2024, 12, 15), "01:30:00"), month(kNovember),
                    month(kDecember), passOutByHand("HJ", QDate(2024, 12, 15), "01:30:00"), update,
                    expectRows("SELECT FromTime, ToTime, TotalTime FROM OverTimeData WHERE HolderNo = 'HJ'"
                               " AND OverTimeDate = '2024-12-14'",
                               {"18:00|01:30|450"})}});
    all.push_back({"a pass out on a month's first morning of work on a day without a shift entered by hand, then Update",
                   {punchMissingFromTheDownload("HJ", kDecember, "00:17:00"), month(kNovember), month(kDecember),
                    passOutByHand("HJ", kDecember, "00:17:00"), update,
                    expectRows("SELECT FromTime, ToTime, TotalTime FROM OverTimeData WHERE HolderNo = 'HJ'"
                               " AND OverTimeDate = '2024-11-30'",
                               {"16:00|00:17|497"})}});
    // A midnight shift's day that nobody analysed yet stays so.
    all.push_back({"an evening check-in entered by hand before the next month is analysed, Update, then that month",
                   {punchMissingFromTheDownload("HR2", QDate(2024, 11, 30), "23:55:00"), month(kNovember),
                    checkInByHand("HR2", QDate(2024, 11, 30)), update,
                    expectRows("SELECT COUNT(*) FROM AttendResult WHERE MonthNo = 12", {"0"}), month(kDecember)}});
    return all;
}

// The tables one analysis of November and then December leaves over the given punches, or the
// given steps on the site with these punches.
QStringList fromScratch(SequenceDatabase& database, const std::vector<QVariantList>& punchRows,
                        const std::vector<Step>& steps)
{
    QSqlDatabase* db = database.fresh();
    if (!db)
        return {};
    loadSite(*db);
    insertPunches(*db, punchRows);
    if (steps.empty()) {
        analyseMonth(*db, kNovember);
        analyseMonth(*db, kDecember);
    }
    for (const Step& step : steps)
        step(*db);
    return analysisTables(*db);
}

QStringList rows(QSqlDatabase& db, const char* sql)
{
    QString error;
    const QStringList result = queryRows(db, QString::fromLatin1(sql), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return result;
}

// The nights as one analysis of both months leaves them.
void expectTheSoundNights(QSqlDatabase& db)
{
    const QString open = QStringLiteral("____________________");
    // The night of 30 November without its start punch misses its start, and only that.
    EXPECT_EQ(rows(db, "SELECT Day30 FROM AttendResult WHERE HolderNo = 'HM' AND MonthNo = 11"), QStringList{"NCNCVV" + open});
    EXPECT_EQ(rows(db, "SELECT ArrangeTime, AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'HM'"
                       " AND ArrangeDate = '2024-11-30'"),
              QStringList{"22:00|NC|0"});
    // The night of 10 December never worked: its only punch ended the night before.
    EXPECT_EQ(rows(db, "SELECT Day9, Day10, Day11 FROM AttendResult WHERE HolderNo = 'HM' AND MonthNo = 12"),
              QStringList{"VVVVVV" + open + "|XX|VVVVVV" + open});
    EXPECT_EQ(rows(db, "SELECT ArrangeTime, AttendNo, TotalTime FROM AbsentData WHERE HolderNo = 'HM'"
                       " AND ArrangeDate = '2024-12-10'"),
              QStringList{"0|XX|480"});
    EXPECT_EQ(rows(db, "SELECT LeaveDate, FromTime, ToTime, AttendNo, TotalTime FROM LeaveData WHERE HolderNo = 'HM'"
                       " ORDER BY LeaveDate, FromTime"),
              (QStringList{"2024-11-30|22:00|06:00|SL|480", "2024-12-10|22:00|06:00|SL|480"}));
    // Nights ending in the next month, with their overtime and early ends.
    EXPECT_EQ(rows(db, "SELECT HolderNo, Day30 FROM AttendResult WHERE HolderNo IN ('HN', 'HP', 'HX') AND MonthNo = 11"
                       " ORDER BY HolderNo"),
              (QStringList{"HN|VVVVVV" + open, "HP|EAVVEA" + open, "HX|VVVVVV" + open}));
    EXPECT_EQ(rows(db, "SELECT HolderNo, OverTimeDate, FromTime, ToTime, AttendNo, TotalTime FROM OverTimeData"
                       " WHERE HolderNo <> 'HJ' ORDER BY OverTimeDate"),
              (QStringList{"HN|2024-11-20|06:00|06:50|AJ|50", "HN|2024-11-30|06:00|06:50|AJ|50"}));
    // Work on days without a shift, into the next morning where it ran past midnight, also into
    // the next month; the pass in at noon of 21 December without a pass out is no work. The night
    // of 7 December is the clerk's row of the 8th, which holds its last minutes.
    EXPECT_EQ(rows(db, "SELECT OverTimeDate, FromTime, ToTime, AttendNo, TotalTime FROM OverTimeData"
                       " WHERE HolderNo = 'HJ' ORDER BY OverTimeDate, FromTime"),
              (QStringList{"2024-11-09|16:00|00:17|JJ|497", "2024-11-16|16:00|23:58|JJ|478",
                           "2024-11-30|16:00|00:17|JJ|497", "2024-12-08|00:00|00:17|JJ|17",
                           "2024-12-08|09:00|13:00|JJ|240", "2024-12-14|18:00|01:30|JJ|450"}));
    EXPECT_EQ(rows(db, "SELECT Day1, Day8, Day15, Day22 FROM AttendResult WHERE HolderNo = 'HJ' AND MonthNo = 12"),
              QStringList{"VVVVVV" + open + "|RM|VVVVVV" + open + "|VVVVVV" + open});
    EXPECT_EQ(rows(db, "SELECT HolderNo, ArrangeTime, IODate, AttendNo, TotalTime FROM AbsentData"
                       " WHERE AttendNo = 'EA' ORDER BY ArrangeDate"),
              (QStringList{"HP|06:00|2024-12-01|EA|30", "HN|06:00|2024-12-14|EA|30"}));
    EXPECT_EQ(rows(db, "SELECT HolderNo, Day1, Day10, Day15, Day16, Day31 FROM AttendResult WHERE HolderNo IN ('HN', 'HP', 'HX')"
                       " AND MonthNo = 12 ORDER BY HolderNo"),
              (QStringList{"HN|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HP|VVVVVV" + open + "|NCVVNC" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HX|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|__|VVVVVV" + open}));
    // The rotation's midnight shift opens with the check-in of the evening before: on a month's
    // first day, after a day without a shift (HR1's 15 November), on a day whose night before
    // ends in the next month (HR2's 30 November); the late shift ends with the punch of a day off
    // (HR1's 12 November). The night before a day off or a cell naming no shift type ends with
    // that day's punch (HO's 9 and 19 December), and the split night matches all four punches.
    EXPECT_EQ(rows(db, "SELECT HolderNo, Day1, Day12, Day15, Day30 FROM AttendResult WHERE HolderNo IN ('HR1', 'HR2',"
                       " 'HR3') AND MonthNo = 11 ORDER BY HolderNo"),
              (QStringList{"HR1|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HR2|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HR3|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open}));
    const QString blank(26, u'_'); // a day without a shift that has a punch
    EXPECT_EQ(rows(db, "SELECT Day9, Day10, Day19, Day20 FROM AttendResult WHERE HolderNo = 'HO' AND MonthNo = 12"),
              QStringList{"VVVVVV" + open + "|" + blank + "|VVVVVV" + open + "|" + blank});
    EXPECT_EQ(rows(db, "SELECT Day1, Day31 FROM AttendResult WHERE HolderNo = 'HS' AND MonthNo = 12"),
              QStringList{"VVVVVVVVVV________________|VVVVVVVVVV________________"});
    // Nobody of them misses a punch.
    EXPECT_EQ(rows(db, "SELECT HolderNo, ArrangeDate, ArrangeTime, AttendNo FROM AbsentData WHERE HolderNo IN"
                       " ('HR1', 'HR2', 'HR3', 'HO', 'HS') AND AttendNo <> 'VV'"),
              QStringList{});
}

} // namespace

void expectEverySequenceEndsAsOneAnalysis(SequenceDatabase& database)
{
    const std::vector<QVariantList> site = sitePunches();
    {
        SCOPED_TRACE("one analysis of both months");
        QSqlDatabase* db = database.fresh();
        ASSERT_TRUE(db);
        ASSERT_NO_FATAL_FAILURE(loadSite(*db));
        ASSERT_NO_FATAL_FAILURE(insertPunches(*db, site));
        analyseMonth(*db, kNovember);
        analyseMonth(*db, kDecember);
        expectTheSoundNights(*db);
    }
    // One analysis from scratch for each set of punches the sequences end with.
    std::map<QStringList, QString> scratch;
    for (const Sequence& sequence : sequences()) {
        SCOPED_TRACE(sequence.name);
        QSqlDatabase* db = database.fresh();
        ASSERT_TRUE(db);
        ASSERT_NO_FATAL_FAILURE(loadSite(*db));
        ASSERT_NO_FATAL_FAILURE(insertPunches(*db, site));
        for (const Step& step : sequence.steps)
            ASSERT_NO_FATAL_FAILURE(step(*db));
        const QString tables = analysisTables(*db).join(u'\n');
        const std::vector<QVariantList> punchRows = currentPunches(*db);
        QStringList key;
        for (const QVariantList& row : punchRows) {
            QStringList values;
            for (const QVariant& value : row)
                values << value.toString();
            key << values.join(u'|');
        }
        key.sort();
        key.prepend(QString::fromStdString(sequence.scratchName));
        auto expected = scratch.find(key);
        if (expected == scratch.end())
            expected = scratch.emplace(key, fromScratch(database, punchRows, sequence.scratch).join(u'\n')).first;
        EXPECT_EQ(tables.toStdString(), expected->second.toStdString());
    }
}

} // namespace qztest::nights
