// The attendance plug-in's rules without windows: the text and clock helpers, the month view's
// titles and statements, the re-analysis queue writer, the review of shift changes and the
// engine's progress and cancel.
#include "EngineDatabase.h"

#include "AttendanceText.h"
#include "DayView.h"
#include "ManualPunch.h"
#include "MonthViewQueries.h"
#include "ShiftChangeReview.h"
#include "engine/AttendanceAnalyzer.h"
#include "qz/attendance/ReAnalysisQueue.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

// Runs one query on the test database and gives each row as its values joined by '|', which is why
// the expectations below read like "H1|2024|3|5". It returns a value, so it can use only EXPECT:
// an SQL error marks the test as failed but lets it go on.
QStringList rows(QSqlDatabase& db, const QString& sql)
{
    QString error;
    const QStringList result = qztest::queryRows(db, sql, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return result;
}

// Executes a script of several statements as test data. A failed ASSERT leaves this function and
// not the test that called it, so when a script breaks, its message comes first and later failures
// may only follow from it.
void run(QSqlDatabase& db, const QString& script)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, script, &error)) << error.toStdString();
}

// Executes a statement object of the code under test and joins the first `columns` values of each
// row. Columns beyond that number are ignored, so a test can compare the leading ones without
// depending on the rest of the select list.
QStringList statementRows(QSqlDatabase& db, const qz::records::Statement& s, int columns)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(s.sql)) << s.sql.toStdString();
    // The values are bound by position, so their order in the statement has to be the order of the
    // placeholders in its SQL.
    for (const QVariant& v : s.values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec());
    QStringList result;
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < columns; ++c)
            values << q.value(c).toString();
        result << values.join(u'|');
    }
    return result;
}

} // namespace

// The two functions are checked separately because one is not the negation of the other. For
// 08:00-17:00 both are true at 08:00 and at 17:00, and for a window past midnight they agree at
// 23:00 and at 12:00 alike.
TEST(AttendanceText, ClockWindowsAsTheShiftSectionsUseThem)
{
    // Start hour and minute, end hour and minute, then the clock time to place, followed by the
    // answers expected from isTimeInPeriod and isTimeOutsidePeriod.
    struct Case { int sh, sm, eh, em, h, m; bool in, outside; };
    const Case cases[] = {
        {22, 0, 6, 0, 23, 0, true, true},   // past midnight: the outside test is the membership test
        {22, 0, 6, 0, 12, 0, false, false},
        {8, 0, 17, 0, 8, 0, true, true},    // the start itself is outside the shortened window
        {8, 0, 17, 0, 17, 0, true, true},   // the end minute counts as outside
        {8, 0, 17, 0, 12, 0, true, false},
        {0, 0, 0, 0, 17, 30, false, true},  // a section not in use: every time but 00:00 is outside
        {0, 0, 0, 0, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sh << ":" << c.sm << "-" << c.eh << ":" << c.em << " at " << c.h << ":" << c.m);
        EXPECT_EQ(isTimeInPeriod(c.sh, c.sm, c.eh, c.em, c.h, c.m), c.in);
        EXPECT_EQ(isTimeOutsidePeriod(c.sh, c.sm, c.eh, c.em, c.h, c.m), c.outside);
    }
}

TEST(AttendanceText, ItemPartsAndNumbersTypedByHand)
{
    // The text is cut exactly at the separator and its blanks stay, so "ALL : All Departments"
    // gives "ALL " with a trailing blank. Code that compares the result with a stored number has
    // to trim it first.
    EXPECT_EQ(textBefore("ALL : All Departments", ":"), "ALL ");
    EXPECT_EQ(textAfter("D01 : Works", ":"), " Works");
    // A text without the separator comes back whole instead of empty, so a result alone does not
    // tell whether the separator was there.
    EXPECT_EQ(textAfter("no separator", ":"), "no separator");
    EXPECT_EQ(textAfter("a=>b", "=>"), ">b") << "the separator's further characters stay";
    // The part after the separator is cut at 255 characters: of the 300 here, 45 are dropped
    // without a sign.
    EXPECT_EQ(textAfter(":" + QString(300, u'x'), ":").size(), 255);
    EXPECT_EQ(textToFloatOrZero("   "), 0);
    EXPECT_EQ(textToFloatOrZero("1.5"), 1.5);
    // The whole text has to be a number. Neither the leading 1 nor 1.5 is taken from "1,5x"; the
    // result is 0, the same as for blanks, so a caller cannot tell bad input from a real zero.
    EXPECT_EQ(textToFloatOrZero("1,5x"), 0);
    // Only the next digit decides: 2.345 times 10 is 23.45, which rounds to 23 and gives 2.3.
    // Rounding digit by digit would go by 2.35 to 2.4.
    EXPECT_DOUBLE_EQ(roundToDecimals(2.345f, 1), 2.3);
    EXPECT_DOUBLE_EQ(roundToDecimals(1.25f, 1), 1.3); // half away from zero
    EXPECT_DOUBLE_EQ(roundToDecimals(0.6666667f, 2), 0.67);
}

