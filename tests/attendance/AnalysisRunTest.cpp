// Whole runs: repeated analyses, re-analysis of queued days against a full analysis of the
// month, rollback after a failure, the queue scope and the department rights.
#include "EngineDatabase.h"
#include "StatementLog.h"

#include "engine/AttendanceAnalyzer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qz::attendance;

namespace {

QString goldenDir()
{
    return QStringLiteral(QZ_TEST_SOURCE_DIR) + QStringLiteral("/tests/attendance/golden/");
}

// The assignments of an UPDATE of ArrangeData that arranges one shift on every day of a month.
QString everyDayArranged(const QString& shift)
{
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("Day%1 = '%2'").arg(d).arg(shift);
    return days.join(QStringLiteral(", "));
}

struct RangeCase {
    std::string name;
    QDate from, to;
};

// The golden cases whose first run is a full analysis, with its range.
std::vector<RangeCase> analysedCases()
{
    std::vector<RangeCase> cases;
    static const QRegularExpression re(QStringLiteral("^analyse from=(\\S+) to=(\\S+)"));
    for (const QString& name : QDir(goldenDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString run = qztest::readTextFile(goldenDir() + name + QStringLiteral("/run.txt"));
        const auto m = re.match(run);
        if (m.hasMatch())
            cases.push_back({name.toStdString(), QDate::fromString(m.captured(1), Qt::ISODate),
                             QDate::fromString(m.captured(2), Qt::ISODate)});
    }
    return cases;
}

class AnalysedCase : public ::testing::TestWithParam<RangeCase> {
protected:
    void load(qztest::EngineDatabase& database)
    {
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(),
                                      qztest::readTextFile(goldenDir() + QString::fromStdString(GetParam().name) + "/input.sql"),
                                      &error))
            << error.toStdString();
    }

    // Analyses the case's range, runs secondRun after it and expects the tables unchanged.
    template <typename Run>
    void expectSecondRunKeepsTheTables(Run secondRun)
    {
        qztest::EngineDatabase database;
        load(database);
        AttendanceAnalyzer analyzer(database.db());
        AnalysisRequest request;
        request.from = GetParam().from;
        request.to = GetParam().to;
        ASSERT_TRUE(analyzer.analyse(request).ok);
        const QStringList once = qztest::analysisTables(database.db());
        const AnalysisSummary second = secondRun(analyzer, request);
        ASSERT_TRUE(second.ok) << second.error.toStdString();
        EXPECT_EQ(qztest::analysisTables(database.db()).join(u'\n').toStdString(), once.join(u'\n').toStdString());
    }
};

TEST_P(AnalysedCase, AnalysingTwiceLeavesTheSameTablesAsOnce)
{
    expectSecondRunKeepsTheTables([](AttendanceAnalyzer& analyzer, const AnalysisRequest& request) {
        return analyzer.analyse(request);
    });
}

INSTANTIATE_TEST_SUITE_P(Golden, AnalysedCase, ::testing::ValuesIn(analysedCases()),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Every golden case over the whole month of its runs: each day queued in turn for every holder
// and the queue run must leave every table as a full analysis of the month leaves it, first
// from the case's inputs, then again over those results.
class GoldenMonth : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenMonth, ReanalysingEachQueuedDayGivesTheTablesOfAFullAnalysisOfTheMonth)
{
    const QString dir = goldenDir() + QString::fromStdString(GetParam()) + u'/';
    auto load = [&](qztest::EngineDatabase& database) {
        QString error;
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(qztest::runScript(database.db(), qztest::readTextFile(dir + "input.sql"), &error)) << error.toStdString();
    };
    qztest::EngineDatabase full, queued;
    ASSERT_NO_FATAL_FAILURE(load(full));
    ASSERT_NO_FATAL_FAILURE(load(queued));
    static const QRegularExpression from(QStringLiteral("from=(\\S+)"));
    const auto m = from.match(qztest::readTextFile(dir + "run.txt"));
    const QStringList arranged = qztest::queryRows(full.db(), "SELECT YearNo, MonthNo FROM ArrangeData ORDER BY YearNo DESC, MonthNo DESC");
    const QDate first = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate)
                                     : QDate(arranged.value(0).section(u'|', 0, 0).toInt(), arranged.value(0).section(u'|', 1, 1).toInt(), 1);
    ASSERT_TRUE(first.isValid());
    AnalysisRequest month;
    month.from = QDate(first.year(), first.month(), 1);
    month.to = QDate(first.year(), first.month(), first.daysInMonth());
    ASSERT_TRUE(AttendanceAnalyzer(full.db()).analyse(month).ok);
    const QString expected = qztest::analysisTables(full.db()).join(u'\n');

    const QStringList holders = qztest::queryRows(queued.db(), "SELECT HolderNo FROM HolderData ORDER BY HolderNo");
    auto queueAndRun = [&](const QDate& day) {
        for (const QString& holder : holders)
            ASSERT_TRUE(qztest::runScript(queued.db(), QStringLiteral("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo)"
                                                                      " VALUES ('%1', %2, %3, %4);\n")
                                                           .arg(QString(holder).replace(u'_', u' ').trimmed())
                                                           .arg(day.year()).arg(day.month()).arg(day.day())));
        const QueueSummary run = AttendanceAnalyzer(queued.db()).runQueue();
        ASSERT_TRUE(run.ok) << run.error.toStdString();
    };
    for (QDate day = month.from; day <= month.to; day = day.addDays(1))
        ASSERT_NO_FATAL_FAILURE(queueAndRun(day));
    EXPECT_EQ(qztest::analysisTables(queued.db()).join(u'\n').toStdString(), expected.toStdString()) << "from the inputs";
    for (QDate day = month.from; day <= month.to; day = day.addDays(1)) {
        ASSERT_NO_FATAL_FAILURE(queueAndRun(day));
        ASSERT_EQ(qztest::analysisTables(queued.db()).join(u'\n').toStdString(), expected.toStdString())
            << "over the month's results, " << day.toString(Qt::ISODate).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenMonth,
                         ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const QString& name : QDir(goldenDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                                 names.push_back(name.toStdString());
                             return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class AnalysisRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(), qztest::readTextFile(goldenDir() + "day_statuses/input.sql"), &error))
            << error.toStdString();
    }
    qztest::EngineDatabase database;
};

