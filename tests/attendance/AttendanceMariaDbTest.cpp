// The SQL of the queue writer, the review of shift changes, the month view's statements and grid, the
// punch data view, the punch copy, the attendance reports' reads, the statistics' scan and the
// attend-type setup's save against a MariaDB server, when the test run provides one
// (tools/test.sh sets QZTEST_MYSQL_*).
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "AbsenceList.h"

#include "AttendTypeSetup.h"
#include "AttendanceReportQueries.h"
#include "AttendanceStatistics.h"
#include "DayView.h"
#include "ManualPunch.h"
#include "MonthModel.h"
#include "MonthViewQueries.h"
#include "PunchCopy.h"
#include "PunchDataView.h"
#include "ShiftChangeReview.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/leave/RecordCopy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

// Qt keeps database connections by name, so the name must differ from that of the statistics
// fixture further down, which opens its own.
const char* const kConnection = "qz_attendance_windows_mariadb";
// Names the tables the tests of this fixture fill or read. Expectations such as proposal number 1
// or a queue with a single row hold only if these tables start out empty, so a test that uses a
// further table needs it in this list.
const QStringList kTables = {"ArrangeData", "AttendResult", "ChangeShift", "ReAnalyseData", "HolderData",
                             "DepartmentData", "IOData", "DeviceUnit", "DoorUnit", "CardData", "AttendType",
                             "AttendRule", "LeaveData", "OverTimeData", "ShiftType", "AbsentData"};

// Binds the shared server fixture to the connection and tables above and adds a query helper. `db`
// comes from the base class, so the tests pass it straight to the functions under test.
class MariaDbAttendance : public qztest::MariaDbFixture {
protected:
    MariaDbAttendance() : MariaDbFixture(kConnection, kTables) {}
    // Gives rows joined by '|', as the helper of the same name does in the core tests, but on the
    // fixture's own connection. An SQL error is reported as a failure without ending the test.
    QStringList rows(const QString& sql)
    {
        QString error;
        const QStringList result = qztest::queryRows(db, sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
};

} // namespace

// Takes the queue, the review and the result list through one run on the server. The steps build
// on each other: 6 March is queued first, so accepting the proposal for the 5th adds only the 5th
// and finds the 6th already waiting.
TEST_F(MariaDbAttendance, QueueReviewAndMonthStatements)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D02',1);\n"
        "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'VV'), ('H2',2024,3,'XX');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'D1');\n"
        "INSERT INTO ChangeShift (HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift) VALUES ('H1','2024-03-05','D1','N1',0);"),
        &error)) << error.toStdString();

    EXPECT_TRUE(queueHolderDay(db, "H1", {2024, 3, 6}, &error)) << error.toStdString();
    // A repeat with a blank and another case must be recognised as the same holder by the server's
    // SQL too, and must succeed without a second row.
    EXPECT_TRUE(queueHolderDay(db, " h1", {2024, 3, 6}, &error)) << error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"1"}));

    // Each call uses a new review object. reject() can therefore learn that the proposal was
    // accepted only from the stored flag, and must give the day its D1 back from the tables alone.
    ASSERT_TRUE(ShiftChangeReview(db).toggle(1, &error)) << error.toStdString();
    EXPECT_EQ(rows("SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1'"), QStringList({"N1"}));
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"5", "6"}));
    ASSERT_TRUE(ShiftChangeReview(db).reject(1, &error)) << error.toStdString();
    EXPECT_EQ(rows("SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1'"), QStringList({"D1"}));

    // H2 exists and has a result for March, but belongs to D02 while the user may see only D01.
    // The department limit has to hold even when a holder is asked for by number.
    const qz::records::Statement s = resultRowsStatement(2024, 3, {MonthFilter::Holder, {}, "H2"}, {"D01"});
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(s.sql));
    for (const QVariant& v : s.values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_FALSE(q.next()) << "a holder of another department is not found";
}