// The titles are indexed by the day number itself, so april[30] is 30 April. Entries past the end
// of a short month can still be read and are told apart by `exists`, which the caller has to check
// before using them.
TEST(MonthView, DayTitlesOfShortMonthsWeekendsAndHolidays)
{
    const auto april = monthTitles(2024, 4, {});
    EXPECT_TRUE(april[30].exists);
    EXPECT_FALSE(april[31].exists) << "a 30-day month";
    const auto leapFebruary = monthTitles(2024, 2, {});
    EXPECT_TRUE(leapFebruary[29].exists);
    EXPECT_FALSE(leapFebruary[30].exists);
    // The same index in a year that is not a leap year: 29 February is there for 2024 and missing
    // for 2023.
    EXPECT_FALSE(monthTitles(2023, 2, {})[29].exists);
    // 2024-03-09 is a Saturday and a holiday: the holiday mark wins over the weekend colour.
    const auto march = monthTitles(2024, 3, {9});
    // Both flags stay set on 9 March, as the holiday does not clear the weekend. The 10th is a
    // Sunday and the 11th a Monday, which bounds the weekend on its far side.
    EXPECT_TRUE(march[9].weekend);
    EXPECT_TRUE(march[9].holiday);
    EXPECT_TRUE(march[10].weekend);
    EXPECT_FALSE(march[11].weekend);
}

// Each test gets a new fixture object and so its own database. The four holders differ in what the
// filters look at: H1 and H2 are ordinary ones in two departments, H3 has PunchCard 0, and H4
// names department D99, which has no row. H1's April result must stay out of the March lists.
class MonthStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp, also one inside run(), keeps the test body from starting, so
        // the tests need not check again that the database is open and filled.
        ASSERT_TRUE(database.open());
        run(database.db(), QStringLiteral(
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), "
            "('H2','B','D02',1), ('H3','C','D01',0), ('H4','D','D99',1);\n"
            "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'VV'), ('H2',2024,3,'XX'), "
            "('H3',2024,3,'VV'), ('H4',2024,3,'VV'), ('H1',2024,4,'VV');\n"
            "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'S1'), ('H2',2024,3,'S1'), "
            "('H3',2024,3,'S1'), ('H4',2024,3,'S1');"));
    }
    // Two columns are enough to identify a row: its number, counted up in insert order, and the
    // holder. H4 was inserted fourth and is therefore expected as "4|H4".
    QStringList holders(const qz::records::Statement& s) { return statementRows(database.db(), s, 2); }
    qztest::EngineDatabase database;
};

// Runs the same filter through the result list and the arrangement list. They differ in one case:
// without a department limit, the arrangement list keeps H4, whose department row is missing,
// while the result list drops it.
TEST_F(MonthStatements, FiltersKeepToTheUsersDepartments)
{
    // `user` holds the departments the user may see. An empty list means no limit, not an empty
    // view, as the first case shows by listing holders of both departments.
    struct Case { MonthFilter filter; QStringList user; QStringList results; QStringList arrangement; };
    const MonthFilter all;
    const MonthFilter works{MonthFilter::Department, "D01", {}};
    // The number is typed with blanks and in lower case and still has to find H2, so the statement
    // must compare it trimmed and without regard to case.
    const MonthFilter holder2{MonthFilter::Holder, {}, " h2 "};
    const Case cases[] = {
        {all, {}, {"1|H1", "2|H2"}, {"1|H1", "2|H2", "4|H4"}}, // H3 punches no card; H4's department is missing
        {works, {}, {"1|H1"}, {"1|H1"}},
        {holder2, {}, {"2|H2"}, {"2|H2"}},
        {all, {"D01"}, {"1|H1"}, {"1|H1"}},
        {holder2, {"D01"}, {}, {}}, // a holder of another department is not found by number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.join(u',').toStdString() + " " + c.filter.departmentNo.toStdString() + c.filter.holderNo.toStdString());
        EXPECT_EQ(holders(resultRowsStatement(2024, 3, c.filter, c.user)), c.results);
        EXPECT_EQ(holders(arrangeRowsStatement(2024, 3, c.filter, c.user)), c.arrangement);
    }
    // The department list obeys the same limit: a user of D02 is offered Office alone.
    EXPECT_EQ(statementRows(database.db(), departmentsStatement({"D02"}), 2), QStringList({"D02|Office"}));
}

