// The arrangement's writes on a database made from the template: month rows once, the week rule
// over a month with holidays, Arrange All in one transaction, the cells with the leave mark and
// its AH leave, and an analysis that reads what Arrange All arranged.
#include "ArrangeStore.h"
#include "ShiftStore.h"

#include "engine/AttendanceAnalyzer.h"
#include "engine/Clock.h"

#include "QueryPlan.h"
#include "ShiftTestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <thread>

using namespace qz::shifts;

namespace {

class ArrangeStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
#endif
        ASSERT_TRUE(qztest::openShiftTestDatabase(db, "arrange_store", dir)) << db.lastError().text().toStdString();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office')");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
             "('H1', 'Ann', 'D01', 1), ('H2', 'Bob', 'D01', 1), ('H3', 'Cy', 'D02', 1), ('H9', 'Off', 'D02', 0)");
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
             "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES "
             "('D1', 'Day', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1, 240)");
    }

    void TearDown() override
    {
        // The test server's tables outlive the case: a restriction of the user written here would
        // restrict the next program's cases too.
        if (db.isOpen()) {
            QSqlQuery(db).exec("DELETE FROM UserRightDept WHERE UserID = ''");
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("arrange_store");
    }

    ArrangeStore store() { return ArrangeStore(db, [this](const QString& detail) { logged << detail; }); }

    void exec(const QString& sql)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    QStringList rows(const QString& sql)
    {
        QStringList result;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            result << columns.join('|');
        }
        return result;
    }

    // A connection of another workstation to the same database, made in the thread that uses it.
    QSqlDatabase openOtherWorkstation(const QString& name)
    {
#ifdef QZ_TEST_MARIADB
        QSqlDatabase other = qztest::addTestMariaDb(name);
#else
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(dir.filePath("KELMAR.db"));
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
#endif
        other.open();
        return other;
    }

    QString cell(const char* holder, int day, int year = 2027, int month = 3)
    {
        const QStringList found = rows(QStringLiteral("SELECT Day%1 FROM ArrangeData WHERE HolderNo = '%2' AND "
                                                      "YearNo = %3 AND MonthNo = %4")
                                           .arg(day)
                                           .arg(QLatin1String(holder))
                                           .arg(year)
                                           .arg(month));
        return found.isEmpty() ? QStringLiteral("<no row>") : found.first();
    }

    QTemporaryDir dir;
    QSqlDatabase db;
    QStringList logged;
};

} // namespace