// Checks a grid that reads its rows in batches. While rows are still to be read, other statements
// must be able to run on the same connection, and the remaining rows must still arrive complete
// and in order afterwards.
TEST_F(MariaDbAttendance, MonthGridListsEveryRowAndLeavesTheConnectionFree)
{
    QSqlQuery insert(db);
    // One transaction around all 601 inserts means a single commit on the server instead of one
    // after each row.
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(insert.exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works')"));
    for (int i = 1; i <= 300; ++i) {
        // The number is padded to three digits, 1 to H001 and 300 to H300. Text order then equals
        // number order, which makes H300 the last row of the sorted grid.
        const QString holder = QStringLiteral("H%1").arg(i, 3, 10, QChar(u'0'));
        // The same query object is prepared anew for each insert, which drops the previous
        // statement and its bound values, so the holder has to be bound again each time.
        insert.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, 'A', 'D01', 1)");
        insert.addBindValue(holder);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        insert.prepare("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1) VALUES (?, 2024, 3, 'VV')");
        insert.addBindValue(holder);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.commit());

    MonthModel grid;
    QString error;
    ASSERT_TRUE(grid.open(db, resultRowsStatement(2024, 3, {}, {}), &error)) << error.toStdString();
    // This guards the test itself: if all 300 rows were there at once, the write below would not
    // meet an unfinished read and would prove nothing. Should the batch size grow past 300, the
    // test needs more holders.
    ASSERT_LT(grid.rowCount(), 300) << "the grid lists its first rows first";
    // The next action of the window runs on the same connection while rows remain to be listed.
    EXPECT_TRUE(queueHolderDay(db, "H001", {2024, 3, 6}, &error)) << error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"1"}));
    // The view would ask for more rows while scrolling. Here the loop does it until the model says
    // that none remain.
    while (grid.canFetchMore())
        grid.fetchMore();
    ASSERT_EQ(grid.rowCount(), 300);
    // Checks the last row, which only the later batches can have delivered. Column 1 is the holder
    // number and column 3 the code of the first day.
    EXPECT_EQ(grid.index(299, 1).data().toString(), "H300");
    EXPECT_EQ(grid.index(299, 3).data().toString(), "VV");
}

// Follows one hand-entered punch through insert, move, listing and deletion, with a patch over
// several days in between. Every step that changes a day also has to queue it, which the last line
// checks for all of them together.
TEST_F(MariaDbAttendance, ManualPunchWritesListAndPatch)
{
    QString error;
    // Prepares the days the patch must skip: 31 January has an empty arrangement, and 1 February
    // already has a punch at 08:00:00 from a device.
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1);\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1,'Gate');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo) VALUES (1,'Main',1);\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30, Day31) VALUES ('H1',2024,1,'A','');\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, ManualCard) VALUES ('H1','2024-02-01','08:00:00',1,1,0);"),
        &error)) << error.toStdString();

    ManualPunch punch;
    // Holder and time are given as typed. They have to be stored as "H1" and "08:00:00", because
    // the patch further down looks for punches already taken in exactly that form.
    punch.holderNo = " H1 ";
    punch.date = {2024, 1, 30};
    punch.time = "8:00";
    punch.deviceNo = 1;
    punch.doorNo = 1;
    // The largest unsigned 32-bit number, beyond the signed range. It travels as a double, which
    // holds it exactly, and must come back as 4294967295 without a sign or an exponent.
    punch.cardNo = 4294967295.0;
    // The first save inserts the punch and notes its number in `punch`. The second save therefore
    // changes that same row, and the deletion below can name it by punch.dataNo.
    ASSERT_TRUE(saveManualPunch(db, punch, &error)) << error.toStdString();
    punch.reason = "moved";
    punch.date = {2024, 1, 29};
    ASSERT_TRUE(saveManualPunch(db, punch, &error)) << error.toStdString();
    // One row after two saves shows that the second one moved the punch from the 30th to the 29th
    // instead of adding another.
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, CardNo, Reason FROM IOData WHERE ManualCard = 1"),
              QStringList({"H1|08:00:00|4294967295|moved"}));

    QSqlQuery list(db);
    // The list is limited to January, so the device punch of 1 February stays out and exactly one
    // row is expected. The holder is again given in lower case.
    ASSERT_TRUE(openPunchList(list, punchListQuery("D01", "h1", {"D01"}), {2024, 1, 1}, {2024, 1, 31}, &error))
        << error.toStdString();
    EXPECT_TRUE(list.next());
    EXPECT_FALSE(list.next());

    // The range covers five days, 29 January to 2 February. Three are skipped, which leaves 30
    // January and 2 February as the two written. The result is optional so that a failure can be
    // told from a run that wrote nothing.
    EXPECT_EQ(patchPunches(db, {"H1", {}, "08:00:00", 11, 1, 1, "", {2024, 1, 29}, {2024, 2, 2}}, &error),
              std::optional<int>(2)) << error.toStdString(); // 29 Jan and 1 Feb taken, 31 Jan empty
    EXPECT_EQ(deleteManualPunch(db, punch.dataNo, &error), std::optional<bool>(true)) << error.toStdString();
    // Sorted by month first, so 2 February comes last. The 29th is queued by the move and the
    // deletion, and the 30th by the first save, the move away and the patch, yet each appears
    // once.
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY MonthNo, DayNo"), QStringList({"29", "30", "2"}));
}