// The automatic leave of an absent day, once a punch makes the day worked, and an automatic
// overtime whose punch is gone: an analysis of the day, full or queued, removes them; confirmed
// rows, rows entered by hand and automatic rows of other days stay.
TEST(AutomaticRecords, AnAnalysisReplacesTheUnconfirmedAutomaticRowsOfItsDays)
{
    struct Case {
        const char* name;
        std::function<bool(QSqlDatabase&)> run;
    };
    const QDate day(2024, 3, 5);
    const Case cases[] = {
        {"full analysis",
         [&](QSqlDatabase& db) {
             AnalysisRequest request;
             request.from = request.to = day;
             return AttendanceAnalyzer(db).analyse(request).ok;
         }},
        {"queued day",
         [&](QSqlDatabase& db) {
             return qztest::runScript(db, "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES"
                                          " ('H1', 2024, 3, 5), ('H2', 2024, 3, 5);\n")
                 && AttendanceAnalyzer(db).runQueue().processed == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QSqlDatabase& db = database.db();
        ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(goldenDir() + "auto_leave/input.sql")));
        AnalysisRequest request;
        request.from = request.to = day;
        ASSERT_TRUE(AttendanceAnalyzer(db).analyse(request).ok);
        ASSERT_EQ(qztest::queryRows(db, "SELECT HolderNo, AttendNo, Confirm FROM LeaveData ORDER BY HolderNo"),
                  (QStringList{"H1|SL|0", "H2|SL|0"}));
        ASSERT_TRUE(qztest::runScript(
            db, "UPDATE LeaveData SET Confirm = 1 WHERE HolderNo = 'H2';\n"
                "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) VALUES"
                " ('H1', '2024-03-05', 'PL', '12:00', '13:00', 60);\n"
                "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, AutoMark) VALUES"
                " ('H1', '2024-03-06', 'SL', '08:00', '17:30', 510, 1);\n"
                "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm, AutoMark) VALUES"
                " ('H1', '2024-03-05', 'AJ', '07:00', '08:00', 60, 0, 1), ('H1', '2024-03-05', 'AJ', '18:00', '19:00', 60, 0, 0),"
                " ('H2', '2024-03-05', 'AJ', '07:00', '08:00', 60, 1, 1);\n"
                "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
                " ('H1', '2024-03-05', '07:55:00', 1, 1, 11), ('H1', '2024-03-05', '12:01:00', 1, 1, 12),"
                " ('H1', '2024-03-05', '12:58:00', 1, 1, 11), ('H1', '2024-03-05', '17:31:00', 1, 1, 12);\n"));
        ASSERT_TRUE(c.run(db));
        EXPECT_EQ(qztest::queryRows(db, "SELECT Day5 FROM AttendResult WHERE HolderNo = 'H1'"),
                  QStringList{"VVVVVVVVVV________________"});
        EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, LeaveDate, AttendNo, Confirm FROM LeaveData ORDER BY HolderNo, LeaveDate, AttendNo"),
                  (QStringList{"H1|2024-03-05|PL|0", "H1|2024-03-06|SL|0", "H2|2024-03-05|SL|1"}));
        EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, FromTime, Confirm FROM OverTimeData ORDER BY HolderNo, FromTime"),
                  (QStringList{"H1|18:00|0", "H2|07:00|1"}));
    }
}

