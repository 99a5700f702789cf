// The working time's SQL once more on a MariaDB server, when the test run provides one: a year
// computed from two workstations in turn (the rows stay one per holder and year), a night shift,
// a month without arrangement, the report rows and the supervisor's months; two, three and four
// workstations computing at once; a write that lost its connection, and one that waited for
// its turn.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "SupervisorMonths.h"
#include "WorkTimeComputation.h"
#include "WorkTimeReport.h"
#include "qz/ServerLock.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace qz::worktime;

namespace {

const char* const kConnection = "qz_worktime_mariadb";

class MariaDbWorkTime : public qztest::MariaDbFixture {
protected:
    MariaDbWorkTime()
        : MariaDbFixture(kConnection, {"HolderData", "DepartmentData", "ShiftType", "ArrangeData", "IOData", "DoorUnit",
                                       "WorkTimeData", "AttendType", "LeaveData", "OverTimeData"})
    {
    }
    QStringList rows(const QString& sql)
    {
        QString error;
        const QStringList result = qztest::queryRows(db, sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
};

} // namespace

TEST_F(MariaDbWorkTime, AYearIsComputedAndReadBack)
{
    QString days, cells;
    for (int d = 1; d <= 31; ++d) {
        days += QStringLiteral(", Day%1").arg(d);
        cells += d == 31 ? QStringLiteral(", 'N1'") : QStringLiteral(", 'D1'");
    }
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate) VALUES "
        "('H1','Ann','D01',1,'2020-05-01'), ('H2','Bob','D02',1,NULL), ('H3','Cy','D01',0,NULL);\n"
        "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1);\n"
        "INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, StartTime2, EndTime2) VALUES "
        "('D1', 510, 0, '08:00', '12:00', '13:00', '17:30'), ('N1', 480, 0, '22:00', '06:00', '  :  ', '  :  ');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo") + days + QStringLiteral(") VALUES ('H1', 2024, 3") + cells
        + QStringLiteral(");\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2024-03-04', '07:50:00', 1), "
        "('H1', '2024-03-04', '17:45:00', 1), ('H1', '2024-03-31', '22:00:00', 1), ('H1', '2024-04-01', '06:00:00', 1), "
        "('H1', '2024-05-02', '9:00:00', 1), ('H1', '2024-05-02', '15:30:00', 1), ('H2', '2024-05-02', '24:00:00', 1);\n"
        "INSERT INTO AttendType (AttendNo, AttendName, AttendGroup, Visible) VALUES ('AJ', 'Overtime', 1, 1), "
        "('SH', 'Annual Holiday', 3, 1);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime) VALUES ('H1', '2024-03-05', 'AJ', 90);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime) VALUES ('H1', '2024-03-06', 'SH', 60);"),
        &error)) << error.toStdString();

    for (int workstation = 0; workstation < 2; ++workstation) {
        const WorkTimeOutcome outcome = WorkTimeComputation(db).run(WorkTimePeriod::wholeYear(2024), {});
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.skippedTimes, 1);
    }
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, ArrangeTime3, ActualTime3, ActualTime4, ActualTime5, SumArrangeTime, "
                   "SumActualTime FROM WorkTimeData ORDER BY HolderNo"),
              QStringList({"H1|2024|15780|990|0|390|15780|1380", "H2|2024|0|0|0|0|0|0"}));

    WorkTimeScope department;
    department.kind = WorkTimeScope::Department;
    department.departmentNo = QStringLiteral("d01");
    const auto report = readWorkTimeRows(db, 2024, 2024, department, &error);
    ASSERT_TRUE(report) << error.toStdString();
    ASSERT_EQ(report->rowCount(), 1);
    EXPECT_EQ(report->row(0).mid(0, 7), QStringList({"D01", "Works", "H1", "Ann", "2024", "15780", "1380"}));
    EXPECT_EQ(report->value(0, "StartDate"), "2020-05-01");

    const auto months = readSupervisorMonths(db, "h1", QDate(2024, 3, 1), QDate(2024, 3, 31), &error);
    ASSERT_TRUE(months) << error.toStdString();
    EXPECT_EQ((*months)[3].overtime, 90);
    ASSERT_EQ((*months)[3].leave.size(), 1u);
    EXPECT_EQ((*months)[3].leave[0].minutes, 60);
}