TEST_F(ArrangeStoreTest, MonthRowsAreCreatedOnce)
{
    const StoreResult first = store().createMonthRows(2027, 3);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    // Three month rows and three week rules, for the holders on service only.
    EXPECT_EQ(first.rows, 6);
    EXPECT_EQ(rows("SELECT HolderNo FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 3 ORDER BY HolderNo"),
              QStringList({"H1", "H2", "H3"}));
    EXPECT_EQ(rows("SELECT HolderNo, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"H1|1", "H2|1", "H3|1"}));
    EXPECT_EQ(logged, QStringList({"H1", "H2", "H3", "H1", "H2", "H3"}));
    logged.clear();
    const StoreResult second = store().createMonthRows(2027, 3);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.rows, 0);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(store().missingMonthRows(2027, 3), 0);
    EXPECT_EQ(store().missingMonthRows(2027, 4), 3);
}

// Two workstations choose the same new month at the same moment, month after month: both
// succeed, each holder gets one row a month and one week rule, and every row is logged once.
TEST_F(ArrangeStoreTest, TwoWorkstationsOpenTheSameNewMonthAtOnce)
{
    for (int i = 0; i < 150; ++i)
        exec(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                            "('M%1', 'Many', 'D01', 1)").arg(i, 3, 10, QLatin1Char('0')));
    const int holders = 153;
    const int months = 24;
    std::barrier together(2);
    struct Workstation {
        QList<StoreResult> results;
        QStringList logged;
    } workstations[2];
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            const QString name = QStringLiteral("arrange_workstation_%1").arg(w);
            {
                QSqlDatabase connection = openOtherWorkstation(name);
                ArrangeStore other(connection, [&, w](const QString& detail) { workstations[w].logged << detail; });
                for (int m = 0; m < months; ++m) {
                    together.arrive_and_wait();
                    workstations[w].results << other.createMonthRows(2030 + m / 12, m % 12 + 1);
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
    for (std::thread& thread : threads)
        thread.join();
    int created = 0;
    for (const Workstation& workstation : workstations) {
        ASSERT_EQ(workstation.results.size(), months);
        for (const StoreResult& result : workstation.results) {
            EXPECT_TRUE(result.ok) << result.error.toStdString();
            created += result.rows;
        }
    }
    EXPECT_EQ(created, holders * months + holders);
    EXPECT_EQ(workstations[0].logged.size() + workstations[1].logged.size(), created);
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT HolderNo) FROM ArrangeData WHERE YearNo >= 2030"),
              QStringList({QStringLiteral("%1|%2").arg(holders * months).arg(holders)}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AttendRule"), QStringList({QString::number(holders)}));
}

// Holder numbers that differ in the case of a letter outside ASCII are two keys, which SQLite
// stores as two holders: each gets its month row and its week rule, and Arrange All fills each
// row by its own rule. (The server's collation takes them for one key and stores one holder.)
TEST_F(ArrangeStoreTest, HoldersWhoseNumbersDifferOutsideAsciiCaseEachGetTheirRows)
{
#ifdef QZ_TEST_MARIADB
    GTEST_SKIP() << "the server stores one holder of the two numbers";
#endif
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
         "('É1', 'Émile', 'D01', 1), ('é1', 'Élodie', 'D01', 1)");
    const StoreResult created = store().createMonthRows(2027, 4);
    ASSERT_TRUE(created.ok) << created.error.toStdString();
    EXPECT_EQ(created.rows, 10);
    EXPECT_EQ(rows("SELECT HolderNo FROM AttendRule ORDER BY HolderNo"), QStringList({"H1", "H2", "H3", "É1", "é1"}));
    exec("UPDATE AttendRule SET Arrange1 = 'D1' WHERE HolderNo = 'é1'"); // Mondays
    ASSERT_TRUE(store().arrangeAll({"É1", "é1"}, 2027, 4, {}).ok);
    EXPECT_EQ(rows("SELECT HolderNo, Day5, Day6 FROM ArrangeData WHERE HolderNo IN ('É1', 'é1') ORDER BY HolderNo"),
              QStringList({"É1||", "é1|D1|"}));
}

// Holder numbers of which one spelling was stored with a blank after it by older data: A5 is
// stored "A5 " with its month row and week rule "A5", B6 is stored "B6" with its rows "B6 ".
// Opening the month adds no second row for either, and every command for one holder, given the
// number as the lists show it, acts on the holder's rows, on SQLite as on a server; the AH leave
// of a day off keeps the number as the holder stores it.
TEST_F(ArrangeStoreTest, EveryCommandFindsTheRowsOfANumberStoredWithABlankAfterIt)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('A5 ', 'Eve', 'D01', 1), "
         "('B6', 'Fay', 'D01', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('A5', 2027, 4), ('B6 ', 2027, 4)");
    exec("INSERT INTO AttendRule (HolderNo, KeepArrange) VALUES ('A5', 1), ('B6 ', 1)");
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    EXPECT_EQ(store().missingMonthRows(2027, 4), std::optional<int>(0));
    const QString padded = "SELECT HolderNo, %1 FROM %2 WHERE HolderNo LIKE 'A5%' OR HolderNo LIKE 'B6%' ORDER BY HolderNo";
    EXPECT_EQ(rows(padded.arg("YearNo", "ArrangeData")), QStringList({"A5|2027", "B6 |2027"}));
    EXPECT_EQ(rows(padded.arg("KeepArrange", "AttendRule")), QStringList({"A5|1", "B6 |1"}));

    for (const char* holder : {"A5", "B6"}) {
        SCOPED_TRACE(holder);
        EXPECT_EQ(store().setWeekCell(holder, WeekColumn::Monday, "D1"), Outcome::Done);
        EXPECT_EQ(store().arrangeHolder(holder, 2027, 4, {}), Outcome::Done);
        EXPECT_EQ(store().markLeave(holder, 2027, 4, 6), Outcome::Done);
        EXPECT_EQ(store().setCell(holder, 2027, 4, 7, "D1", holder), Outcome::Done);
    }
    EXPECT_EQ(rows(padded.arg("Arrange1", "AttendRule")), QStringList({"A5|D1", "B6 |D1"}));
    EXPECT_EQ(rows(padded.arg("Day5, Day6, Day7", "ArrangeData")), QStringList({"A5|D1|**|D1", "B6 |D1|**|D1"}));
    EXPECT_EQ(rows("SELECT HolderNo, LeaveDate FROM LeaveData ORDER BY HolderNo"),
              QStringList({"A5 |2027-04-06", "B6|2027-04-06"}));

    for (const char* holder : {"A5", "B6"}) {
        SCOPED_TRACE(holder);
        EXPECT_EQ(store().clearCell(holder, 2027, 4, 6), Outcome::Done);
        EXPECT_EQ(store().clearMonth(holder, 2027, 4), Outcome::Done);
        EXPECT_EQ(store().clearWeekRule(holder), Outcome::Done);
    }
    EXPECT_EQ(rows(padded.arg("Arrange1", "AttendRule")), QStringList({"A5|", "B6 |"}));
    EXPECT_EQ(rows(padded.arg("Day5, Day6, Day7", "ArrangeData")), QStringList({"A5|||", "B6 |||"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList({"0"}));
}

// The month list and the week-rule list, of every holder and of one department, list the holders
// of numbers stored with a blank after them by older data ("A5 " with its rows "A5", "B6" with its
// rows "B6 ") with their rows, on SQLite as on a server.
TEST_F(ArrangeStoreTest, TheListsFindTheRowsOfANumberStoredWithABlankAfterIt)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('A5 ', 'Eve', 'D01', 1), "
         "('B6', 'Fay', 'D01', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('A5', 2027, 4, 'D1'), ('B6 ', 2027, 4, 'D1')");
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, KeepArrange) VALUES ('A5', 'D1', 1), ('B6 ', 'D1', 1)");
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    const auto listed = [this](const qz::records::Statement& statement) {
        QStringList result;
        QSqlQuery query(db);
        EXPECT_TRUE(query.prepare(statement.sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : statement.values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next())
            result << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}.join('|');
        return result;
    };
    const QStringList works{"A5|Eve|D1", "B6 |Fay|D1", "H1|Ann|", "H2|Bob|"};
    const std::pair<qz::records::Statement, QStringList> scopes[] = {
        {{}, works + QStringList{"H3|Cy|"}}, {{" AND DepartmentData.DepartmentNo = ?", {"D01"}}, works}};
    for (const auto& [scope, holders] : scopes) {
        SCOPED_TRACE(scope.sql.toStdString());
        EXPECT_EQ(listed(monthListStatement(db, 2027, 4, scope)), holders);
        EXPECT_EQ(listed(weekRuleListStatement(db, scope)), holders);
    }
}