// The night of 30 November ends with the punches of 1 December: November's analysis reads them,
// and December's analyses the night again with them. Its absence rows follow its string, and
// re-analysing December's queued days must leave the tables a full analysis of December leaves.
TEST(CarriedNight, TheAbsenceRowsOfTheNightFollowTheStringTheNextMonthGivesIt)
{
    struct Case {
        const char* name;
        const char* punches;  // IOData rows
        const char* night;    // 30 November's string after December
        const char* absent;   // 30 November's absence rows after December
    };
    const Case cases[] = {
        {"valid end", "('H1','2025-11-30','21:55:00',1,1,11), ('H1','2025-12-01','06:05:00',1,1,12)", "VVVVVV____________________",
         "2025-11-30||2025-11-30||VV|0"},
        {"early end", "('H1','2025-11-30','21:55:00',1,1,11), ('H1','2025-12-01','05:30:00',1,1,12)", "EAVVEA____________________",
         "2025-11-30|06:00|2025-12-01|05:30:00|EA|30"},
        {"no start punch", "('H1','2025-12-01','06:05:00',1,1,12)", "NCNCVV____________________", "2025-11-30|22:00|NULL||NC|0"},
    };
    const QString input = QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1);\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
        " ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480);\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30) VALUES ('H1',2025,11,'N1');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2025,12,'N1');\n");
    const auto analyse = [](QSqlDatabase& db, int month) {
        AnalysisRequest request;
        request.from = QDate(2025, month, 1);
        request.to = QDate(2025, month, request.from.daysInMonth());
        const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
        EXPECT_TRUE(summary.ok) << summary.error.toStdString();
    };
    const QString nightRows = QStringLiteral("SELECT ArrangeDate, ArrangeTime, IODate, IOTime, AttendNo, TotalTime"
                                             " FROM AbsentData WHERE ArrangeDate = '2025-11-30' ORDER BY AttendNo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::EngineDatabase full, queued;
        for (qztest::EngineDatabase* database : {&full, &queued}) {
            ASSERT_TRUE(database->open());
            QString error;
            ASSERT_TRUE(qztest::runScript(database->db(),
                                          input + "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
                                              + c.punches + ";\n",
                                          &error))
                << error.toStdString();
            analyse(database->db(), 11);
        }
        analyse(full.db(), 12);
        EXPECT_EQ(qztest::queryRows(full.db(), "SELECT Day30 FROM AttendResult WHERE MonthNo = 11").join(u'\n').toStdString(),
                  c.night);
        EXPECT_EQ(qztest::queryRows(full.db(), nightRows).join(u'\n').toStdString(), c.absent);

        QString queue;
        for (int d = 1; d <= 31; ++d)
            queue += QStringLiteral("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2025, 12, %1);\n").arg(d);
        ASSERT_TRUE(qztest::runScript(queued.db(), queue));
        const QueueSummary run = AttendanceAnalyzer(queued.db()).runQueue();
        ASSERT_TRUE(run.ok) << run.error.toStdString();
        EXPECT_EQ(qztest::analysisTables(queued.db()).join(u'\n').toStdString(),
                  qztest::analysisTables(full.db()).join(u'\n').toStdString());
    }
}

// Automatic change of shift over 15 to 17 December. H1, arranged the day shift on all three
// days, worked the nights of the 15th and the 16th and the day of the 17th; H2, arranged the day
// shift on the 15th and the night shift on the 16th, worked the night of the 15th only, and the
// day of the 17th. Each changed day keeps what the run that changed it computed, and the days
// after it are computed with its new shift: H1's 16th becomes a night once the 15th's morning
// punch has ended the 15th's night, and H2's night of the 16th, never worked, is an absent day.
// Every split of the days into runs ends as one run over them.
TEST(AutomaticChangeOfShift, TheDaysAfterAChangedDayEndAsARunOfThemAloneLeavesThem)
{
    const QString site = QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, AutoLeave,"
        " AutoLeaveType) VALUES"
        " ('DAY', 'Day', '08:00', '17:00', '07:00', '18:00', '08:05', '09:00', '16:55', '16:00', 1, 1, 540, 1, 'SL'),"
        " ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480, 1, 'SL');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day15, Day16, Day17) VALUES ('H1', 2024, 12, 'DAY', 'DAY', 'DAY'),"
        " ('H2', 2024, 12, 'DAY', 'N1', 'DAY');\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
        " ('H1','2024-12-15','21:55:00',1,1,11), ('H1','2024-12-16','06:05:00',1,1,12),"
        " ('H1','2024-12-16','21:55:00',1,1,11), ('H1','2024-12-17','06:05:00',1,1,12),"
        " ('H1','2024-12-17','07:55:00',1,1,11), ('H1','2024-12-17','17:05:00',1,1,12),"
        " ('H2','2024-12-15','21:55:00',1,1,11), ('H2','2024-12-16','06:05:00',1,1,12),"
        " ('H2','2024-12-17','07:55:00',1,1,11), ('H2','2024-12-17','17:05:00',1,1,12);\n");
    using Ranges = std::vector<std::pair<int, int>>;
    const auto analyse = [&](qztest::EngineDatabase& database, const Ranges& ranges) {
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(), site, &error)) << error.toStdString();
        for (const auto& [from, to] : ranges) {
            AnalysisRequest request;
            request.from = QDate(2024, 12, from);
            request.to = QDate(2024, 12, to);
            request.shiftChange = ShiftChangeMode::Automatic;
            const AnalysisSummary summary = AttendanceAnalyzer(database.db()).analyse(request);
            ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        }
    };

    qztest::EngineDatabase database;
    ASSERT_NO_FATAL_FAILURE(analyse(database, {{15, 17}}));
    const QString open = QStringLiteral("____________________");
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, Day15, Day16, Day17 FROM AttendResult ORDER BY HolderNo"),
              (QStringList{"H1|CSNCNC" + open + "|CSNCNC" + open + "|VVVVVV" + open,
                           "H2|CSNCNC" + open + "|XX|VVVVVV" + open}));
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, Day15, Day16, Day17 FROM ArrangeData ORDER BY HolderNo"),
              (QStringList{"H1|N1|N1|DAY", "H2|N1|N1|DAY"}));
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, ArrangeDate, ArrangeTime, AttendNo, TotalTime FROM AbsentData"
                                               " WHERE AttendNo <> 'VV' ORDER BY HolderNo, ArrangeDate, ArrangeTime"),
              (QStringList{"H1|2024-12-15|08:00|NC|0", "H1|2024-12-15|17:00|NC|0", "H1|2024-12-16|08:00|NC|0",
                           "H1|2024-12-16|17:00|NC|0", "H2|2024-12-15|08:00|NC|0", "H2|2024-12-15|17:00|NC|0",
                           "H2|2024-12-16|0|XX|480"}));
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, LeaveDate, FromTime, ToTime, TotalTime FROM LeaveData"
                                               " ORDER BY HolderNo, LeaveDate"),
              (QStringList{"H1|2024-12-15|08:00|17:00|540", "H1|2024-12-16|08:00|17:00|540",
                           "H2|2024-12-15|08:00|17:00|540", "H2|2024-12-16|22:00|06:00|480"}));

    const std::pair<const char*, Ranges> splits[] = {
        {"split after the first change", {{15, 15}, {16, 17}}},
        {"split after the second change", {{15, 16}, {17, 17}}},
        {"every day alone", {{15, 15}, {16, 16}, {17, 17}}},
    };
    const QString once = qztest::analysisTables(database.db()).join(u'\n');
    for (const auto& [name, ranges] : splits) {
        SCOPED_TRACE(name);
        qztest::EngineDatabase split;
        ASSERT_NO_FATAL_FAILURE(analyse(split, ranges));
        EXPECT_EQ(qztest::analysisTables(split.db()).join(u'\n').toStdString(), once.toStdString());
    }
}