// Reads punches by card number and time window, then copies one punch to the holders of a
// department, with the pickers' run calling the punch copy's writer for each target.
TEST_F(MariaDbAttendance, PunchViewAndPunchCopyStatements)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1,'Gate');\n"
        "INSERT INTO CardData (CardNo, HolderNo) VALUES (900,'H2'), (300,'H2'), (1,'H1');\n"
        "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES "
        "('H1',1,'2024-03-05','07:00:00',1,1,11,0), ('H1',1,'2024-03-05','23:59:59',1,1,12,0), "
        "('H1',1,'2024-03-06','08:00:00',1,1,22,0);"),
        &error)) << error.toStdString();

    PunchViewRequest request;
    request.from = {2024, 3, 5};
    request.to = {2024, 3, 6};
    request.filter = PunchFilter::CardNo;
    // The card number is typed with leading zeros and must still match the stored 1, so it is
    // compared as a number and not as text.
    request.value = QStringLiteral("0001");
    request.timeWindow = true;
    request.timeFrom = QStringLiteral("07:30");
    // The end is given in minutes and includes that whole minute: a punch at 23:59:59 is inside.
    // The one at 07:00:00 on the 5th lies before 07:30 and is left out, so two of the three
    // remain.
    request.timeTo = QStringLiteral("23:59");
    const std::optional<std::vector<PunchViewRow>> rowsFound = readPunchView(db, request, &error);
    ASSERT_TRUE(rowsFound.has_value()) << error.toStdString();
    ASSERT_EQ(rowsFound->size(), 2u);
    EXPECT_EQ(rowsFound->at(0).time, "23:59:59");
    EXPECT_EQ(rowsFound->at(1).status, 22);

    // The target is the whole department D01, which contains the source holder H1 as well as H2.
    qz::pickers::TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D01"), QStringLiteral("Works"));
    qz::pickers::TargetRun run;
    run.targetSet = qz::pickers::onServiceTargets({}, choice);
    const PunchCopySource source{QStringLiteral("H1"), {2024, 3, 5}, QStringLiteral("07:00:00"), 1, 1, 11, QStringLiteral("Bus")};
    const qz::pickers::RunResult result = qz::pickers::runOverTargets(db, run, choice, punchCopyWriter(db, source));
    ASSERT_EQ(result.outcome, qz::pickers::RunOutcome::Done) << result.error.toStdString();
    // Of the two holders only H2 is written. H1 already has this punch, and copying it again would
    // make a duplicate.
    EXPECT_EQ(result.written, 1);
    // H2 owns the cards 900 and 300, inserted in that order, and the copy takes 300, the lower
    // number and not the first row. The copy is marked as hand-entered and carries the reason,
    // while the original stays as it was.
    EXPECT_EQ(rows("SELECT HolderNo, CardNo, ManualCard, Reason FROM IOData WHERE IOTime = '07:00:00' ORDER BY HolderNo"),
              QStringList({"H1|1|0|", "H2|300|1|Bus"}));
    // Only H2's day has changed, so only that one is queued.
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData"), QStringList({"H2|2024|3|5"}));
}