#ifndef QZ_TEST_MARIADB
// On SQLite the month list reads the month's rows first and looks each row's holder up once: one
// look-up of the holder key's index by the number as the row stores it, then the holder's row by
// its rowid. So does the week-rule list of every holder; one of a department reads the
// department's holders first, by the department index, and looks their rules up by the rules' key.
TEST_F(ArrangeStoreTest, TheListsLookEachRowsHolderUpOnce)
{
    const qz::records::Statement department{" AND DepartmentData.DepartmentNo = ?", {"D01"}};
    for (const qz::records::Statement& list :
         {monthListStatement(db, 2027, 4, {}), monthListStatement(db, 2027, 4, department), weekRuleListStatement(db, {})})
        qztest::expectOneHolderLookUpPerRow(qztest::queryPlan(db, list));
    const QStringList narrowed = qztest::topSteps(qztest::queryPlan(db, weekRuleListStatement(db, department)));
    EXPECT_TRUE(narrowed.contains("SEARCH HolderData USING INDEX HolderData_Department (DepartmentNo=?)"))
        << narrowed.join('\n').toStdString();
    EXPECT_TRUE(narrowed.filter("SCAN").isEmpty()) << narrowed.join('\n').toStdString();
}
#endif

TEST_F(ArrangeStoreTest, OrphansGoAndAttendTypesStay)
{
    // Keys compare without regard to case: a row of "h2" belongs to holder H2.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('GONE', 2027, 3), ('H1', 2027, 3), ('h2', 2027, 3)");
    exec("INSERT INTO AttendRule (HolderNo) VALUES ('GONE'), ('H1'), ('h2')");
    exec("DELETE FROM AttendType WHERE AttendNo = 'AJ'");
    exec("UPDATE AttendType SET AttendName = 'Kept' WHERE AttendNo = 'AH'");
    ASSERT_TRUE(store().purgeOrphans());
    ASSERT_TRUE(store().ensureAttendTypes());
    EXPECT_EQ(rows("SELECT HolderNo FROM ArrangeData ORDER BY HolderNo"), QStringList({"H1", "h2"}));
    EXPECT_EQ(rows("SELECT HolderNo FROM AttendRule ORDER BY HolderNo"), QStringList({"H1", "h2"}));
    EXPECT_EQ(rows("SELECT AttendNo, AttendName, AttendGroup FROM AttendType WHERE AttendNo IN ('AH', 'AJ') "
                   "ORDER BY AttendNo"),
              QStringList({"AH|Kept|3", "AJ|Overtime|1"}));
}