namespace {

// One computation of a workstation that runs beside others.
struct Station {
    WorkTimePeriod period;
    WorkTimeScope scope;
};

// Runs the computations at once, each on a connection of its own in a thread of its own; all
// have read everything before any writes (a workstation that waits for another's locks
// meanwhile is not waited for long). The outcomes in the order of the stations.
std::vector<WorkTimeOutcome> computeAtOnce(const std::vector<Station>& stations)
{
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;
    const int count = int(stations.size());
    std::vector<WorkTimeOutcome> outcomes(stations.size());
    const auto workstation = [&](int index) {
        const QString name = QStringLiteral("qz_worktime_station%1").arg(index);
        {
            QSqlDatabase own = qztest::addTestMariaDb(name);
            if (!own.open()) {
                outcomes[size_t(index)].error = own.lastError().text();
                return;
            }
            WorkTimeComputation computation(own);
            computation.setTurnWait(qz::sleepingWait(120));
            computation.setProgress([&](int done, int) {
                if (done == 1) {
                    std::unique_lock lock(mutex);
                    ++ready;
                    changed.notify_all();
                    changed.wait_for(lock, std::chrono::seconds(5), [&] { return ready == count; });
                }
                return true;
            });
            outcomes[size_t(index)] = computation.run(stations[size_t(index)].period, stations[size_t(index)].scope);
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(workstation, i);
    for (std::thread& thread : threads)
        thread.join();
    return outcomes;
}

// Forty holders on service, half of each department, each with a day of 390 worked minutes on
// 2024-03-04.
QString fortyHolders()
{
    QString script = QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1);\n");
    for (int i = 1; i <= 40; ++i) {
        const QString holder = QStringLiteral("H%1").arg(i, 2, 10, QChar(u'0'));
        script += QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                                 "('%1', 'Holder %1', '%2', 1);\n"
                                 "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('%1', '2024-03-04', "
                                 "'09:00:00', 1), ('%1', '2024-03-04', '15:30:00', 1);\n")
                      .arg(holder, i % 2 == 0 ? QStringLiteral("D01") : QStringLiteral("D02"));
    }
    return script;
}

} // namespace

// Two workstations compute at once, each for its own department, on a table without rows for
// the year: both read, then both write at the same moment. Neither fails for a deadlock, and
// every holder on service has one row.
TEST_F(MariaDbWorkTime, TwoWorkstationsComputingAtOnceBothSucceed)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, fortyHolders(), &error)) << error.toStdString();
    WorkTimeScope works, office;
    works.kind = office.kind = WorkTimeScope::Department;
    works.departmentNo = QStringLiteral("D01");
    office.departmentNo = QStringLiteral("D02");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(qztest::runScript(db, QStringLiteral("DELETE FROM WorkTimeData;"), &error)) << error.toStdString();
        const std::vector<WorkTimeOutcome> outcomes =
            computeAtOnce({{WorkTimePeriod::wholeYear(2024), works}, {WorkTimePeriod::wholeYear(2024), office}});
        for (const WorkTimeOutcome& outcome : outcomes)
            EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(rows("SELECT COUNT(*), SUM(ActualTime3) FROM WorkTimeData WHERE YearNo = 2024"),
                  QStringList({"40|15600"}));
    }
}