// Goes through the day view's reads and writes on the server: the handover, the mark and new
// arrangement, the lists of a day, the sharing of punches between a night and the following day,
// and finally the tidying. Later checks rely on the deletions made in between.
TEST_F(MariaDbAttendance, DayViewWritesListsAndTidying)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1','A',1);\n"
        "INSERT INTO AttendType (AttendNo, AttendName) VALUES ('SL','Sick'), ('LA','Late');\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1) VALUES ('S1','Day','08:00','17:00');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'S1');\n"
        "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'LALA');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1,'Main',1,1);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo, IOStatus, ManualCard) VALUES "
        "('H1','2024-03-05','08:10:00',1,11,0), ('ZZ','2024-03-05','09:00:00',1,11,0), ('ZZ','2024-03-05','09:30:00',1,11,1);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) VALUES ('H1','2024-03-05','SL','13:00','14:30',90);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) VALUES ('H1','2024-03-05','SL','18:00','19:00',60);"),
        &error)) << error.toStdString();
    const QDate day(2024, 3, 5);
    DayHandover handover;
    handover.holderNo = "H1";
    handover.day = day;
    ASSERT_TRUE(loadDayHandover(db, handover, &error)) << error.toStdString();
    EXPECT_EQ(handover.shift.shiftName, "Day");
    EXPECT_EQ(handover.slotNames[0], "Late");
    // The three writes that go with a change made by hand: mark the result, store the arrangement,
    // queue the day. Each touches its own table, and the three checks that follow look at them one
    // by one.
    ASSERT_TRUE(markDayChanged(db, "H1", day, &error)) << error.toStdString();
    ASSERT_TRUE(writeDayArrangement(db, "H1", day, "", &error)) << error.toStdString();
    ASSERT_TRUE(queueDay(db, "H1", day, &error)) << error.toStdString();
    // Only the first pair of LALA gives way to RM, and the second section keeps its LA.
    EXPECT_EQ(rows("SELECT Day5 FROM AttendResult"), QStringList{"RMLA"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE Day5 = ''"), QStringList{"1"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});
    // Prepares and runs a statement and hands back the open query, so that the two helpers below
    // can read different columns from it.
    const auto opened = [&](const DayStatement& statement) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(statement.sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : statement.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q;
    };
    // The lists have different columns. Where there is a Confirm field, as for leave and overtime,
    // the value wanted is in column 4, and otherwise, as for punches, in column 3.
    const auto listed = [&](const DayStatement& statement) {
        QSqlQuery q = opened(statement);
        QStringList result;
        while (q.next())
            result << q.value(1).toString() + u'|' + q.value(q.record().indexOf("Confirm") >= 0 ? 4 : 3).toString();
        return result;
    };
    EXPECT_EQ(listed(dayPunchesStatement("H1", day)), QStringList{"08:10:00|11"});
    // Where a night and the day shift after it meet, the night's leaving at 07:01 is listed on
    // the night's day and, marked with it, on the next day, whose own arrival is 07:03.
    ASSERT_TRUE(qztest::runScript(db, qztest::meetingShifts()
        + "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H2',2024,3,'N23','D7');\n"
          "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo, IOStatus, ManualCard) VALUES "
          "('H2','2024-03-05','22:55:00',1,11,0), ('H2','2024-03-06','07:01:00',1,12,0), "
          "('H2','2024-03-06','07:03:00',1,11,0), ('H2','2024-03-06','11:01:00',1,12,0), "
          "('H2','2024-03-06','11:58:00',1,11,0), ('H2','2024-03-06','16:02:00',1,12,0);\n",
        &error)) << error.toStdString();
    // Repeats what the window does with the statement's rows: it looks up the owning day of each
    // punch and lets dayListsPunch() decide whether to show it. A punch missing from the map
    // counts for its own date. One that belongs to another day gets that day appended.
    const auto shown = [&](const QDate& on) {
        QHash<qint64, QDate> days;
        EXPECT_TRUE(readPunchDays(db, "H2", on, days, &error)) << error.toStdString();
        QSqlQuery q = opened(dayPunchesStatement("H2", on));
        QStringList result;
        while (q.next()) {
            const QDate date = q.value("IODate").toDate();
            const QDate owner = days.value(q.value("DataNo").toLongLong(), date);
            if (dayListsPunch(on, date, owner))
                result << q.value("IOTime").toString() + (owner == on ? QString() : " of " + owner.toString(Qt::ISODate));
        }
        return result;
    };
    EXPECT_EQ(shown(day), QStringList({"22:55:00", "07:01:00"}));
    EXPECT_EQ(shown(day.addDays(1)), QStringList({"07:01:00 of 2024-03-05", "07:03:00", "11:01:00", "11:58:00", "16:02:00"}));
    QSqlQuery morning(db);
    // H2 is not in HolderData and its punches are not hand-entered, so the tidying below would
    // keep them. They have to go here for the final list to hold only H1 and ZZ.
    ASSERT_TRUE(morning.exec("DELETE FROM IOData WHERE HolderNo = 'H2'"));
    // The total is stored in minutes and listed in hours: 90 gives 1.5 here, and the overtime's 60
    // gives 1 below.
    EXPECT_EQ(listed(dayLeaveStatement("H1", day)), QStringList{"Sick|1.5"});
    EXPECT_EQ(listed(dayOverTimeStatement("H1", day)), QStringList{"Sick|1"});
    // The latest date there is lists its own punches and leave, and the day before it its
    // night's morning on that date.
    const QDate last(9999, 12, 31);
    ASSERT_TRUE(morning.exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo, IOStatus, ManualCard) VALUES "
                             "('H1','9999-12-30','22:00:00',1,11,0), ('H1','9999-12-31','06:00:00',1,12,0)"));
    ASSERT_TRUE(morning.exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) "
                             "VALUES ('H1','9999-12-31','SL','13:00','14:30',90)"));
    EXPECT_EQ(listed(dayPunchesStatement("H1", last)), QStringList({"22:00:00|11", "06:00:00|12"}));
    EXPECT_EQ(listed(dayPunchesStatement("H1", last.addDays(-1))), QStringList({"22:00:00|11", "06:00:00|12"}));
    EXPECT_EQ(listed(dayLeaveStatement("H1", last)), QStringList{"Sick|1.5"});
    // Removes the punches of the year 9999 again, as the check after the tidying compares the
    // whole table.
    ASSERT_TRUE(morning.exec("DELETE FROM IOData WHERE IODate > '2024-03-05'"));
    // The list of added holders is optional, and null leaves it out. The tidying gives H1 its rule
    // and deletes the hand-entered 09:30 punch of the unknown ZZ, while ZZ's device punch at 09:00
    // stays.
    ASSERT_TRUE(tidyPunchHolders(db, nullptr, &error)) << error.toStdString();
    EXPECT_EQ(rows("SELECT HolderNo FROM AttendRule"), QStringList{"H1"});
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData ORDER BY IOTime"), QStringList({"H1|08:10:00", "ZZ|09:00:00"}));
}