TEST_F(ArrangeStoreTest, ArrangeAllAppliesEveryWeekRuleInOneTransaction)
{
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    exec("UPDATE ArrangeData SET Day31 = 'X'");
    exec("UPDATE AttendRule SET Arrange3 = 'D1', Arrange1 = 'D1'");
    exec("UPDATE AttendRule SET VacationArrange = 1 WHERE HolderNo = 'H2'");
    exec("UPDATE AttendRule SET KeepArrange = 0 WHERE HolderNo = 'H3'");
    exec("UPDATE ArrangeData SET Day5 = 'OLD' WHERE HolderNo = 'H3'");
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo) VALUES (2027, 4, 7)"); // a Wednesday
    const std::optional<HolidayFlags> holidays = store().holidays(2027);
    ASSERT_TRUE(holidays);
    logged.clear();
    const StoreResult result = store().arrangeAll({"H1", "H2", "H3", "NOROW"}, 2027, 4, *holidays);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(logged, QStringList({"H1", "H2", "H3"}));
    EXPECT_EQ(cell("H1", 5, 2027, 4), "D1");  // Monday
    EXPECT_EQ(cell("H1", 6, 2027, 4), "");    // Tuesday
    EXPECT_EQ(cell("H1", 7, 2027, 4), "");    // holiday Wednesday
    EXPECT_EQ(cell("H2", 7, 2027, 4), "D1");  // VacationArrange 1
    EXPECT_EQ(cell("H1", 31, 2027, 4), "X");  // April has 30 days
    EXPECT_EQ(cell("H3", 5, 2027, 4), "");    // KeepArrange 0 empties the month
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE Day7 IS NULL OR Day5 IS NULL"), QStringList({"0"}));
    EXPECT_EQ(store().arrangeHolder("H3", 2027, 4, *holidays), Outcome::NotKept);
}