// A lone tap on a day without a shift (a visitor's pass, a day off) is no work: with the automatic
// change of shift on, it arranges no shift, writes no record and leaves the day as it was, in the
// month's run and each day again alone. H1 taps at 16:00, H2 at 07:55 (the starts of E16 and 01);
// H3's stretch of work from 07:55 to 17:05 on such a day is changed to 01, as before.
TEST(AutomaticChangeOfShift, ALoneTapOnADayWithoutAShiftArrangesNothing)
{
    const QString site = QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1),"
        " ('H2','B','D01',1), ('H3','C','D01',1);\n"
        "INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 1), ('H2', 1), ('H3', 1);\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
        " ('01', 'Day', '08:00', '17:00', '07:00', '18:00', '08:05', '09:00', '16:55', '16:00', 1, 1, 540),"
        " ('E16', 'Evening', '16:00', '00:00', '15:00', '01:00', '16:05', '17:00', '23:55', '23:00', 1, 1, 480);\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('H1', 2024, 12), ('H2', 2024, 12), ('H3', 2024, 12);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
        " ('H1','2024-12-10','16:00:00',1,1,11), ('H2','2024-12-10','07:55:00',1,1,11),"
        " ('H3','2024-12-10','07:55:00',1,1,11), ('H3','2024-12-10','17:05:00',1,1,12);\n");
    for (const auto& [from, to] : {std::pair{1, 31}, std::pair{10, 10}}) {
        SCOPED_TRACE(from == to ? "the day alone" : "the month");
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(), site, &error)) << error.toStdString();
        AnalysisRequest request;
        request.from = QDate(2024, 12, from);
        request.to = QDate(2024, 12, to);
        request.shiftChange = ShiftChangeMode::Automatic;
        const AnalysisSummary summary = AttendanceAnalyzer(database.db()).analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        const auto rows = [&](const char* sql) { return qztest::queryRows(database.db(), sql).join(u' ').toStdString(); };
        EXPECT_EQ(rows("SELECT HolderNo, Day10 FROM ArrangeData ORDER BY HolderNo"), "H1| H2| H3|01");
        EXPECT_EQ(rows("SELECT HolderNo, TRIM(Day10) FROM AttendResult ORDER BY HolderNo"), "H1| H2| H3|CS");
        EXPECT_EQ(rows("SELECT HolderNo, AttendNo FROM AbsentData WHERE HolderNo <> 'H3'"), "");
        EXPECT_EQ(rows("SELECT HolderNo FROM OverTimeData WHERE HolderNo <> 'H3'"), "");
    }
}