// Queues days for re-analysis and checks that holder and date together form the key. Four accepted
// calls leave three rows, because " H1 " and "h1" on 5 March are the same holder and day.
TEST(ReAnalysisQueue, OneRowPerHolderAndDay)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    QString error;
    EXPECT_TRUE(queueHolderDay(db, " H1 ", {2024, 3, 5}, &error)) << error.toStdString();
    // Queuing a day that is already waiting counts as success, so callers need not look first. The
    // error pointer may be left out, as here.
    EXPECT_TRUE(queueHolderDay(db, "h1", {2024, 3, 5}));
    EXPECT_TRUE(queueHolderDay(db, "H1", {2024, 3, 6}));
    EXPECT_TRUE(queueHolderDay(db, "H2", {2024, 3, 5}));
    // A blank holder number and the impossible 30 February are refused with false. The row list
    // below shows that neither leaves anything in the queue.
    EXPECT_FALSE(queueHolderDay(db, "  ", {2024, 3, 5}, &error));
    EXPECT_FALSE(queueHolderDay(db, "H3", QDate(2024, 2, 30), &error));
    EXPECT_EQ(rows(db, "SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY HolderNo, DayNo"),
              QStringList({"H1|2024|3|5", "H1|2024|3|6", "H2|2024|3|5"}));
}

// Two proposals to change from D1 to N1, both with ChangeShift 0, meaning not yet accepted. They
// get the numbers 1 and 2 by insert order, which the tests pass to toggle() and reject(). H1 has
// an arrangement row for March and H2 has none.
class ShiftReview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.open());
        run(database.db(), QStringLiteral(
            "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'D1');\n"
            "INSERT INTO ChangeShift (HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift) VALUES "
            "('H1','2024-03-05','D1','N1',0), ('H2','2024-03-07','D1','N1',0);"));
    }
    qztest::EngineDatabase database;
};

// Follows one proposal through acceptance and withdrawal. toggle() works by the stored ChangeShift
// flag, so the same call first writes the new shift and then takes it back; arrangement, flag and
// queue have to change together each time.
TEST_F(ShiftReview, AcceptingChangesTheArrangementAndQueuesTheDayAndTheNext)
{
    QSqlDatabase& db = database.db();
    ShiftChangeReview review(db);
    QString error;
    ASSERT_TRUE(review.toggle(1, &error)) << error.toStdString();
    // The column follows from the proposal's date: 2024-03-05 is held in Day5 of the row for March
    // 2024.
    EXPECT_EQ(rows(db, "SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1'"), QStringList({"N1"}));
    EXPECT_EQ(rows(db, "SELECT ChangeShift FROM ChangeShift WHERE DataNo = 1"), QStringList({"1"}));
    // The next day too: its morning may end the day's new night.
    EXPECT_EQ(rows(db, "SELECT HolderNo, DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"H1|5", "H1|6"}));
    // A second click gives the day its arranged shift back; the days stay queued once.
    ASSERT_TRUE(review.toggle(1, &error));
    EXPECT_EQ(rows(db, "SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1'"), QStringList({"D1"}));
    // Two toggles ask for two days each, yet the four requests leave two rows, since the queue
    // holds a holder's day once.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"2"}));
    // A holder without an arrangement row for the month gets one holding the new shift.
    ASSERT_TRUE(review.toggle(2, &error));
    EXPECT_EQ(rows(db, "SELECT Day7 FROM ArrangeData WHERE HolderNo = 'H2'"), QStringList({"N1"}));
}

// Covers both states a rejected proposal can be in. One that was never accepted is only deleted.
// One already accepted has changed the arrangement, so D1 has to come back before the proposal
// disappears, or the day would keep N1 with no record of why.
TEST_F(ShiftReview, RejectingRemovesTheProposalAndRestoresAnAcceptedOne)
{
    QSqlDatabase& db = database.db();
    ShiftChangeReview review(db);
    ASSERT_TRUE(review.reject(2));
    EXPECT_EQ(rows(db, "SELECT DataNo FROM ChangeShift"), QStringList({"1"}));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"0"})) << "nothing was changed";
    ASSERT_TRUE(review.toggle(1));
    ASSERT_TRUE(review.reject(1));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM ChangeShift"), QStringList({"0"}));
    EXPECT_EQ(rows(db, "SELECT Day5 FROM ArrangeData WHERE HolderNo = 'H1'"), QStringList({"D1"}));
    EXPECT_FALSE(review.reject(1)) << "a proposal that is gone";
}