// Three and then four workstations compute overlapping periods of every holder at once on a
// table without rows for those years: each adds the rows the others add too, then rewrites
// them. None fails for a deadlock, and every holder on service has one row a year.
TEST_F(MariaDbWorkTime, ThreeAndFourWorkstationsComputingOverlappingPeriodsAtOnceAllSucceed)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, fortyHolders(), &error)) << error.toStdString();
    const std::vector<Station> stations = {{WorkTimePeriod::wholeYear(2024), {}},
                                           {{QDate(2023, 12, 1), QDate(2024, 3, 31)}, {}},
                                           {{QDate(2023, 1, 1), QDate(2024, 12, 31)}, {}},
                                           {{QDate(2024, 2, 1), QDate(2024, 6, 30)}, {}}};
    for (const int count : {3, 4}) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(QStringLiteral("%1 workstations, round %2").arg(count).arg(round).toStdString());
            ASSERT_TRUE(qztest::runScript(db, QStringLiteral("DELETE FROM WorkTimeData;"), &error)) << error.toStdString();
            const std::vector<WorkTimeOutcome> outcomes =
                computeAtOnce(std::vector<Station>(stations.begin(), stations.begin() + count));
            for (const WorkTimeOutcome& outcome : outcomes)
                EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
            EXPECT_EQ(rows("SELECT YearNo, COUNT(*), COUNT(DISTINCT HolderNo), SUM(ActualTime3) FROM WorkTimeData "
                           "GROUP BY YearNo ORDER BY YearNo"),
                      QStringList({"2023|40|40|0", "2024|40|40|15600"}));
        }
    }
}

namespace {

// A connection of its own, opened; nullopt when the server refuses it.
std::optional<QSqlDatabase> ownConnection(const QString& name)
{
    QSqlDatabase own = qztest::addTestMariaDb(name);
    if (!own.open())
        return std::nullopt;
    return own;
}

qint64 connectionId(QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT CONNECTION_ID()")) && query.next() ? query.value(0).toLongLong() : -1;
}

// Lets the test thread wait for a condition that another thread or the server brings about.
bool waitUntil(const std::function<bool()>& condition)
{
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        if (condition())
            return true;
    return condition();
}

} // namespace

// The server ends a workstation's connection while it writes under its turn, and the session's
// turn goes with it. The write runs again on the reopened connection and asks for its turn again
// there; here a third workstation has taken the turn meanwhile, so the write waits, and when its
// wait gives up nothing of it is stored.
TEST_F(MariaDbWorkTime, AWriteRunAgainOnAReopenedConnectionWaitsForItsTurnAgain)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, fortyHolders(), &error)) << error.toStdString();
    ASSERT_TRUE(WorkTimeComputation(db).run(WorkTimePeriod::wholeYear(2024), {}).ok);
    // H01 worked one more day, which a written computation would count.
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES "
                                      "('H01', '2024-03-05', '09:00:00', 1), ('H01', '2024-03-05', '15:30:00', 1);",
                                  &error))
        << error.toStdString();
    // This connection holds the year's rows, so that the write stops at its first change.
    ASSERT_TRUE(QSqlQuery(db).exec("START TRANSACTION"));
    ASSERT_TRUE(QSqlQuery(db).exec("SELECT HolderNo FROM WorkTimeData WHERE YearNo = 2024 FOR UPDATE"));

    std::atomic<qint64> writerId{0};
    std::atomic<bool> askedAgain{false};
    WorkTimeOutcome outcome;
    std::thread writer([&] {
        {
            std::optional<QSqlDatabase> own = ownConnection("qz_worktime_writer");
            ASSERT_TRUE(own);
            writerId = connectionId(*own);
            WorkTimeComputation computation(*own);
            computation.setTurnWait([&] {
                askedAgain = true;
                return false;
            });
            outcome = computation.run(WorkTimePeriod::wholeYear(2024), {});
        }
        QSqlDatabase::removeDatabase("qz_worktime_writer");
    });
    ASSERT_TRUE(waitUntil([&] {
        return writerId > 0
            && qztest::queryRows(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                                                    "AND STATE = 'Updating' AND INFO LIKE 'UPDATE WorkTimeData%'")
                                         .arg(qint64(writerId)))
                   == QStringList({"1"});
    })) << "the write holds its turn and waits for the rows";

    // A third workstation waits on the server for the turn: the server gives it the turn as soon
    // as the writer's session ends.
    std::atomic<qint64> thirdId{0};
    std::atomic<bool> thirdHeld{false};
    std::atomic<bool> thirdLetsGo{false};
    std::thread third([&] {
        {
            std::optional<QSqlDatabase> own = ownConnection("qz_worktime_third");
            ASSERT_TRUE(own);
            thirdId = connectionId(*own);
            QSqlQuery take(*own);
            take.prepare("SELECT GET_LOCK(?, 60)");
            take.addBindValue(qz::ServerLock::serverName(*own, kWorkTimeTurn));
            thirdHeld = take.exec() && take.next() && take.value(0).toInt() == 1;
            waitUntil([&] { return bool(thirdLetsGo); });
            QSqlQuery(*own).exec("DO RELEASE_ALL_LOCKS()");
        }
        QSqlDatabase::removeDatabase("qz_worktime_third");
    });
    ASSERT_TRUE(waitUntil([&] {
        return thirdId > 0
            && qztest::queryRows(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                    "WHERE ID = %1 AND STATE = 'User lock'")
                                         .arg(qint64(thirdId)))
                   == QStringList({"1"});
    })) << "the third workstation waits for the turn";

    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("KILL CONNECTION %1").arg(qint64(writerId))));
    ASSERT_TRUE(QSqlQuery(db).exec("ROLLBACK"));
    writer.join();
    thirdLetsGo = true;
    third.join();
    EXPECT_TRUE(thirdHeld);
    EXPECT_TRUE(askedAgain) << "the write asked for its turn again";
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.busy) << outcome.error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*), SUM(ActualTime3) FROM WorkTimeData WHERE YearNo = 2024"), QStringList({"40|15600"}));
}