// The user the store writes for (nobody logged in: the user id "") restricted to D01, its row
// written in another case: a command for many holders writes those of D01 however their numbers
// are written (in another case, or stored from older data with a trailing blank) and names the
// others, trimmed, each once, whether they have a row for the month (H3) or not (H9 off service,
// GONE not on file); a holder of D01 without a row (H6) is neither named nor written. One holder
// alone is looked up by its number.
TEST_F(ArrangeStoreTest, ACommandForManyHoldersKeepsToTheUsersDepartmentsAsKeysCompare)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5 ', 'Old', 'D01', 1), "
         "('H6', 'Gone off', 'D01', 0)");
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    exec("UPDATE AttendRule SET Arrange1 = 'D1'"); // Mondays
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('', 'd01')");
    logged.clear();
    const StoreResult result =
        store().arrangeAll({"H1", "h2", "H5", "H6", "H3", " h3", "H9", "GONE"}, 2027, 4, {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.notYours, QStringList({"H3", "H9", "GONE"}));
    EXPECT_EQ(logged, QStringList({"H1", "h2", "H5"}));
    // The month row keeps the holder's number as stored.
    EXPECT_EQ(rows("SELECT HolderNo, Day5 FROM ArrangeData ORDER BY HolderNo"),
              QStringList({"H1|D1", "H2|D1", "H3|", "H5 |D1"}));
    EXPECT_EQ(store().arrangeHolder("H3", 2027, 4, {}), Outcome::NotYours);
    EXPECT_EQ(store().arrangeHolder("h1", 2027, 4, {}), Outcome::Done);
}

TEST_F(ArrangeStoreTest, CancelledArrangeAllLeavesEverything)
{
    ASSERT_TRUE(store().createMonthRows(2027, 3).ok);
    exec("UPDATE AttendRule SET Arrange1 = 'D1'");
    const StoreResult result = store().arrangeAll({"H1", "H2", "H3"}, 2027, 3, {}, [](int done) { return done < 2; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.rows, 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE Day1 <> ''"), QStringList({"0"}));
}

TEST_F(ArrangeStoreTest, LeaveMarkMatrix)
{
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    const QString leave = "SELECT HolderNo, LeaveDate, AttendNo, Unit, CountRatio, FromTime, ToTime, TotalTime, "
                          "Reason, Confirm FROM LeaveData ORDER BY DataNo";
    // F6 on a working day: the mark and one confirmed AH leave; a second F6 adds no second one.
    ASSERT_TRUE(store().setCell("H1", 2027, 4, 5, "D1", "D1") == Outcome::Done);
    EXPECT_EQ(store().markLeave("H1", 2027, 4, 5), Outcome::Done);
    EXPECT_EQ(store().markLeave("H1", 2027, 4, 5), Outcome::Done);
    EXPECT_EQ(cell("H1", 5, 2027, 4), "**");
    EXPECT_EQ(rows(leave), QStringList({"H1|2027-04-05|AH|30|1|00:00|00:00|0||1"}));
    // An unconfirmed AH leave is confirmed and overwritten; a confirmed one is left as it is.
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, Unit, FromTime, ToTime, TotalTime, Reason, Confirm) "
         "VALUES ('H2', '2027-04-06', 'AH', 1, '08:00', '09:00', 60, 'typed', 0), "
         "('H3', '2027-04-06', 'AH', 1, '08:00', '09:00', 60, 'kept', 1)");
    EXPECT_EQ(store().markLeave("H2", 2027, 4, 6), Outcome::Done);
    EXPECT_EQ(store().markLeave("H3", 2027, 4, 6), Outcome::Done);
    EXPECT_EQ(rows("SELECT HolderNo, Unit, FromTime, TotalTime, Reason, Confirm FROM LeaveData WHERE "
                   "LeaveDate = '2027-04-06' ORDER BY HolderNo"),
              QStringList({"H2|30|00:00|0||1", "H3|1|08:00|60|kept|1"}));
    // Day 31 of a 30-day month is refused by F6 and by Space.
    EXPECT_EQ(store().markLeave("H1", 2027, 4, 31), Outcome::NoDay);
    EXPECT_EQ(store().clearCell("H1", 2027, 4, 31), Outcome::NoDay);
    EXPECT_EQ(cell("H1", 31, 2027, 4), "");
    // Space on the mark deletes its AH leave; on a shift it only empties the cell.
    ASSERT_TRUE(store().setCell("H1", 2027, 4, 6, "D1", "D1") == Outcome::Done);
    EXPECT_EQ(store().clearCell("H1", 2027, 4, 5), Outcome::Done);
    EXPECT_EQ(store().clearCell("H1", 2027, 4, 6), Outcome::Done);
    EXPECT_EQ(cell("H1", 5, 2027, 4), "");
    EXPECT_EQ(cell("H1", 6, 2027, 4), "");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData WHERE HolderNo = 'H1'"), QStringList({"0"}));
    // A holder without a row for the month: nothing is written, the leave neither.
    EXPECT_EQ(store().markLeave("H9", 2027, 4, 5), Outcome::NoRow);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList({"2"}));
}