// Reads the day, month and patch reports from one set of data. H3 has PunchCard 0 and must not
// appear in them, and the rows dated 2025-01-01 and 2024-12-31 test both sides of the year's end.
TEST_F(MariaDbAttendance, AttendanceReportReads)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, Visible) VALUES ('VV','Normal',1,1), ('LA','Late',2,0);\n"
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D02',1), ('H3','C','D01',0);\n"
        "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1, Day31) VALUES ('H1',2024,12,'VVLA','LA'), ('H2',2024,12,'LA','VV'), ('H3',2024,12,'VV','VV');\n"
        "INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1',480,300), ('H2',0,0);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, CreditedTime, Confirm) VALUES "
        "('H1','2024-01-01',1,120,120,1), ('h1','2024-01-01',1,30,30,1), ('H1','2025-01-01',1,999,999,1), "
        "('H1','2024-02-01',1,67.5,68,1), ('H1','2024-02-01',1,67.5,68,1);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('H1','2024-12-31','BX',45,1);"),
        &error)) << error.toStdString();

    // The batch names its holders one by one, H1 in lower case, and both must be found.
    const ReportSelection batch{ReportSelection::Kind::Batch, {}, {}, {"h1", "H2"}};
    const auto day = readDayReport(db, QDate(2024, 12, 1), batch, &error);
    ASSERT_TRUE(day) << error.toStdString();
    ASSERT_EQ(day->rowCount(), 2);
    // Columns 2 to 5 hold the holder, the name and the first two sections. VVLA splits into VV and
    // LA: VV is shown by its name, and LA, whose Visible is 0, as its code.
    EXPECT_EQ(day->row(0).mid(2, 4), QStringList({"H1", "A", "Normal", "LA"}));
    // The same batch for a user of Office alone.
    const auto restricted = readDayReport(db, QDate(2024, 12, 1), {ReportSelection::Kind::Batch, {"D02"}, {}, {"h1", "H2"}}, &error);
    ASSERT_TRUE(restricted) << error.toStdString();
    ASSERT_EQ(restricted->rowCount(), 1);
    EXPECT_EQ(restricted->value(0, "HolderNo"), "H2");
    const auto month = readMonthReport(db, 2024, 12, {ReportSelection::Kind::All, {"D02"}, {}, {}}, &error);
    ASSERT_TRUE(month) << error.toStdString();
    ASSERT_EQ(month->rowCount(), 1);
    EXPECT_EQ(month->value(0, "Day31"), "VV");
    const auto legend = readLegendTypes(db, &error);
    ASSERT_TRUE(legend) << error.toStdString();
    // Only VV appears, since LA has Visible 0. Every entry ends with three blanks, also the last
    // one, so the expected text has them too.
    EXPECT_EQ(attendTypeLegend(*legend), "[VV]Normal   ");

    // The year's amounts are read first for all holders and then handed to the report, which picks
    // those of its own selection. The months 1 and 12 bound the read.
    const auto patch = readPatchYear(db, 2024, 1, 12, &error);
    ASSERT_TRUE(patch) << error.toStdString();
    const auto report = readPatchReport(db, 2024, *patch, {ReportSelection::Kind::Department, {}, "D01", {}}, &error);
    ASSERT_TRUE(report) << error.toStdString();
    ASSERT_EQ(report->rowCount(), 1);
    // 120 and 30 are added although one row says "h1", so the amounts are grouped without regard
    // to case. The 999 of 1 January 2025 belongs to the next year and stays out.
    EXPECT_EQ(report->value(0, "MonInc1"), "150");
    EXPECT_EQ(report->value(0, "MonInc2"), "136"); // each 67.5 credited as 68
    // The BX leave is dated 31 December and has to fall inside the last month, so the end of the
    // range must include that day.
    EXPECT_EQ(report->value(0, "MonDec12"), "45");
    // This is the BatchHoliday of H1's rule as stored. It is not worked out from the months, which
    // would give 150 + 136 - 45 = 241.
    EXPECT_EQ(report->value(0, "TotalPatchTime"), "300");
}