// The day before a range is analysed again only for the holders whose night runs into the range:
// when nobody works such a night nothing of that day is read or written, and when one holder
// does, only his day is. H1 works days; H2 works the night of the day before or a day. The
// leave and overtime rows the analysis keeps are read by date, of the range and the day on either
// side of it, for every holder: a night's row may hold minutes of the range.
TEST(NightBefore, IsReadAndWrittenOnlyForTheHoldersWhoseNightRunsIntoTheRange)
{
    struct Case {
        const char* name;
        QDate from;
        const char* shiftOfH2; // H2's shift of the day before from
        bool read;             // statements read or write the day before
    };
    const Case cases[] = {
        {"nobody works the night before the 2nd", QDate(2024, 3, 2), "DAY", false},
        {"H2 works the night before the 2nd", QDate(2024, 3, 2), "N1", true},
        {"nobody works the previous month's last night", QDate(2024, 3, 1), "DAY", false},
        {"H2 works the previous month's last night", QDate(2024, 3, 1), "N1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QSqlDatabase& db = database.db();
        const QDate night = c.from.addDays(-1);
        QString arrangements;
        for (const QDate& month : {QDate(2024, 2, 1), QDate(2024, 3, 1)})
            for (const char* holder : {"H1", "H2"}) {
                QStringList days;
                for (int d = 1; d <= month.daysInMonth(); ++d)
                    days << QStringLiteral("Day%1 = '%2'")
                                .arg(d)
                                .arg(QString::fromLatin1(QDate(month.year(), month.month(), d) == night && holder == QLatin1String("H2")
                                                             ? c.shiftOfH2
                                                             : "DAY"));
                arrangements += QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('%1', %2, %3);\n"
                                               "UPDATE ArrangeData SET %4 WHERE HolderNo = '%1' AND MonthNo = %3;\n")
                                    .arg(QString::fromLatin1(holder))
                                    .arg(month.year())
                                    .arg(month.month())
                                    .arg(days.join(u", "));
            }
        const QString n = night.toString(Qt::ISODate), d = c.from.toString(Qt::ISODate);
        QString error;
        ASSERT_TRUE(qztest::runScript(
            db,
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
            "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
            "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);\n"
            "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
            " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
            " ('DAY', 'Day', '08:00', '17:00', '07:00', '18:00', '08:05', '09:00', '16:55', '16:00', 1, 1, 540),"
            " ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480);\n"
                + arrangements
                + "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES"
                  " ('H1','" + n + "','07:55:00',1,1,11), ('H1','" + n + "','17:05:00',1,1,12),"
                  " ('H2','" + n + "','21:55:00',1,1,11),"
                  " ('H1','" + d + "','07:55:00',1,1,11), ('H1','" + d + "','17:05:00',1,1,12);\n",
            &error))
            << error.toStdString();
        // The day before was analysed before the range.
        AnalysisRequest request;
        request.from = QDate(night.year(), night.month(), 1);
        request.to = night;
        ASSERT_TRUE(AttendanceAnalyzer(db).analyse(request).ok);
        // H2's morning punch is entered after that analysis.
        ASSERT_TRUE(qztest::runScript(db, "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus)"
                                          " VALUES ('H2','" + d + "','06:05:00',1,1,12);\n"));
        const QStringList before = qztest::queryRows(db, "SELECT HolderNo, Day" + QString::number(night.day())
                                                            + " FROM AttendResult WHERE MonthNo = "
                                                            + QString::number(night.month()) + " ORDER BY HolderNo");

        request.from = c.from;
        request.to = QDate(2024, 3, 31);
        const qztest::StatementLog log(db);
        const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        QStringList ofTheNight = log.binding(night);
        const qsizetype keptRows = ofTheNight.removeIf([](const QString& statement) {
            return statement.contains(QLatin1String("FROM LeaveData L WHERE L.LeaveDate >= '"))
                || statement.contains(QLatin1String("FROM OverTimeData O WHERE O.OverTimeDate >= '"));
        });
        EXPECT_EQ(keptRows, 2);
        EXPECT_EQ(!ofTheNight.isEmpty(), c.read);
        for (const QString& statement : ofTheNight)
            EXPECT_EQ(log.keysNamedBy(statement), QSet<QString>{QStringLiteral("H2")}) << statement.toStdString();
        // H2's night ends with the range's first morning; H1's day stays as it was.
        const QStringList after = qztest::queryRows(db, "SELECT HolderNo, Day" + QString::number(night.day())
                                                           + " FROM AttendResult WHERE MonthNo = "
                                                           + QString::number(night.month()) + " ORDER BY HolderNo");
        EXPECT_EQ(after.value(0).toStdString(), before.value(0).toStdString());
        EXPECT_EQ(after.value(1).toStdString(),
                  (c.read ? QStringLiteral("H2|VVVVVV") + QString(20, u'_') : before.value(1)).toStdString());
    }
}

// Sites of more holders than a multi-row insert binds values (999): half of them on a shift
// from 00:00 whose arrival window opens on the evening before, half on a day shift; on the
// second site two in three holders' punches carry the key with a blank after it. A run over the
// month reads the evening before for the first half, and a run of one day analyses the night
// before it again for that half alone: no statement binds a value per holder (the SQLite
// driver's cost of preparing a statement grows with the square of its values, and SQLite takes
// at most 500 SELECTs in a compound one).
TEST(HolderLists, NoStatementOfARunBindsAValuePerHolder)
{
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "two in three holders' punches with padded keys" : "punches with the keys as stored");
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QSqlDatabase& db = database.db();
        QString error;
        ASSERT_TRUE(qztest::runScript(db, qztest::eveningBeforeSite(2400, padded), &error)) << error.toStdString();
        struct Run {
            const char* name;
            QDate from, to;
        };
        const Run runs[] = {{"the month", QDate(2024, 3, 1), QDate(2024, 3, 31)},
                            {"the 15th alone", QDate(2024, 3, 15), QDate(2024, 3, 15)}};
        for (const Run& run : runs) {
            SCOPED_TRACE(run.name);
            AnalysisRequest request;
            request.from = run.from;
            request.to = run.to;
            const qztest::StatementLog log(db);
            const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
            ASSERT_TRUE(summary.ok) << summary.error.toStdString();
            EXPECT_EQ(summary.holders, 2400);
            EXPECT_LE(log.mostValues(), 999) << log.statementOfMostValues().toStdString();
        }
        // Every holder worked the 14th and the 15th on time, whichever spelling his punches carry.
        const QString onTime = QStringLiteral("VVVVVV") + QString(20, u'_');
        EXPECT_EQ(qztest::queryRows(db, "SELECT Day14, Day15, COUNT(*) FROM AttendResult GROUP BY Day14, Day15")
                      .join(u'\n')
                      .toStdString(),
                  (onTime + u'|' + onTime + QStringLiteral("|2400")).toStdString());
    }
}