TEST_F(ArrangeStoreTest, EveryWriteOverAMarkRemovesItsLeave)
{
    // Each command overwrites H1's marked day 5; H1's marked day 6 (except where the command
    // covers the month) and H2's marked day 5 (where the command names H1 alone) keep theirs.
    const struct {
        const char* name;
        std::function<bool(ArrangeStore&)> run;
        QStringList leavesLeft;
    } cases[] = {
        {"double-click or paste", [](ArrangeStore& s) { return s.setCell("H1", 2027, 4, 5, "D1", "D1") == Outcome::Done; },
         {"H1|2027-04-06", "H2|2027-04-05"}},
        {"clear the day", [](ArrangeStore& s) { return s.clearDayForAll({"H1"}, 2027, 4, 5).ok; },
         {"H1|2027-04-06", "H2|2027-04-05"}},
        {"clear the day for everyone", [](ArrangeStore& s) { return s.clearDayForAll({"H1", "H2"}, 2027, 4, 5).ok; },
         {"H1|2027-04-06"}},
        {"clear the holder's month", [](ArrangeStore& s) { return s.clearMonth("H1", 2027, 4) == Outcome::Done; },
         {"H2|2027-04-05"}},
        {"clear everyone's month", [](ArrangeStore& s) { return s.clearMonthForAll({"H1", "H2"}, 2027, 4).ok; }, {}},
        {"Arrange All", [](ArrangeStore& s) { return s.arrangeAll({"H1"}, 2027, 4, {}).ok; }, {"H2|2027-04-05"}},
        {"copy", [](ArrangeStore& s) {
             MonthDays source;
             source.fill(QString());
             source[4] = "D1";
             source[5] = "**";
             return s.copyMonthDays("H1", 2027, 4, source);
         },
         {"H1|2027-04-06", "H2|2027-04-05"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM ArrangeData");
        exec("DELETE FROM LeaveData");
        ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
        exec("UPDATE AttendRule SET Arrange1 = 'D1'");
        for (const auto& [holder, day] : std::initializer_list<std::pair<const char*, int>>{{"H1", 5}, {"H1", 6}, {"H2", 5}})
            ASSERT_EQ(store().markLeave(holder, 2027, 4, day), Outcome::Done);
        ArrangeStore writer = store();
        ASSERT_TRUE(c.run(writer)) << writer.lastError().toStdString();
        EXPECT_NE(cell("H1", 5, 2027, 4), "**");
        EXPECT_EQ(rows("SELECT HolderNo, LeaveDate FROM LeaveData WHERE AttendNo = 'AH' ORDER BY HolderNo, LeaveDate"),
                  c.leavesLeft);
        // Every mark left still has its leave.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE Day5 = '**' OR Day6 = '**'"),
                  QStringList({QString::number(c.leavesLeft.size())}))
            << "rows with a mark left";
    }
}

TEST_F(ArrangeStoreTest, WeekRuleCells)
{
    ASSERT_TRUE(store().createMissingWeekRules().ok);
    EXPECT_EQ(store().setWeekCell("H1", WeekColumn::Monday, " D1 "), Outcome::Done);
    EXPECT_EQ(store().toggleSwitch("H1", WeekColumn::VacationArrange), Outcome::Done);
    EXPECT_EQ(store().toggleSwitch("H1", WeekColumn::KeepArrange), Outcome::Done);
    EXPECT_EQ(rows("SELECT Arrange1, VacationArrange, KeepArrange FROM AttendRule WHERE HolderNo = 'H1'"),
              QStringList({"D1|1|0"}));
    EXPECT_EQ(store().clearWeekRule("H1"), Outcome::Done);
    EXPECT_EQ(rows("SELECT Arrange1, VacationArrange FROM AttendRule WHERE HolderNo = 'H1'"), QStringList({"|1"}));
    EXPECT_EQ(store().setWeekCell("H2", WeekColumn::Sunday, QString()), Outcome::Done);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AttendRule WHERE Arrange7 IS NULL OR Arrange1 IS NULL"), QStringList({"0"}));
    EXPECT_EQ(store().clearWeekRulesForAll({"H1", "H2"}).rows, 2);
    EXPECT_EQ(rows("SELECT HolderNo, VacationArrange, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"H1|0|0", "H2|0|0", "H3|0|1"}));
}

TEST_F(ArrangeStoreTest, DepartmentShiftsLogOnlyWhatWasAdded)
{
    ShiftStore shifts(db, [this](const QString& detail) { logged << detail; });
    exec("INSERT INTO DepartmentShift (ShiftNo, DepartmentNo, ShiftSelect) VALUES ('D1', 'D01', 0), "
         "('GONE', 'D01', 1), ('D1', 'NOPE', 1)");
    const StoreResult first = shifts.completeDepartmentShifts({"D01", "D02"});
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.rows, 1);
    EXPECT_EQ(logged, QStringList({"D1"}));
    EXPECT_EQ(rows("SELECT ShiftNo, DepartmentNo, ShiftSelect FROM DepartmentShift ORDER BY DepartmentNo"),
              QStringList({"D1|D01|0", "D1|D02|1"}));
    logged.clear();
    EXPECT_EQ(shifts.completeDepartmentShifts({"D01", "D02"}).rows, 0);
    EXPECT_TRUE(logged.isEmpty());
    ASSERT_TRUE(shifts.deleteShift("D1"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DepartmentShift"), QStringList({"0"}));
}

// Where a shift is still named, as keys compare: the arranged days of dates that exist with
// their holders and span, the week rules and the proposed changes of shift (either side).
TEST_F(ArrangeStoreTest, ShiftReferencesCountWhereTheShiftIsNamed)
{
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1, Day2, Day3) VALUES ('H1', 2027, 3, 'D1', ' d1', "
         "'D10'), ('H2', 2027, 3, '', '**', '')");
    exec("UPDATE ArrangeData SET Day31 = 'D1' WHERE HolderNo = 'H2'");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30, Day4) VALUES ('H2', 2027, 2, 'D1', 'Ä1')");
    exec("INSERT INTO AttendRule (HolderNo, Arrange7, KeepArrange) VALUES ('H1', 'd1', 1)");
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange2, KeepArrange) VALUES ('H2', 'D10', 'D10', 1)");
    exec("INSERT INTO ChangeShift (HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift) VALUES "
         "('H1', '2027-03-01', 'D1', 'E2', 0), ('H2', '2027-03-02', 'E2', 'd1', 1), ('H3', '2027-03-02', 'E2', 'F3', 0)");
    ShiftStore shifts(db, {});
    const std::optional<ShiftReferences> named = shifts.references(" D1");
    ASSERT_TRUE(named) << shifts.lastError().toStdString();
    EXPECT_EQ(named->holders, 2);
    EXPECT_EQ(named->days, 3);
    EXPECT_EQ(named->firstDay, QDate(2027, 3, 1));
    EXPECT_EQ(named->lastDay, QDate(2027, 3, 31));
    EXPECT_EQ(named->weekRules, 1);
    EXPECT_EQ(named->proposals, 2);
    EXPECT_TRUE(named->any());
    // "ä1" and "Ä1" are different keys, whatever the server's collation takes them for.
    const std::optional<ShiftReferences> other = shifts.references("ä1");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->any());
    EXPECT_EQ(other->holders, 0);
}