// Runs the analysis once for each chosen stopping point and then once to the end. After a cancel
// the row counts must equal those taken before the run, including the queue entry for H1, which
// would otherwise be lost without having been analysed.
TEST(AnalysisProgress, StepsReportInOrderAndACancelLeavesTheTablesAsTheyWere)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, qztest::readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR) + "/tests/attendance/golden/day_statuses/input.sql"));
    run(db, "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5);");
    // Puts the row counts of three tables into one text such as "4/7/1", so a single comparison
    // covers them all. It notices added or removed rows, not changed values.
    const QString tables = "SELECT (SELECT COUNT(*) FROM AttendResult) || '/' || (SELECT COUNT(*) FROM AbsentData) "
                           "|| '/' || (SELECT COUNT(*) FROM ReAnalyseData)";
    const QStringList before = rows(db, tables);

    AnalysisRequest request;
    request.from = request.to = QDate(2024, 3, 5);
    // The stops cover the first report, the middle, the last but one and the very end. Cancelling
    // at 100 must still undo everything, so the last report has to come before the changes are
    // made permanent.
    for (int stopAt : {10, 50, 90, 100}) {
        SCOPED_TRACE(stopAt);
        std::vector<int> seen;
        // Returning false asks the engine to stop. With stopAt 50 the calls for 10 to 40 return
        // true and the one for 50 returns false. The function holds a reference to this round's
        // `seen`, so it has to be replaced before the request is used again.
        request.progress = [&](int percent) {
            seen.push_back(percent);
            return percent < stopAt;
        };
        const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
        EXPECT_TRUE(summary.cancelled);
        EXPECT_FALSE(summary.ok);
        // The last report is the one that was refused: after a false answer the engine must not
        // call again.
        EXPECT_EQ(seen.back(), stopAt);
        EXPECT_EQ(rows(db, tables), before);
    }
    std::vector<int> seen;
    request.progress = [&](int percent) {
        seen.push_back(percent);
        return true;
    };
    ASSERT_TRUE(AttendanceAnalyzer(db).analyse(request).ok);
    EXPECT_EQ(seen, std::vector<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_NE(rows(db, tables), before);
}

// markDayChanged() replaces the first two characters of the stored code with RM and keeps the
// rest: XXNCVV becomes RMNCVV. An empty code becomes RM alone. For a holder without a result row
// it still returns true.
TEST(DayViewRules, TheDayCodeIsMarkedChangedByHandKeepingTheSectionStatuses)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H1', 2024, 3, 'XXNCVV', '');\n");
    struct Case { QString holder; QDate day; const char* expected; };
    const Case cases[] = {
        {"H1", {2024, 3, 5}, "RMNCVV"},
        {"H1", {2024, 3, 6}, "RM"},
        {"H2", {2024, 3, 5}, nullptr}, // no result row: nothing written
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(markDayChanged(db, c.holder, c.day, &error)) << error.toStdString();
        if (c.expected) {
            EXPECT_EQ(rows(db, QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = 'H1'").arg(c.day.day())),
                      QStringList{QString::fromLatin1(c.expected)});
        }
    }
    // The count shows that the call for H2 did not insert a row of its own.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM AttendResult"), QStringList{"1"});
}