// Covers the absence list, the report made from its records and the two choice lists for holders
// and types. The report works on records already read, so it makes no query of its own.
TEST_F(MariaDbAttendance, AbsenceListReads)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, AbsenceVisible) VALUES "
        "('VV','Normal',1,0,1), ('LA','Late',2,0,1), ('SH','Annual',3,3,1), ('CS','Changed',4,0,0);\n"
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D02',1), ('H3','C','D01',0);\n"
        "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES ('H1','2024-12-01','LA',30), "
        "('h1','2024-12-31','SH',480), ('H2','2024-12-02','LA',10), ('H1','2024-12-03','VV',5), ('H1','2024-12-04','CS',5), "
        "('H3','2024-12-05','LA',5), ('H1','2025-01-01','LA',5);"),
        &error)) << error.toStdString();

    // Opens the list for December 2024 and gives holder and code of each row. The holder appears
    // as the record stores it, which is why one comes back as "h1".
    const auto listed = [&](const AbsenceQuery& list) {
        QSqlQuery query(db);
        EXPECT_TRUE(openAbsenceList(query, list, {2024, 12, 1}, {2024, 12, 31}, &error)) << error.toStdString();
        QStringList rows;
        while (query.next())
            rows << query.value("HolderNo").toString() + '|' + query.value("AttendNo").toString();
        return rows;
    };
    // Three of the seven records remain. Left out are the VV record, the CS record with
    // AbsenceVisible 0, the one of H3, who has PunchCard 0, and the one dated 1 January 2025.
    EXPECT_EQ(listed(absenceListQuery({})), QStringList({"H2|LA", "H1|LA", "h1|SH"}));
    // The fields are combined: a user of D01, holder H1 and type SH. "H1" has to find the record
    // stored as "h1".
    EXPECT_EQ(listed(absenceListQuery({{}, {"D01"}, "H1", "SH"})), QStringList({"h1|SH"}));
    // The report of the records read: by department number, minutes by value (480 before 30),
    // dates as the server gives them (a date, printed YYYY-MM-DD).
    QSqlQuery read(db);
    ASSERT_TRUE(openAbsenceList(read, absenceListQuery({}), {2024, 12, 1}, {2024, 12, 31}, &error)) << error.toStdString();
    std::vector<QSqlRecord> records;
    // Each record is a copy of the current row, so the report can use it after the query has moved
    // on. The field layout is passed separately, from read.record().
    while (read.next())
        records.push_back(read.record());
    const qz::reportdata::RecordSet report = absenceReportRecords(read.record(), records, "TotalTime DESC");
    QStringList printed;
    for (int row = 0; row < report.rowCount(); ++row)
        printed << report.value(row, "HolderNo") + '|' + report.value(row, "AttendNo") + '|'
                       + report.value(row, "ArrangeDate");
    EXPECT_EQ(printed, QStringList({"h1|SH|2024-12-31", "H1|LA|2024-12-01", "H2|LA|2024-12-02"}));

    QSqlQuery holders(db);
    // For a user of D01 the holder choice offers H1 alone: H2 belongs to the other department and
    // H3 punches no card.
    ASSERT_TRUE(qz::records::runQuery(holders, absenceHolderStatement({{}, {"D01"}, {}, {}}), &error)) << error.toStdString();
    ASSERT_TRUE(holders.next());
    EXPECT_EQ(holders.value(0).toString(), "H1");
    EXPECT_FALSE(holders.next());
    QSqlQuery types(db);
    ASSERT_TRUE(qz::records::runQuery(types, absenceTypeStatement(), &error)) << error.toStdString();
    QStringList codes;
    while (types.next())
        codes << types.value(0).toString();
    // The types of group 0 come first, ordered by code and not by AttendIndex, which would put VV
    // before LA. SH of group 3 follows, and CS is missing because its AbsenceVisible is 0.
    EXPECT_EQ(codes, QStringList({"LA", "VV", "SH"}));
}