TEST_F(ArrangeStoreTest, AnalysisReadsWhatArrangeAllArranged)
{
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
    exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1)");
    ASSERT_TRUE(store().createMonthRows(2027, 3).ok);
    exec("UPDATE AttendRule SET Arrange3 = 'D1' WHERE HolderNo IN ('H1', 'H2')"); // Wednesdays
    ASSERT_TRUE(store().arrangeAll({"H1", "H2"}, 2027, 3, {}).ok);
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H1', '2027-03-03', '07:50:00', 1, 1, 11), ('H1', '2027-03-03', '12:03:00', 1, 1, 12), "
         "('H2', '2027-03-03', '08:30:00', 1, 1, 11)");
    // The days analysed have passed by the clock of the run.
    const qz::attendance::FixedClock clock(QDate(2027, 3, 31));
    qz::attendance::AttendanceAnalyzer analyzer(db, clock);
    qz::attendance::AnalysisRequest request;
    request.departmentNo = "D01";
    request.from = QDate(2027, 3, 3);
    request.to = QDate(2027, 3, 4);
    const qz::attendance::AnalysisSummary summary = analyzer.analyse(request);
    ASSERT_TRUE(summary.ok) << summary.error.toStdString();
    const QStringList days = rows("SELECT HolderNo, Day3, Day4 FROM AttendResult WHERE YearNo = 2027 AND MonthNo = 3 "
                                  "AND HolderNo IN ('H1', 'H2') ORDER BY HolderNo");
    ASSERT_EQ(days.size(), 2);
    EXPECT_TRUE(days[0].startsWith("H1|VVVVVV")) << days[0].toStdString();
    EXPECT_TRUE(days[1].startsWith("H2|LALANC")) << days[1].toStdString();
    // Thursday has no shift: no day code of a shift.
    EXPECT_FALSE(days[0].section('|', 2).startsWith("XX"));
}