// A run of one day on a site not analysed before: the holders whose shift checks in on the
// evening before get the day before analysed too (its evening's punches are the day's arrival),
// and each holder's row of the month takes both days with one UPDATE, not one for each day. Where
// every holder works such a shift, each holder's punches from that evening to the next morning
// come in one read, also where two in three of them carry the key with a blank after it.
TEST(HolderLists, ARunOfOneDayWritesEachHoldersRowOnceWithTheNightBefore)
{
    const QString onTime = QStringLiteral("VVVVVV") + QString(20, u'_');
    struct Case {
        const char* name;
        bool everyHolderInTheEvening, padded;
        QString rows; // Day14|Day15|holders
    };
    const Case cases[] = {
        {"half the holders in the evening", false, false,
         QStringLiteral("|") + onTime + QStringLiteral("|100\n") + onTime + u'|' + onTime + QStringLiteral("|100")},
        {"every holder in the evening, keys padded", true, true, onTime + u'|' + onTime + QStringLiteral("|200")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QSqlDatabase& db = database.db();
        QString error;
        ASSERT_TRUE(qztest::runScript(db, qztest::eveningBeforeSite(200, c.padded, c.everyHolderInTheEvening), &error))
            << error.toStdString();
        AnalysisRequest request;
        request.from = request.to = QDate(2024, 3, 15);
        const qztest::StatementLog log(db);
        const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        EXPECT_EQ(log.starting(QStringLiteral("UPDATE AttendResult")).size(), 200);
        EXPECT_EQ(qztest::queryRows(db, "SELECT Day14, Day15, COUNT(*) FROM AttendResult GROUP BY Day14, Day15")
                      .join(u'\n')
                      .toStdString(),
                  c.rows.toStdString());
    }
}

// A holder whose punches carry his key as HolderData stores it (" HS", with a blank) and trimmed:
// another holder's punches sort between the two spellings. On a night the next morning's punch
// ends the night; on a shift from 00:00 that checks in on the evening before, the punches from
// that evening to the next morning are read at once. The run takes each punch once, in time
// order, and ends as if every punch carried one spelling.
TEST(NightPunches, OfAKeyInTwoSpellingsAreTakenOnceInTimeOrder)
{
    struct Case {
        const char* name;
        const char* shift;   // the ShiftType row
        const char* punches; // IOData rows; %1 the key as HolderData stores it, %2 trimmed
        int count;
        bool onTime; // both holders' 14th reads on time
    };
    const Case cases[] = {
        {"a night", "('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480)",
         "('%1','2024-03-14','21:55:00',1,1,11), ('%2','2024-03-14','23:30:00',1,1,13),"
         " ('%2','2024-03-15','05:40:00',1,1,12), ('HA','2024-03-14','21:50:00',1,1,11),"
         " ('HA','2024-03-15','06:02:00',1,1,12)",
         5, false},
        {"a shift from 00:00 checking in on the evening before",
         "('N1', 'From midnight', '00:00', '08:00', '23:00', '10:00', '00:05', '01:00', '07:55', '07:00', 1, 1, 480)",
         "('%1','2024-03-13','23:55:00',1,1,11), ('%2','2024-03-14','08:05:00',1,1,12),"
         " ('%1','2024-03-14','23:52:00',1,1,11), ('%2','2024-03-15','00:40:00',1,1,13),"
         " ('HA','2024-03-13','23:50:00',1,1,11), ('HA','2024-03-14','08:02:00',1,1,12),"
         " ('HA','2024-03-14','23:58:00',1,1,11)",
         7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto site = [&c](const QString& holder, const QString& trimmed) {
            return (QStringLiteral(
                        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
                        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
                        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
                        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('%1','S','D01',1),"
                        " ('HA','A','D01',1);\n"
                        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
                        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES ")
                    + QString::fromLatin1(c.shift)
                    + QStringLiteral(";\nINSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day14, Day15) VALUES"
                                     " ('%2',2024,3,'N1','N1'), ('HA',2024,3,'N1','N1');\n"
                                     "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ")
                    + QString::fromLatin1(c.punches) + QStringLiteral(";\n"))
                .arg(holder, trimmed);
        };
        qztest::EngineDatabase twoSpellings, oneSpelling;
        ASSERT_TRUE(twoSpellings.open());
        ASSERT_TRUE(oneSpelling.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(twoSpellings.db(), site(" HS", "HS"), &error)) << error.toStdString();
        ASSERT_TRUE(qztest::runScript(oneSpelling.db(), site("HS", "HS"), &error)) << error.toStdString();
        AnalysisRequest request;
        request.from = request.to = QDate(2024, 3, 14);
        const AnalysisSummary two = AttendanceAnalyzer(twoSpellings.db()).analyse(request);
        const AnalysisSummary one = AttendanceAnalyzer(oneSpelling.db()).analyse(request);
        ASSERT_TRUE(two.ok) << two.error.toStdString();
        ASSERT_TRUE(one.ok) << one.error.toStdString();
        EXPECT_EQ(two.punches, c.count);
        EXPECT_EQ(one.punches, c.count);
        const QString onTime = QStringLiteral("VVVVVV") + QString(20, u'_');
        if (c.onTime) {
            EXPECT_EQ(qztest::queryRows(oneSpelling.db(), "SELECT HolderNo, Day14 FROM AttendResult ORDER BY HolderNo"),
                      (QStringList{QStringLiteral("HA|") + onTime, QStringLiteral("HS|") + onTime}));
        }
        EXPECT_EQ(qztest::analysisTables(twoSpellings.db()).join(u'\n').toStdString(),
                  qztest::analysisTables(oneSpelling.db()).join(u'\n').toStdString());
    }
}

// On 13 March the whole of March is analysed: the days after today get no day code, no absence
// and no automatic leave, also where an earlier run left them; their queued rows wait until the
// days have passed.
TEST(DaysToCome, AreLeftUnanalysedUntilTheyHavePassed)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(goldenDir() + "auto_leave/input.sql")));
    ASSERT_TRUE(qztest::runScript(
        db, "UPDATE ArrangeData SET " + everyDayArranged("D2") + ";\n"
            "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day20) VALUES ('H1', 2024, 3, 'XX'), ('H2', 2024, 3, 'XX');\n"
            "INSERT INTO AbsentData (HolderNo, ArrangeDate, ArrangeTime, AttendNo, TotalTime) VALUES ('H1', '2024-03-20', '0', 'XX', 510);\n"
            "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, AutoMark) VALUES"
            " ('H1', '2024-03-20', 'SL', '08:00', '17:30', 510, 1);\n"
            "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5), ('H1', 2024, 3, 20);\n"));
    const FixedClock clock(QDate(2024, 3, 13));
    AttendanceAnalyzer analyzer(db, clock);
    AnalysisRequest request;
    request.from = QDate(2024, 3, 1);
    request.to = QDate(2024, 3, 31);
    const AnalysisSummary summary = analyzer.analyse(request);
    ASSERT_TRUE(summary.ok) << summary.error.toStdString();
    EXPECT_EQ(summary.daysLeft, 18);
    EXPECT_EQ(summary.firstDayLeft, QDate(2024, 3, 14));

    QStringList toCome;
    for (int d = 14; d <= 31; ++d)
        toCome << QStringLiteral("Day%1").arg(d);
    const QString empty = QStringList(18, QString()).join(u'|');
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, Day13, " + toCome.join(", ") + " FROM AttendResult ORDER BY HolderNo"),
              (QStringList{"H1|XX|" + empty, "H2|XX|" + empty}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT MAX(ArrangeDate), COUNT(*) FROM AbsentData"), QStringList{"2024-03-13|27"});
    EXPECT_EQ(qztest::queryRows(db, "SELECT MAX(LeaveDate), COUNT(*) FROM LeaveData WHERE AutoMark = 1"),
              QStringList{"2024-03-13|26"});
    EXPECT_EQ(qztest::queryRows(db, "SELECT DayNo FROM ReAnalyseData"), QStringList{"20"});

    const QueueSummary queue = analyzer.runQueue();
    ASSERT_TRUE(queue.ok) << queue.error.toStdString();
    EXPECT_EQ(queue.processed, 0);
    EXPECT_EQ(queue.waiting, 1);
    EXPECT_EQ(qztest::queryRows(db, "SELECT DayNo FROM ReAnalyseData"), QStringList{"20"});
    EXPECT_TRUE(analyzer.reanalyseHolderDay("H1", QDate(2024, 3, 20)).ok);
    EXPECT_EQ(qztest::queryRows(db, "SELECT Day20 FROM AttendResult WHERE HolderNo = 'H1'"), QStringList{""});
}

// A month of absent days: the absence rows and the automatic leave go in with multi-row
// statements, not one statement per row.
TEST(AnalysisWrites, TheRecordsOfAMonthGoInWithAFewStatements)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(goldenDir() + "auto_leave/input.sql")));
    ASSERT_TRUE(qztest::runScript(db, "UPDATE ArrangeData SET " + everyDayArranged("D2") + ";\n"));
    AnalysisRequest request;
    request.from = QDate(2024, 3, 1);
    request.to = QDate(2024, 3, 31);
    const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
    ASSERT_TRUE(summary.ok) << summary.error.toStdString();
    EXPECT_EQ(summary.absentRows, 63);
    EXPECT_EQ(summary.leaveRows, 62);
    EXPECT_LT(summary.statements, 40);
    EXPECT_EQ(qztest::queryRows(db, "SELECT COUNT(*) FROM AbsentData"), QStringList{"63"});
    EXPECT_EQ(qztest::queryRows(db, "SELECT COUNT(*) FROM LeaveData WHERE AutoMark = 1"), QStringList{"62"});
}