namespace {

// A shorter list of its own, as the statistics touch neither punches nor arrangements.
const QStringList kStatisticsTables = {"AttendType", "HolderData", "DepartmentData", "AbsentData", "LeaveData", "OverTimeData"};

// Uses a second connection name, so this fixture and the one above never share or replace each
// other's connection.
class MariaDbStatistics : public qztest::MariaDbFixture {
protected:
    MariaDbStatistics() : MariaDbFixture("qz_attendance_statistics_mariadb", kStatisticsTables) {}
};

} // namespace

// Counts December's absences, leave and overtime into one row for each holder, then moves a type
// in the setup and saves it. The scan runs first, so its result does not depend on the new order.
TEST_F(MariaDbStatistics, TheScanCountsAndTheSetupRenumbersInOneTransaction)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible) VALUES "
        "('VV','Normal',1,0,2), ('SH','Annual',2,3,3), ('AJ','Overtime',3,1,1);\n"
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1);\n"
        "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES ('h1','2024-12-01','VV',0), ('H1','2024-12-31','VV',0);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('H1','2024-12-02','SH',90,1), ('H1','2024-12-03','SH',90,0);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES ('H1','2024-12-04','AJ',30,1);"),
        &error)) << error.toStdString();
    // The dates include both ends, as the absence of 31 December counts. Leave with Confirm 0 does
    // not: of the two SH rows only the first is taken, 90 minutes or 1.5 hours.
    const auto result = scanStatistics(db, QDate(2024, 12, 1), QDate(2024, 12, 31), {}, StatisticsUnit::Hours, &error);
    ASSERT_TRUE(result) << error.toStdString();
    const auto shown = statisticsDisplayRows(*result, {"VV", "SH", "AJ"}, {});
    ASSERT_EQ(shown.size(), 1u);
    // How a cell is written goes with the type's Visible value: VV with 2 shows the count, 2, with
    // "h1" and "H1" taken together; SH with 3 shows hours and count, "1.5 / 1"; AJ with 1 shows
    // the hours, 30 minutes as 0.5.
    EXPECT_EQ(shown.front(), QStringList({"H1", "A", "2", "1.5 / 1", "0.5"}));

    auto types = readSetupTypes(db, &error);
    ASSERT_TRUE(types) << error.toStdString();
    // Position 2, counted from 0, is AJ, and true moves it up one place. This changes only the
    // list in memory; nothing reaches the table until the save.
    ASSERT_TRUE(moveSetupType(*types, 2, true));
    ASSERT_TRUE(saveSetupTypes(db, *types, &error)) << error.toStdString();
    // The save numbers the types anew by their place in the list, so AJ and SH swap 2 and 3. The
    // Visible values move with their types and are not left at the old positions.
    EXPECT_EQ(qztest::queryRows(db, "SELECT AttendNo, AttendIndex, Visible FROM AttendType ORDER BY AttendIndex"),
              QStringList({"VV|1|2", "AJ|2|1", "SH|3|3"}));
}