TEST_F(ArrangeStoreTest, CopiesSkipLeaveMarksAndTakeBothSwitches)
{
    ASSERT_TRUE(store().createMonthRows(2027, 4).ok);
    exec("UPDATE ArrangeData SET Day3 = 'KEEP', Day31 = 'Z' WHERE HolderNo = 'H2'");
    MonthDays source;
    source.fill(QString());
    source[0] = "D1";
    source[2] = "**";
    ASSERT_TRUE(store().copyMonthDays("H2", 2027, 4, source));
    EXPECT_EQ(cell("H2", 1, 2027, 4), "D1");
    EXPECT_EQ(cell("H2", 3, 2027, 4), "KEEP"); // a leave mark is not copied
    EXPECT_EQ(cell("H2", 31, 2027, 4), "");    // days the month lacks are copied as they are
    WeekRule rule;
    rule.shifts = {"A", "", "", "", "", "", "S"};
    rule.vacationArrange = 1;
    rule.keepArrange = 0;
    ASSERT_TRUE(store().copyWeekRule("H3", rule));
    EXPECT_EQ(rows("SELECT Arrange1, Arrange2, Arrange7, VacationArrange, KeepArrange FROM AttendRule WHERE HolderNo = 'H3'"),
              QStringList({"A||S|1|0"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AttendRule WHERE Arrange2 IS NULL"), QStringList({"0"}));
}
