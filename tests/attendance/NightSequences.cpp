#include "NightSequences.h"

#include "EngineDatabase.h"

#include "ManualPunch.h"
#include "PunchCopy.h"
#include "engine/AttendanceAnalyzer.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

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
    " 'AJ');\n";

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
                  " ('HN','Night','D01',1), ('HM','Misses','D01',1), ('HP','Forgets','D01',1), ('HX','Mixed','D01',1);\n"
                  "INSERT INTO CardData (CardNo, HolderNo) VALUES (1004, 'HP');\n"
                + arrangements()));
}

void insertPunches(QSqlDatabase& db, const std::vector<QVariantList>& rows)
{
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard)"
                               " VALUES (?, ?, ?, 1, 1, ?, ?)"))
        << insert.lastError().text().toStdString();
    for (const QVariantList& row : rows) {
        for (const QVariant& value : row)
            insert.addBindValue(value);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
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

AnalysisSummary analyse(QSqlDatabase& db, const QDate& from, const QDate& to, const Clock& clock = systemClock())
{
    AnalysisRequest request;
    request.from = from;
    request.to = to;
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

struct Sequence {
    std::string name;
    std::vector<Step> steps;
};

Step month(const QDate& m)
{
    return [m](QSqlDatabase& db) { analyseMonth(db, m); };
}

Step range(const QDate& from, const QDate& to)
{
    return [from, to](QSqlDatabase& db) { analyse(db, from, to); };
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
              ManualPunch p = morningPunch("HP", kEleventh.addDays(1), "06:05:00");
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
    return all;
}

// The tables one analysis of November and then December leaves over the given punches.
QStringList fromScratch(SequenceDatabase& database, const std::vector<QVariantList>& punchRows)
{
    QSqlDatabase* db = database.fresh();
    if (!db)
        return {};
    loadSite(*db);
    insertPunches(*db, punchRows);
    analyseMonth(*db, kNovember);
    analyseMonth(*db, kDecember);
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
                       " ORDER BY OverTimeDate"),
              (QStringList{"HN|2024-11-20|06:00|06:50|AJ|50", "HN|2024-11-30|06:00|06:50|AJ|50"}));
    EXPECT_EQ(rows(db, "SELECT HolderNo, ArrangeTime, IODate, AttendNo, TotalTime FROM AbsentData"
                       " WHERE AttendNo = 'EA' ORDER BY ArrangeDate"),
              (QStringList{"HP|06:00|2024-12-01|EA|30", "HN|06:00|2024-12-14|EA|30"}));
    EXPECT_EQ(rows(db, "SELECT HolderNo, Day1, Day10, Day15, Day16, Day31 FROM AttendResult WHERE HolderNo IN ('HN', 'HP', 'HX')"
                       " AND MonthNo = 12 ORDER BY HolderNo"),
              (QStringList{"HN|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HP|VVVVVV" + open + "|NCVVNC" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open,
                           "HX|VVVVVV" + open + "|VVVVVV" + open + "|VVVVVV" + open + "|__|VVVVVV" + open}));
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
        auto expected = scratch.find(key);
        if (expected == scratch.end())
            expected = scratch.emplace(key, fromScratch(database, punchRows).join(u'\n')).first;
        EXPECT_EQ(tables.toStdString(), expected->second.toStdString());
    }
}

} // namespace qztest::nights