TEST_F(AnalysisRun, AFailedRunLeavesTheDataAsItWas)
{
    ASSERT_TRUE(qztest::runScript(database.db(),
                                  "INSERT INTO ShiftType (ShiftNo, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
                                  " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1) VALUES"
                                  " ('BAD', '25:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00');\n"
                                  "UPDATE ArrangeData SET Day5 = 'BAD' WHERE HolderNo = 'H5';\n"
                                  "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo) VALUES ('H1', '2024-03-05', 'XX');\n"
                                  "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H5', '2024-03-05', '08:00:00', 1);\n"
                                  "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5);\n"));
    const QStringList before = qztest::analysisTables(database.db());
    AnalysisRequest request;
    request.from = request.to = QDate(2024, 3, 5);
    const AnalysisSummary summary = AttendanceAnalyzer(database.db()).analyse(request);
    EXPECT_FALSE(summary.ok);
    EXPECT_TRUE(summary.error.contains("BAD")) << summary.error.toStdString();
    EXPECT_EQ(qztest::analysisTables(database.db()), before);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT COUNT(*) FROM ReAnalyseData"), QStringList{"1"});
}

// A second workstation analysing the same file: it waits for the other writer and then runs.
TEST_F(AnalysisRun, AnAnalysisWaitsForAnotherWriterInsteadOfFailing)
{
    ASSERT_EQ(qztest::queryRows(database.db(), "PRAGMA journal_mode=WAL"), QStringList{"wal"});
    auto connect = [&](const QString& name) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(database.fileName());
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        return db;
    };
    {
        QSqlDatabase other = connect("other_writer");
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(qztest::runScript(other, "BEGIN IMMEDIATE;\n"
                                             "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H9', 2024, 3, 9);\n"));
        AnalysisSummary first, second;
        auto analyseOnOwnConnection = [&](const QString& name, AnalysisSummary* summary) {
            {
                QSqlDatabase db = connect(name);
                db.open();
                AnalysisRequest request;
                request.from = QDate(2024, 3, 1);
                request.to = QDate(2024, 3, 31);
                *summary = AttendanceAnalyzer(db).analyse(request);
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::thread one(analyseOnOwnConnection, QStringLiteral("station_one"), &first);
        std::thread two(analyseOnOwnConnection, QStringLiteral("station_two"), &second);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(qztest::runScript(other, "COMMIT;\n"));
        one.join();
        two.join();
        EXPECT_TRUE(first.ok) << first.error.toStdString();
        EXPECT_TRUE(second.ok) << second.error.toStdString();
        other.close();
    }
    QSqlDatabase::removeDatabase("other_writer");
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT COUNT(*) FROM ReAnalyseData WHERE HolderNo = 'H9'"), QStringList{"1"});
}

TEST_F(AnalysisRun, TheQueueRunKeepsTheRowThatFailedAndTheRowsAfterIt)
{
    ASSERT_TRUE(qztest::runScript(database.db(),
                                  "INSERT INTO ShiftType (ShiftNo, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
                                  " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1) VALUES"
                                  " ('BAD', '25:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00');\n"
                                  "UPDATE ArrangeData SET Day5 = 'BAD' WHERE HolderNo = 'H5';\n"
                                  "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H5', '2024-03-05', '08:00:00', 1);\n"
                                  "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES"
                                  " ('H1', 2024, 3, 5), ('H5', 2024, 3, 5), ('H2', 2024, 3, 5);\n"));
    const QueueSummary summary = AttendanceAnalyzer(database.db()).runQueue();
    EXPECT_FALSE(summary.ok);
    EXPECT_EQ(summary.processed, 1);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo FROM ReAnalyseData ORDER BY DataNo"),
              (QStringList{"H5", "H2"}));
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, Day5 FROM AttendResult ORDER BY HolderNo"),
              QStringList{"H1|VVVVVV____________________"});
}

