#include "KeptRows.h"

#include "EngineDatabase.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/leave/RecordSummary.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qz::attendance;

namespace qztest::keptrows {

namespace {

const QDate kMonth(2024, 3, 1);

// D8 08:00-17:30 with overtime AJ (ratio 1.5) more than 30 minutes before the start and more than
// 5 after the end, and D2 08:00-12:00 and 13:00-17:30; an absence of either takes sick leave. HA's
// and HZ's rule makes work on a day without a shift overtime JJ (ratio 2).
const char* const kSite =
    "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
    "UPDATE AttendType SET AttendUnit = 1, CountRatio = 2, Visible = 3 WHERE AttendNo = 'JJ';\n"
    "UPDATE AttendType SET AttendUnit = 30, CountRatio = 1.5, Visible = 3 WHERE AttendNo = 'AJ';\n"
    "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
    " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, OtEar, OtEarTime,"
    " OtEarType, OtLast, OtLastTime, OtLastType, AutoLeave, AutoLeaveType) VALUES"
    " ('D8', 'Day', '08:00', '17:30', '07:00', '19:00', '08:15', '08:30', '17:15', '17:00', 1, 1, 570, 1, 30, 'AJ', 1, 5,"
    " 'AJ', 1, 'SL');\n"
    "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
    " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, StartTime2, EndTime2,"
    " EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2,"
    " EndCheck2, TotalTime, AutoLeave, AutoLeaveType) VALUES ('D2', 'Split day', '08:00', '12:00', '07:00', '12:30',"
    " '08:15', '08:30', '11:45', '11:30', 1, 1, '13:00', '17:30', '12:30', '19:00', '13:15', '13:30', '17:15', '17:00',"
    " 1, 1, 510, 1, 'SL');\n"
    "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('HA','Saturdays','D01',1),"
    " ('HB','Early','D01',1), ('HL','Absent','D01',1), ('HZ','Other','D01',1);\n"
    "INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('HA', 1), ('HB', 0), ('HL', 0), ('HZ', 1);\n";

const char* const kHolders[] = {"HA", "HB", "HL", "HZ"};

// The rows of both tables: kind, holder, day, times, type, minutes, reason and whether the analysis
// wrote it (1) or keeps it (0).
const char* const kRecords =
    "SELECT 'L', HolderNo, LeaveDate, FromTime, ToTime, AttendNo, TotalTime, Reason, AutoMark FROM LeaveData"
    " UNION ALL SELECT 'O', HolderNo, OverTimeDate, FromTime, ToTime, AttendNo, TotalTime, Reason, AutoMark"
    " FROM OverTimeData ORDER BY 1, 2, 3, 4";

using Step = std::function<void(QSqlDatabase&)>;

Step sql(const QString& script)
{
    return [script](QSqlDatabase& db) {
        QString error;
        ASSERT_TRUE(qztest::runScript(db, script, &error)) << error.toStdString();
    };
}

void analyse(QSqlDatabase& db, int from, int to)
{
    AnalysisRequest request;
    request.from = QDate(kMonth.year(), kMonth.month(), from);
    request.to = QDate(kMonth.year(), kMonth.month(), to);
    const AnalysisSummary run = AttendanceAnalyzer(db).analyse(request);
    EXPECT_TRUE(run.ok) << from << ".." << to << ": " << run.error.toStdString();
}

const Step kMonthAnalysed = [](QSqlDatabase& db) { analyse(db, 1, kMonth.daysInMonth()); };

struct KeptCase {
    const char* name;
    const char* data; // arrangement, punches and the rows kept
    std::vector<Step> before; // what happened before the runs
    int first, last;          // the case's days
    QStringList expected;     // kRecords after every run
    // The overtime summary of the month (Step): each minute counted once.
    Step summary = {};
};

// The overtime summary of March: holder, type, minutes and records of each cell.
Step expectSummary(const QStringList& expected)
{
    return [expected](QSqlDatabase& db) {
        qz::leave::SummaryRequest request;
        request.kind = qz::leave::RecordKind::OverTime;
        request.from = kMonth;
        request.to = QDate(kMonth.year(), kMonth.month(), kMonth.daysInMonth());
        QString error;
        const std::optional<qz::leave::SummaryResult> summary = qz::leave::summariseRecords(db, request, &error);
        ASSERT_TRUE(summary) << error.toStdString();
        QStringList cells;
        for (const qz::leave::SummaryLine& line : summary->lines)
            for (const auto& [type, cell] : line.cells)
                cells << QStringLiteral("%1|%2|%3|%4")
                             .arg(line.holderNo, summary->types[size_t(type)].code)
                             .arg(cell.minutes)
                             .arg(cell.count);
        EXPECT_EQ(cells.join(u' ').toStdString(), expected.join(u' ').toStdString());
    };
}

std::vector<KeptCase> cases()
{
    return {
        // The Saturday's approved overtime entered by hand before the analysis, and a clerk's row
        // of one hour of a day's work: no stretch they hold part of is written beside them. The
        // same times the day before and another holder's stretch are written.
        {"rows entered by hand beside the stretches of days without a shift",
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HA','2024-03-08','09:00:00',1,1,11), ('HA','2024-03-08','13:00:00',1,1,12),"
         " ('HA','2024-03-09','08:58:00',1,1,11), ('HA','2024-03-09','13:02:00',1,1,12),"
         " ('HA','2024-03-10','09:00:00',1,1,11), ('HA','2024-03-10','18:00:00',1,1,12),"
         " ('HZ','2024-03-09','08:58:00',1,1,11), ('HZ','2024-03-09','13:02:00',1,1,12);\n"
         "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime,"
         " Reason, Confirm) VALUES ('HA','2024-03-09','JJ','09:00','13:00',1,2,480,'Approved',0),"
         " ('HA','2024-03-10','JJ','17:00','18:00',1,2,120,'Approved',0);\n",
         {},
         8,
         10,
         {"O|HA|2024-03-08|09:00|13:00|JJ|480|Auto_overtime_without_shift|1", "O|HA|2024-03-09|09:00|13:00|JJ|480|Approved|0",
          "O|HA|2024-03-10|17:00|18:00|JJ|120|Approved|0", "O|HZ|2024-03-09|08:58|13:02|JJ|488|Auto_overtime_without_shift|1"},
         expectSummary({"HA|JJ|1080|3", "HZ|JJ|488|1"})},
        // The analysis wrote 09:00-13:00; the clerk changed its reason; the 09:00 punch was 08:30.
        {"an automatic overtime edited, then its punch corrected",
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HA','2024-03-09','09:00:00',1,1,11), ('HA','2024-03-09','13:00:00',1,1,12);\n",
         {kMonthAnalysed, sql("UPDATE OverTimeData SET Reason = 'Stock count', AutoMark = 0;\n"
                              "UPDATE IOData SET IOTime = '08:30:00' WHERE IOTime = '09:00:00';\n")},
         9,
         9,
         {"O|HA|2024-03-09|09:00|13:00|JJ|480|Stock_count|0"}},
        // Punches 07:10 and 18:47 on D8: the clerk corrected the start of 07:10-08:00 to 07:20 in
        // the day view's quick window; the overtime after work stays the analysis'.
        {"the quick window's corrected start of the overtime before work",
         "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('HB', 2024, 3, 'D8');\n"
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HB','2024-03-05','07:10:00',1,1,11), ('HB','2024-03-05','18:47:00',1,1,12);\n",
         {kMonthAnalysed, sql("UPDATE OverTimeData SET FromTime = '07:20', TotalTime = 60, AutoMark = 0"
                              " WHERE FromTime = '07:10';\n")},
         5,
         5,
         {"O|HB|2024-03-05|07:20|08:00|AJ|60|Auto_overtime_before_work|0",
          "O|HB|2024-03-05|17:30|18:47|AJ|115|Auto_overtime_after_work|1"}},
        {"a row entered by hand for the overtime after work",
         "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('HB', 2024, 3, 'D8');\n"
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HB','2024-03-05','07:55:00',1,1,11), ('HB','2024-03-05','18:47:00',1,1,12);\n"
         "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime,"
         " Reason, Confirm) VALUES ('HB','2024-03-05','AJ','17:45','18:45',30,1.5,90,'Approved',0);\n",
         {},
         5,
         5,
         {"O|HB|2024-03-05|17:45|18:45|AJ|90|Approved|0"}},
        // A night's work without a shift from 22:00 to 02:00, whose last hour and a half a clerk
        // dated by the next day, and a clerk's row of a night without a shift up to 07:30, dated by
        // the night's day, over the overtime before the next day's shift.
        {"rows dated the day after or before the minutes they share",
         "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day20) VALUES ('HB', 2024, 3, 'D8');\n"
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HA','2024-03-19','22:00:00',1,1,11), ('HA','2024-03-20','02:00:00',1,1,12),"
         " ('HB','2024-03-20','07:10:00',1,1,11), ('HB','2024-03-20','17:35:00',1,1,12);\n"
         "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime,"
         " Reason, Confirm) VALUES ('HA','2024-03-20','JJ','00:30','02:00',1,2,180,'Approved',0),"
         " ('HB','2024-03-19','JJ','23:00','07:30',1,2,1020,'Approved',0);\n",
         {},
         19,
         20,
         {"O|HA|2024-03-20|00:30|02:00|JJ|180|Approved|0", "O|HB|2024-03-19|23:00|07:30|JJ|1020|Approved|0"}},
        // An absent day on D8, the afternoon's sick leave entered by hand and not confirmed yet.
        {"a leave entered by hand over part of an absent day",
         "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day7) VALUES ('HL', 2024, 3, 'D8');\n"
         "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, TotalTime, Reason, Confirm)"
         " VALUES ('HL','2024-03-07','SL','13:00','17:30',30,270,'Doctor',0);\n",
         {},
         7,
         7,
         {"L|HL|2024-03-07|13:00|17:30|SL|270|Doctor|0"}},
        // The morning worked on D2, the afternoon's first punch missing: the confirmed sick leave
        // from 14:00 covers part of the absent section.
        {"a confirmed leave over part of an absent section",
         "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day7) VALUES ('HL', 2024, 3, 'D2');\n"
         "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
         " ('HL','2024-03-07','07:55:00',1,1,11), ('HL','2024-03-07','12:05:00',1,1,12);\n"
         "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, TotalTime, Reason, Confirm)"
         " VALUES ('HL','2024-03-07','SL','14:00','17:30',30,210,'Doctor',1);\n",
         {},
         7,
         7,
         {"L|HL|2024-03-07|14:00|17:30|SL|210|Doctor|0"}},
    };
}

struct Run {
    std::string name;
    std::vector<Step> steps;
};

// Every way of analysing the case's days: the month, the month twice, each day alone (the last
// first), the month split before each of the case's days and the day after them, and the month
// with each of the case's days queued afterwards for every holder.
std::vector<Run> runs(const KeptCase& c)
{
    const int last = kMonth.daysInMonth();
    std::vector<Run> all{{"the month", {kMonthAnalysed}}, {"the month twice", {kMonthAnalysed, kMonthAnalysed}}};
    Run dayByDay{"each day alone, the last first", {}};
    for (int d = c.last; d >= c.first; --d)
        dayByDay.steps.push_back([d](QSqlDatabase& db) { analyse(db, d, d); });
    all.push_back(dayByDay);
    for (int d = c.first + 1; d <= c.last + 1; ++d)
        all.push_back({"split before day " + std::to_string(d),
                       {[d](QSqlDatabase& db) { analyse(db, 1, d - 1); },
                        [d, last](QSqlDatabase& db) { analyse(db, d, last); }}});
    all.push_back({"the month, then its days queued",
                   {kMonthAnalysed, [&c](QSqlDatabase& db) {
                        QSqlQuery queue(db);
                        queue.prepare("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES (?, ?, ?, ?)");
                        for (int d = c.first; d <= c.last; ++d)
                            for (const char* holder : kHolders) {
                                queue.addBindValue(QString::fromLatin1(holder));
                                queue.addBindValue(kMonth.year());
                                queue.addBindValue(kMonth.month());
                                queue.addBindValue(d);
                                ASSERT_TRUE(queue.exec()) << queue.lastError().text().toStdString();
                            }
                        const QueueSummary run = AttendanceAnalyzer(db).runQueue();
                        EXPECT_TRUE(run.ok) << run.error.toStdString();
                    }}});
    return all;
}

} // namespace

void expectKeptRowsStandInEveryRun(nights::SequenceDatabase& database)
{
    for (const KeptCase& c : cases())
        for (const Run& run : runs(c)) {
            SCOPED_TRACE(std::string(c.name) + ", " + run.name);
            QSqlDatabase* db = database.fresh();
            ASSERT_TRUE(db);
            ASSERT_NO_FATAL_FAILURE(sql(QString::fromLatin1(kSite) + QString::fromLatin1(c.data))(*db));
            for (const Step& step : c.before)
                ASSERT_NO_FATAL_FAILURE(step(*db));
            for (const Step& step : run.steps)
                ASSERT_NO_FATAL_FAILURE(step(*db));
            QString error;
            EXPECT_EQ(queryRows(*db, QString::fromLatin1(kRecords), &error).join(u'\n').toStdString(),
                      c.expected.join(u'\n').toStdString())
                << error.toStdString();
            if (c.summary)
                c.summary(*db);
        }
}

} // namespace qztest::keptrows