// The stored code is read in pairs, one for each slot: LALAVV gives LA, LA and VV, shown as Late,
// Late and Normal, and the fourth slot stays empty. The test adds no attend types itself, so the
// names come from what the opened database already holds.
TEST(DayViewRules, TheHandoverNamesTheShiftAndTheSlotsOfTheStoredCode)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartCheck1) VALUES ('S1', 'Day', '08:00', '17:00', 1);\n"
            "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H1', 2024, 3, 'S1 ', '**');\n"
            "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1', 2024, 3, 'LALAVV');\n");
    DayHandover day;
    // The caller fills in holder and date, and loadDayHandover() completes the same object with
    // arrangement, shift and slot names.
    day.holderNo = "H1";
    day.day = {2024, 3, 5};
    QString error;
    ASSERT_TRUE(loadDayHandover(db, day, &error)) << error.toStdString();
    // The arrangement is stored as "S1 " and has to be trimmed, both to be returned and to find
    // the shift.
    EXPECT_EQ(day.arrangement, "S1");
    EXPECT_EQ(day.shift.shiftName, "Day");
    EXPECT_EQ(day.shift.startTimes[0], "08:00");
    EXPECT_TRUE(day.shift.startChecks[0]);
    EXPECT_FALSE(day.shift.endChecks[0]);
    EXPECT_EQ(QStringList({day.slotNames[0], day.slotNames[1], day.slotNames[2], day.slotNames[3]}),
              QStringList({"Late", "Late", "Normal", ""}));
    // An arrangement that names no shift is not an error. The call succeeds, hands over "**" as
    // stored and leaves the shift empty, so callers test shiftNo and not the return value.
    DayHandover off;
    off.holderNo = "H1";
    off.day = {2024, 3, 6};
    ASSERT_TRUE(loadDayHandover(db, off, &error));
    EXPECT_EQ(off.arrangement, "**");
    EXPECT_TRUE(off.shift.shiftNo.isEmpty());
    EXPECT_TRUE(off.slotNames[0].isEmpty()) << "no result stored for the day";
}

// The day view lists the punches, leave and overtime of the latest date the boxes take, and the
// day before it lists its night's morning on that date: no bound is the day after it, which the
// database cannot hold. The night of the day before keeps its morning's punch.
TEST(DayViewRules, TheLatestDateThereIsListsItsPunchesAndRecords)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1);\n"
            "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo, IOStatus) VALUES ('H1', '9999-12-30', '22:00:00', 1, 11), "
            "('H1', '9999-12-31', '06:00:00', 1, 12), ('H1', '9999-12-31', '22:00:00', 1, 11);\n"
            "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) "
            "VALUES ('H1', '9999-12-31', 'SL', '13:00', '14:30', 90);\n"
            "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
            "VALUES ('H1', '9999-12-31', 'SL', '18:00', '19:00', 60);\n");
    // Repacks a DayStatement as the general statement type so that statementRows() can run it. The
    // first two columns suffice: date and time for punches, code and name for leave and overtime.
    const auto listed = [&db](const DayStatement& statement) {
        return statementRows(db, {statement.sql, statement.values}, 2);
    };
    const QDate last(9999, 12, 31);
    const QStringList around({"9999-12-30|22:00:00", "9999-12-31|06:00:00", "9999-12-31|22:00:00"});
    // The statement reads neighbouring dates as well, so both days give the same three punches.
    // Deciding which punch belongs to which day is left to readPunchDays().
    EXPECT_EQ(listed(dayPunchesStatement("H1", last)), around);
    EXPECT_EQ(listed(dayPunchesStatement("H1", last.addDays(-1))), around);
    run(db, "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
            "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', "
            "'22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1);\n"
            "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30) VALUES ('H1', 9999, 12, 'N1');\n");
    // Maps a punch's DataNo to the day it counts for, which may differ from its calendar date.
    QHash<qint64, QDate> days;
    QString error;
    ASSERT_TRUE(readPunchDays(db, "H1", last, days, &error)) << error.toStdString();
    QStringList belong;
    // Each row is split into number and time, and the number looks up the owning day. A punch
    // missing from the map would give an empty date, as in "22:00:00>", and fail the comparison.
    for (const QString& punch : rows(db, "SELECT DataNo, IOTime FROM IOData ORDER BY DataNo"))
        belong << punch.section(u'|', 1) + u'>' + days.value(punch.section(u'|', 0, 0).toLongLong()).toString(Qt::ISODate);
    // The night shift arranged for the 30th runs from 22:00 to 06:00, so the 06:00 punch dated the
    // 31st counts for the 30th. The 22:00 punch of the 31st, a day with no arrangement, keeps its
    // own date.
    EXPECT_EQ(belong, QStringList({"22:00:00>9999-12-30", "06:00:00>9999-12-30", "22:00:00>9999-12-31"}));
    EXPECT_EQ(listed(dayLeaveStatement("H1", last)), QStringList{"SL|Sick Leave"});
    EXPECT_EQ(listed(dayOverTimeStatement("H1", last)), QStringList{"SL|Sick Leave"});
}