// A workstation that waits for its turn while another one adds the year's rows finds those rows
// once its turn has come, and adds none of them again.
TEST_F(MariaDbWorkTime, RowsAddedByAnotherWorkstationWhileThisOneWaitedAreNotAddedAgain)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, fortyHolders(), &error)) << error.toStdString();
    auto turn = std::make_unique<qz::ServerLock>(db, kWorkTimeTurn, qz::ServerLock::Wait());
    ASSERT_TRUE(turn->held());

    std::atomic<bool> waiting{false};
    std::atomic<int> inserts{-1};
    WorkTimeOutcome outcome;
    std::thread writer([&] {
        {
            std::optional<QSqlDatabase> own = ownConnection("qz_worktime_waiting");
            ASSERT_TRUE(own);
            WorkTimeComputation computation(*own);
            const qz::ServerLock::Wait slept = qz::sleepingWait(60);
            computation.setTurnWait([&] {
                waiting = true;
                return slept();
            });
            outcome = computation.run(WorkTimePeriod::wholeYear(2024), {});
            // The INSERT statements the workstation's session ran.
            QSqlQuery status(*own);
            if (status.exec("SHOW SESSION STATUS LIKE 'Com_insert'") && status.next())
                inserts = status.value(1).toInt();
        }
        QSqlDatabase::removeDatabase("qz_worktime_waiting");
    });
    ASSERT_TRUE(waitUntil([&] { return bool(waiting); }));
    // The other workstation adds the year's rows under its turn.
    QString rowsOfTheYear;
    for (int i = 1; i <= 40; ++i)
        rowsOfTheYear += QStringLiteral("INSERT INTO WorkTimeData (HolderNo, YearNo) VALUES ('H%1', 2024);\n")
                             .arg(i, 2, 10, QChar(u'0'));
    ASSERT_TRUE(qztest::runScript(db, rowsOfTheYear, &error)) << error.toStdString();
    turn.reset();
    writer.join();
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT HolderNo), SUM(ActualTime3) FROM WorkTimeData WHERE YearNo = 2024"),
              QStringList({"40|40|15600"}));
}