TEST_F(AnalysisRun, RemovesOnlyTheAnalysedHoldersQueuedDaysOfTheRange)
{
    ASSERT_TRUE(qztest::runScript(database.db(),
                                  "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('K1', 'Office', 'D02', 1);\n"
                                  "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES"
                                  " ('H1', 2024, 3, 5), ('K1', 2024, 3, 5), ('H1', 2024, 3, 6), ('H2', 2024, 4, 5);\n"));
    AnalysisRequest request;
    request.departmentNo = "D01";
    request.from = request.to = QDate(2024, 3, 5);
    ASSERT_TRUE(AttendanceAnalyzer(database.db()).analyse(request).ok);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT HolderNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DataNo"),
              (QStringList{"K1|3|5", "H1|3|6", "H2|4|5"}));
}

TEST_F(AnalysisRun, AUserWithDepartmentRowsAnalysesOnlyThoseDepartments)
{
    ASSERT_TRUE(qztest::runScript(database.db(),
                                  "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('K1', 'Office', 'D02', 1);\n"
                                  "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('K1', 2024, 3, 'D1');\n"
                                  "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo) VALUES ('K1', '2024-03-05', 'EA');\n"
                                  "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Confirm) VALUES"
                                  " ('K1', '2024-03-05', 'SH', '08:00', '12:00', 1);\n"
                                  "INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D01');\n"));
    AnalysisRequest request;
    request.userId = "clerk";
    request.from = request.to = QDate(2024, 3, 5);
    AttendanceAnalyzer analyzer(database.db());
    ASSERT_TRUE(analyzer.analyse(request).ok);
    ASSERT_TRUE(analyzer.analyse(request).ok);
    // K1 has its (empty) result row of the month, but neither its string nor its absence rows
    // change, and its leave is not copied.
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT Day5 FROM AttendResult WHERE HolderNo = 'K1'"), QStringList{""});
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT AttendNo FROM AbsentData WHERE HolderNo = 'K1'"), QStringList{"EA"});
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT COUNT(*) FROM AbsentData WHERE HolderNo = 'H1'"), QStringList{"1"});
}

TEST_F(AnalysisRun, HandlesMoreThan99ShiftTypes)
{
    QString script;
    for (int i = 100; i < 250; ++i)
        script += QStringLiteral("INSERT INTO ShiftType (ShiftNo, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
                                 " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES"
                                 " ('S%1', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1);\n").arg(i);
    script += "UPDATE ArrangeData SET Day5 = 'S249' WHERE HolderNo = 'H1';\n";
    ASSERT_TRUE(qztest::runScript(database.db(), script));
    AnalysisRequest request;
    request.from = request.to = QDate(2024, 3, 5);
    ASSERT_TRUE(AttendanceAnalyzer(database.db()).analyse(request).ok);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT Day5 FROM AttendResult WHERE HolderNo = 'H1'"),
              QStringList{"VVVVVV____________________"});
}

TEST_F(AnalysisRun, RejectsARangeAcrossAMonthEnd)
{
    AnalysisRequest request;
    request.from = QDate(2024, 3, 30);
    request.to = QDate(2024, 4, 2);
    const AnalysisSummary summary = AttendanceAnalyzer(database.db()).analyse(request);
    EXPECT_FALSE(summary.ok);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT COUNT(*) FROM AttendResult"), QStringList{"0"});
}

} // namespace