TEST(DayViewRules, TheMailListGivesItsAddressesInOrder)
{
    struct Case { const char* stored; QStringList addresses; };
    const Case cases[] = {
        {"a@x.org[Ann];b@y.org[Bob];", {"a@x.org", "b@y.org"}},
        {"a@x.org[Ann];b@y.org[Bob]", {"a@x.org", "b@y.org"}},
        {"a@x.org;b@y.org[Bob];", {"a@x.org", "b@y.org"}}, // an entry without a name
        {" ; ", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailListAddresses(QString::fromLatin1(c.stored)), c.addresses) << c.stored;
}

// Separates what the tidying may touch. H1 punches a card and lacks a rule, so it gets one; H2 has
// PunchCard 0 and gets none; GONE has no holder and loses its rule. Hand-entered punches of
// unknown holders are deleted.
TEST(DayViewRules, OpeningThePunchWindowsTidiesRulesAndHandEnteredPunchesOnly)
{
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, "INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'A', 1), ('H2', 'B', 0), ('H3', 'C', 1);\n"
            "INSERT INTO AttendRule (HolderNo) VALUES ('H3'), ('GONE');\n"
            "INSERT INTO IOData (HolderNo, IODate, IOTime, ManualCard) VALUES ('H1', '2024-03-05', '08:00:00', 1), "
            "('ZZ', '2024-03-05', '08:00:00', 0), ('ZZ', '2024-03-05', '09:00:00', 1), ('', '2024-03-05', '10:00:00', 0), "
            "('', '2024-03-05', '11:00:00', 1);\n");
    QStringList added;
    QString error;
    ASSERT_TRUE(tidyPunchHolders(db, &added, &error)) << error.toStdString();
    EXPECT_EQ(added, QStringList{"H1"});
    EXPECT_EQ(rows(db, "SELECT HolderNo FROM AttendRule ORDER BY HolderNo"), QStringList({"H1", "H3"}));
    // Of the five punches, the two hand-entered ones at 09:00 and 11:00 go, since their holders do
    // not exist. Those with ManualCard 0 stay even for ZZ and for an empty holder number.
    EXPECT_EQ(rows(db, "SELECT HolderNo, IOTime FROM IOData ORDER BY IOTime"),
              QStringList({"H1|08:00:00", "ZZ|08:00:00", "|10:00:00"}));
}

TEST(DayViewRules, TheTidyFindsAHolderStoredWithABlankAndGivesNewHoldersTheDefaultRule)
{
    // 'H7 ' was stored with a trailing blank; its rule, balances and hand-entered punch carry the
    // trimmed number and belong to it. The new holder's rule is arranged by the week rule.
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    run(db, "INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H7 ', 'G', 1), ('N1', 'N', 1);\n"
            "INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('h7', 300, 120);\n"
            "INSERT INTO IOData (HolderNo, IODate, IOTime, ManualCard) VALUES ('H7', '2024-03-05', '08:00:00', 1);\n");
    QStringList added;
    QString error;
    ASSERT_TRUE(tidyPunchHolders(db, &added, &error)) << error.toStdString();
    // H7 must not be reported as added: its rule exists under 'h7', which matches 'H7 ' once
    // blanks and case are ignored. A plain comparison would delete that rule with its balances and
    // create an empty one.
    EXPECT_EQ(added, QStringList{"N1"});
    // The existing rule keeps 300, 120 and its KeepArrange of 0. The new one for N1 starts with
    // zero balances and KeepArrange 1.
    EXPECT_EQ(rows(db, "SELECT HolderNo, SpecialHoliday, BatchHoliday, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"h7|300|120|0", "N1|0|0|1"}));
    EXPECT_EQ(rows(db, "SELECT HolderNo, IOTime FROM IOData"), QStringList{"H7|08:00:00"});
}
