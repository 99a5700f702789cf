// The engine's SQL against a MariaDB server, when the test run provides one (tools/test.sh
// starts it and sets QZTEST_MYSQL_*): golden cases run there and give the expected rows, and two
// workstations that queue the same day or analyse the same month at once both succeed.
#include "EngineDatabase.h"
#include "KeptRows.h"
#include "MariaDbFixture.h"
#include "NightSequences.h"
#include "SyntheticSite.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/DatabaseFailure.h"
#include "qz/TemplateSchema.h"
#include "qz/attendance/ReAnalysisQueue.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <mutex>
#include <thread>

using namespace qz::attendance;

namespace {

const char* const kConnection = "qz_attendance_mariadb";

// The tables the engine reads and writes, and the cards the punch copy reads; other tests on the
// same server keep theirs.
const QStringList kEngineTables = {"AttendType", "AttendRule", "ShiftType", "ArrangeData", "AttendResult",
                                   "AbsentData", "ChangeShift", "ReAnalyseData", "LeaveData", "OverTimeData",
                                   "HolidayData", "DeviceUnit", "DoorUnit", "IOData", "HolderData",
                                   "DepartmentData", "UserRightDept", "CardData"};

// One test that runs the cases in turn, so that no two of them share the server's tables at once.
class MariaDbAnalysis : public qztest::MariaDbFixture {
protected:
    MariaDbAnalysis() : MariaDbFixture(kConnection) {}

    // Fresh engine tables in the server's dialect, with the seed rows of AttendType.
    void recreateTables()
    {
        qztest::EngineDatabase templ;
        ASSERT_TRUE(templ.open());
        ASSERT_TRUE(MariaDbFixture::recreateTables(templ.db(), kEngineTables));
        QSqlQuery seeds(templ.db());
        ASSERT_TRUE(seeds.exec("SELECT AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, CountRatio FROM AttendType"));
        while (seeds.next()) {
            QSqlQuery insert(db);
            insert.prepare("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, CountRatio)"
                           " VALUES (?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < 6; ++i)
                insert.addBindValue(seeds.value(i));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
    }

    // Fresh tables holding the month of the automatic-leave golden case (March 2024).
    void recreateTablesWithMonth()
    {
        ASSERT_NO_FATAL_FAILURE(recreateTables());
        QString error;
        ASSERT_TRUE(qztest::runScript(
            db, qztest::readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/auto_leave/input.sql")), &error))
            << error.toStdString();
    }

    void runCase(const QString& name);

    // Fresh engine tables at each call: made at the first, emptied afterwards.
    std::function<QSqlDatabase*()> serverTables()
    {
        return [this, made = false]() mutable -> QSqlDatabase* {
            if (!made) {
                recreateTables();
                made = !HasFatalFailure();
                return made ? &db : nullptr;
            }
            for (const QString& table : kEngineTables) {
                QSqlQuery empty(db);
                if (table != QLatin1String("AttendType") && !empty.exec(QStringLiteral("DELETE FROM ") + table)) {
                    ADD_FAILURE() << empty.lastError().text().toStdString();
                    return nullptr;
                }
            }
            return &db;
        };
    }

    // Runs work on a second workstation's connection in its own thread; its connection id is
    // told first.
    std::thread otherWorkstation(const QString& name, std::atomic<qint64>* connectionId,
                                 std::function<void(QSqlDatabase&)> work)
    {
        return std::thread([=] {
            {
                QSqlDatabase other = qztest::addTestMariaDb(name);
                if (other.open()) {
                    QSqlQuery id(other);
                    if (id.exec("SELECT CONNECTION_ID()") && id.next())
                        *connectionId = id.value(0).toLongLong();
                    work(other);
                } else {
                    *connectionId = -1;
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
    }

    // Waits until the connection runs a statement that the server holds (a lock wait), or
    // until done is set.
    void waitUntilHeld(const std::atomic<qint64>& connectionId, const std::atomic<bool>& done)
    {
        for (int i = 0; i < 3000 && !done; ++i) {
            if (connectionId > 0) {
                QSqlQuery q(db);
                q.prepare("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ? AND INFO IS NOT NULL"
                          " AND TIME_MS > 300");
                q.addBindValue(qint64(connectionId));
                if (q.exec() && q.next() && q.value(0).toInt() > 0)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

void MariaDbAnalysis::runCase(const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_NO_FATAL_FAILURE(recreateTables());
    const QString dir = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/") + name + u'/';
    QString error;
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(dir + "input.sql"), &error)) << error.toStdString();
    AttendanceAnalyzer analyzer(db);
    for (const QString& line : qztest::readTextFile(dir + "run.txt").split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("sql "))) {
            ASSERT_TRUE(qztest::runScript(db, line.mid(4) + QStringLiteral(";\n"), &error)) << error.toStdString();
            continue;
        }
        if (line.startsWith(QLatin1String("queue"))) {
            const QueueSummary s = analyzer.runQueue();
            ASSERT_TRUE(s.ok) << s.error.toStdString();
            continue;
        }
        AnalysisRequest request;
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (word.startsWith("from="))
                request.from = QDate::fromString(word.mid(5), Qt::ISODate);
            else if (word.startsWith("to="))
                request.to = QDate::fromString(word.mid(3), Qt::ISODate);
            else if (word.startsWith("department="))
                request.departmentNo = word.mid(11);
            else if (word == "shiftchange=automatic")
                request.shiftChange = ShiftChangeMode::Automatic;
            else if (word == "shiftchange=proposals")
                request.shiftChange = ShiftChangeMode::Proposals;
        }
        const AnalysisSummary s = analyzer.analyse(request);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
    }
    qztest::expectGoldenRows(db, dir + "expected.txt");
}

const char* const kGoldenCases[] = {"day_statuses", "night_shift", "night_then_absent", "leave_and_overtime",
                                    "auto_overtime", "auto_change_shift", "auto_change_shift_without_arrangement",
                                    "month_start", "month_start_open_day", "reanalysis_queue", "auto_leave",
                                    "trimmed_holder_keys", "partial_leave_absent_day", "overtime_on_absent_day",
                                    "two_leaves_on_absent_day", "off_service_holder", "overtime_after_midnight",
                                    "leave_beside_worked_time"};

TEST_F(MariaDbAnalysis, GoldenCasesGiveTheExpectedRows)
{
    for (const char* name : kGoldenCases)
        runCase(QString::fromLatin1(name));
}

// The range of each golden case that starts with a full analysis, analysed a second time over
// its own results, leaves every table as the first analysis left it.
TEST_F(MariaDbAnalysis, AnalysingTwiceLeavesTheSameTablesAsOnce)
{
    static const QRegularExpression firstRun(QStringLiteral("^analyse from=(\\S+) to=(\\S+)"));
    for (const char* name : kGoldenCases) {
        SCOPED_TRACE(name);
        const QString dir = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/") + QString::fromLatin1(name) + u'/';
        const auto range = firstRun.match(qztest::readTextFile(dir + "run.txt"));
        if (!range.hasMatch())
            continue;
        ASSERT_NO_FATAL_FAILURE(recreateTables());
        QString error;
        ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(dir + "input.sql"), &error)) << error.toStdString();
        AnalysisRequest request;
        request.from = QDate::fromString(range.captured(1), Qt::ISODate);
        request.to = QDate::fromString(range.captured(2), Qt::ISODate);
        AttendanceAnalyzer analyzer(db);
        ASSERT_TRUE(analyzer.analyse(request).ok);
        const QString once = qztest::analysisTables(db).join(u'\n');
        const AnalysisSummary again = analyzer.analyse(request);
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(qztest::analysisTables(db).join(u'\n').toStdString(), once.toStdString());
    }
}

// Fresh engine tables on the server for each call: made once, afterwards emptied (but for the
// seed rows of AttendType), which gives the same fresh start much sooner.
struct ServerTables final : qztest::nights::SequenceDatabase {
    std::function<QSqlDatabase*()> make;
    QSqlDatabase* fresh() override { return make(); }
};

// The order of analyses: every sequence of analyses and re-analyses of a site with day and night
// workers ends with the tables of one analysis of its months, on the server's tables.
TEST_F(MariaDbAnalysis, EverySequenceOfAnalysesEndsAsOneAnalysisOfTheMonths)
{
    ServerTables tables;
    tables.make = serverTables();
    qztest::nights::expectEverySequenceEndsAsOneAnalysis(tables);
}

// The rows the analysis keeps stand in every run, no automatic record written over their minutes.
TEST_F(MariaDbAnalysis, KeptRowsStandInEveryRunAndNoAutomaticRecordIsWrittenOverTheirMinutes)
{
    ServerTables tables;
    tables.make = serverTables();
    qztest::keptrows::expectKeptRowsStandInEveryRun(tables);
}

// One generated site analysed on SQLite and on the server, a department's month with and without
// automatic change of shift and then queued days of single holders, stores the same rows. Some holders'
// keys carry blanks after them (as a padded key column of another database delivers them): all
// or some of their punches, in one or two spellings, an arrangement, leave, overtime, a rule and
// a month's result row. Some confirmed overtime starts at the same time as another record of its
// day, entered after it.
TEST_F(MariaDbAnalysis, AGeneratedSiteGivesTheSameRowsOnBothDatabases)
{
    ASSERT_NO_FATAL_FAILURE(recreateTables());
    qztest::EngineDatabase sqlite;
    ASSERT_TRUE(sqlite.open());
    benchsupport::SiteSpec spec;
    spec.holders = 40;
    spec.month = QDate(2024, 3, 1);
    const QString paddedKeysAndSharedStarts = QStringLiteral(
        "UPDATE IOData SET HolderNo = 'H000011 ' WHERE HolderNo = 'H000011';\n"
        "UPDATE IOData SET HolderNo = 'H000012 ' WHERE HolderNo = 'H000012' AND IODate >= '2024-03-10' AND IODate < '2024-03-15';\n"
        "UPDATE IOData SET HolderNo = 'H000012  ' WHERE HolderNo = 'H000012' AND IODate >= '2024-03-15';\n"
        "UPDATE ArrangeData SET HolderNo = 'H000013 ' WHERE HolderNo = 'H000013';\n"
        "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo) VALUES ('H000017 ', 2024, 3);\n"
        "UPDATE AttendRule SET HolderNo = 'H000014 ' WHERE HolderNo = 'H000014';\n"
        "UPDATE LeaveData SET HolderNo = 'H000015 ' WHERE HolderNo = 'H000015';\n"
        "UPDATE OverTimeData SET HolderNo = 'H000016 ' WHERE HolderNo = 'H000016';\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm)"
        " SELECT HolderNo, OverTimeDate, 'JJ', FromTime, ToTime, TotalTime, 1 FROM OverTimeData WHERE HolderNo < 'H000011';\n");
    const QString queuedDays = QStringLiteral(
        "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) SELECT HolderNo, 2024, 3, 4 FROM HolderData"
        " WHERE HolderNo >= 'H000011' AND HolderNo <= 'H000017';\n"
        "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) SELECT HolderNo, 2024, 3, 20 FROM HolderData"
        " WHERE HolderNo >= 'H000011' AND HolderNo <= 'H000017';\n");
    // The month with automatic change of shift, then again without.
    AnalysisRequest month;
    month.departmentNo = QStringLiteral("D001");
    month.from = QDate(2024, 3, 1);
    month.to = QDate(2024, 3, 31);
    std::vector<QStringList> tables;
    for (QSqlDatabase* site : {&sqlite.db(), &db}) {
        QString error;
        ASSERT_TRUE(benchsupport::writeSyntheticSite(*site, spec, nullptr, &error)) << error.toStdString();
        ASSERT_TRUE(qztest::runScript(*site, paddedKeysAndSharedStarts, &error)) << error.toStdString();
        AttendanceAnalyzer analyzer(*site);
        for (const ShiftChangeMode mode : {ShiftChangeMode::Automatic, ShiftChangeMode::None}) {
            month.shiftChange = mode;
            const AnalysisSummary summary = analyzer.analyse(month);
            ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        }
        ASSERT_TRUE(qztest::runScript(*site, queuedDays, &error)) << error.toStdString();
        const QueueSummary queue = analyzer.runQueue();
        ASSERT_TRUE(queue.ok) << queue.error.toStdString();
        ASSERT_EQ(queue.processed, 14);
        // Rows that the statements' order leaves tied may come in another order on each database.
        QStringList rows = qztest::analysisTables(*site);
        rows.sort();
        tables.push_back(rows);
    }
    EXPECT_EQ(tables[1].join(u'\n').toStdString(), tables[0].join(u'\n').toStdString());
}

// The rows the server read on this connection so far through indexes and table scans.
qint64 rowsRead(QSqlDatabase& db)
{
    QSqlQuery status(db);
    EXPECT_TRUE(status.exec("SHOW SESSION STATUS WHERE Variable_name IN ('Handler_read_next', 'Handler_read_prev',"
                            " 'Handler_read_rnd_next')"));
    qint64 rows = 0;
    while (status.next())
        rows += status.value(1).toLongLong();
    return rows;
}

// Analysing a month again, when every holder already has his month row, reads a number of rows
// that grows with the holders, not with their square: no statement of the run reads the whole
// month's rows once per holder.
TEST_F(MariaDbAnalysis, ASecondAnalysisReadsRowsInProportionToTheHolders)
{
    ASSERT_NO_FATAL_FAILURE(recreateTables());
    constexpr int holders = 300;
    QString script = "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office');\n";
    for (int h = 1; h <= holders; ++h)
        script += QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard)"
                                 " VALUES ('H%1', 'Holder %1', 'D1', 1);\n")
                      .arg(h);
    QString error;
    ASSERT_TRUE(qztest::runScript(db, script, &error)) << error.toStdString();
    AnalysisRequest month;
    month.from = QDate(2024, 3, 1);
    month.to = QDate(2024, 3, 31);
    AttendanceAnalyzer analyzer(db);
    ASSERT_TRUE(analyzer.analyse(month).ok);
    const qint64 before = rowsRead(db);
    const AnalysisSummary again = analyzer.analyse(month);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_LT(rowsRead(db) - before, 20 * holders);
}

// Half the holders work a shift whose arrival window opens on the evening before, the other half
// a day shift (qztest::eveningBeforeSite): a run over the month reads the evening before of that
// half, and a run of the 15th analyses the 14th again for that half alone, both through the run's
// key lists in a temporary table. Both runs store the rows SQLite stores, punches with padded keys
// among them, also for more holders than a statement could bind keys of, and twice the holders
// read at most a little over twice the rows: the lists are joined through the key indexes, not
// searched once per row. The same where every holder works the shift from 00:00, whose punches
// from the evening before to the next morning are read at once.
TEST_F(MariaDbAnalysis, HoldersOfTheEveningBeforeAreChosenThroughKeyListsAsOnSQLite)
{
    for (const bool everyHolder : {false, true}) {
        SCOPED_TRACE(everyHolder ? "every holder in the evening" : "half the holders in the evening");
        std::map<int, qint64> rowsOfTheDay; // by holders
        for (const int holders : everyHolder ? std::vector<int>{200, 400} : std::vector<int>{200, 400, 2400}) {
            SCOPED_TRACE(holders);
            ASSERT_NO_FATAL_FAILURE(recreateTables());
            qztest::EngineDatabase sqlite;
            ASSERT_TRUE(sqlite.open());
            std::vector<QStringList> tables;
            for (QSqlDatabase* site : {&sqlite.db(), &db}) {
                QString error;
                ASSERT_TRUE(qztest::runScript(*site, qztest::eveningBeforeSite(holders, true, everyHolder), &error))
                    << error.toStdString();
                AttendanceAnalyzer analyzer(*site);
                AnalysisRequest request;
                request.from = QDate(2024, 3, 1);
                request.to = QDate(2024, 3, 31);
                ASSERT_TRUE(analyzer.analyse(request).ok);
                request.from = request.to = QDate(2024, 3, 15);
                const qint64 before = site == &db ? rowsRead(db) : 0;
                const AnalysisSummary day = analyzer.analyse(request);
                ASSERT_TRUE(day.ok) << day.error.toStdString();
                if (site == &db)
                    rowsOfTheDay[holders] = rowsRead(db) - before;
                QStringList rows = qztest::analysisTables(*site);
                rows.sort();
                tables.push_back(rows);
            }
            EXPECT_EQ(tables[1].join(u'\n').toStdString(), tables[0].join(u'\n').toStdString());
        }
        EXPECT_LT(rowsOfTheDay[400], rowsOfTheDay[200] * 5 / 2) << rowsOfTheDay[200] << " rows for 200 holders";
    }
}

// Two desktops queue the same holder-day at the same moment: the second waits for the first and
// both succeed with one queue row.
TEST_F(MariaDbAnalysis, TwoWorkstationsQueueTheSameDayAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(recreateTables());
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(queueHolderDay(db, "H1", QDate(2024, 3, 5)));
    std::atomic<qint64> otherId{0};
    std::atomic<bool> otherDone{false};
    bool queued = false;
    QString error;
    std::thread other = otherWorkstation("qz_attendance_mariadb_queue", &otherId, [&](QSqlDatabase& connection) {
        queued = queueHolderDay(connection, "h1", QDate(2024, 3, 5), &error);
        otherDone = true;
    });
    waitUntilHeld(otherId, otherDone);
    ASSERT_TRUE(db.commit());
    other.join();
    EXPECT_TRUE(queued) << error.toStdString();
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});
}

// Two desktops analyse the same month at once: the second waits for the first instead of
// failing, and the tables hold one analysis' rows.
TEST_F(MariaDbAnalysis, TwoWorkstationsAnalyseTheSameMonthAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(recreateTablesWithMonth());
    AnalysisRequest month;
    month.from = QDate(2024, 3, 1);
    month.to = QDate(2024, 3, 31);
    ASSERT_TRUE(AttendanceAnalyzer(db).analyse(month).ok);
    // Both analyses find stored strings to write again and rows to replace.
    ASSERT_TRUE(qztest::runScript(db, "UPDATE AttendResult SET Day5 = '';\n"));

    // The first analysis stops after reading, before it writes, until the second one is held.
    std::mutex mutex;
    std::condition_variable changed;
    bool firstPaused = false, firstGoesOn = false;
    AnalysisSummary first, second;
    std::atomic<qint64> firstId{0}, secondId{0};
    std::atomic<bool> firstDone{false}, secondDone{false};
    std::thread one = otherWorkstation("qz_attendance_mariadb_one", &firstId, [&](QSqlDatabase& connection) {
        AnalysisRequest request = month;
        request.progress = [&](int percent) {
            if (percent == 10) {
                std::unique_lock lock(mutex);
                firstPaused = true;
                changed.notify_all();
                changed.wait(lock, [&] { return firstGoesOn; });
            }
            return true;
        };
        first = AttendanceAnalyzer(connection).analyse(request);
        firstDone = true;
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstPaused; });
    }
    // The second analysis is told each time it found the first one's lock held.
    std::atomic<bool> secondAsked{false};
    std::thread two = otherWorkstation("qz_attendance_mariadb_two", &secondId, [&](QSqlDatabase& connection) {
        AttendanceAnalyzer analyzer(connection);
        const qz::ServerLock::Wait slept = qz::sleepingWait(60);
        analyzer.setTurnWait([&] {
            secondAsked = true;
            return slept();
        });
        second = analyzer.analyse(month);
        secondDone = true;
    });
    for (QDeadlineTimer deadline(10000); !secondAsked && !secondDone && !deadline.hasExpired();)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(secondAsked) << "the second analysis found the lock of the first";
    {
        std::lock_guard lock(mutex);
        firstGoesOn = true;
    }
    changed.notify_all();
    one.join();
    two.join();
    EXPECT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, ArrangeTime, AttendNo FROM AbsentData ORDER BY HolderNo, ArrangeTime"),
              (QStringList{"H1|0|XX", "H2|08:00|NC", "H2|12:00|NC"}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, FromTime, AttendNo FROM LeaveData ORDER BY HolderNo"),
              (QStringList{"H1|08:00|SL", "H2|08:00|SL"}));
}

// The server ends the analysis' connection after it has read its input: the run was rolled back
// by the server, and it runs once more on a reopened connection. When the second run loses its
// connection too, the failure is reported and nothing of either run is stored; the next
// analysis reopens the connection and works, and one that loses it once is stored once.
TEST_F(MariaDbAnalysis, AnAnalysisWhoseConnectionIsLostRunsOnceMoreAndIsNeverHalfWritten)
{
    ASSERT_NO_FATAL_FAILURE(recreateTablesWithMonth());
    QSqlDatabase server = qztest::addTestMariaDb("qz_attendance_mariadb_server");
    ASSERT_TRUE(server.open());
    auto killAfterReading = [&](int* kills) {
        return [&, kills](int percent) {
            if (percent == 10 && *kills > 0) {
                --*kills;
                QSqlQuery id(db);
                EXPECT_TRUE(id.exec("SELECT CONNECTION_ID()") && id.next());
                EXPECT_TRUE(QSqlQuery(server).exec(QString("KILL CONNECTION %1").arg(id.value(0).toLongLong())));
            }
            return true;
        };
    };
    AnalysisRequest month;
    month.from = QDate(2024, 3, 1);
    month.to = QDate(2024, 3, 31);

    int kills = 2;
    month.progress = killAfterReading(&kills);
    const AnalysisSummary lost = AttendanceAnalyzer(db).analyse(month);
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(kills, 0) << "it ran twice";
    EXPECT_EQ(qz::classifyFailure(qz::lastFailure(db)), qz::DatabaseFailure::ConnectionLost);
    EXPECT_EQ(qztest::queryRows(server, "SELECT COUNT(*) FROM AbsentData"), QStringList{"0"});
    EXPECT_EQ(qztest::queryRows(server, "SELECT COUNT(*) FROM LeaveData"), QStringList{"0"});

    const AnalysisSummary next = AttendanceAnalyzer(db).analyse(month);
    EXPECT_TRUE(next.ok) << next.error.toStdString();
    const QStringList absent{"H1|0|XX", "H2|08:00|NC", "H2|12:00|NC"};
    const QStringList leave{"H1|08:00|SL", "H2|08:00|SL"};
    const QString absentRows = "SELECT HolderNo, ArrangeTime, AttendNo FROM AbsentData ORDER BY HolderNo, ArrangeTime";
    const QString leaveRows = "SELECT HolderNo, FromTime, AttendNo FROM LeaveData ORDER BY HolderNo";
    EXPECT_EQ(qztest::queryRows(server, absentRows), absent);
    EXPECT_EQ(qztest::queryRows(server, leaveRows), leave);

    kills = 1;
    const AnalysisSummary again = AttendanceAnalyzer(db).analyse(month);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(kills, 0);
    EXPECT_EQ(qztest::queryRows(server, absentRows), absent);
    EXPECT_EQ(qztest::queryRows(server, leaveRows), leave);
    server.close();
    server = QSqlDatabase();
    QSqlDatabase::removeDatabase("qz_attendance_mariadb_server");
}

// The server ends the connection when the analysis starts writing: the failure names the
// database's own text and the first line of the statement that failed, not the statement's
// every row of placeholders.
TEST_F(MariaDbAnalysis, ALostWriteIsReportedWithTheDatabasesTextAndTheStatementsFirstLine)
{
    ASSERT_NO_FATAL_FAILURE(recreateTablesWithMonth());
    AnalysisRequest month;
    month.from = QDate(2024, 3, 1);
    month.to = QDate(2024, 3, 31);
    const AnalysisSummary first = AttendanceAnalyzer(db).analyse(month);
    ASSERT_TRUE(first.ok) << first.error.toStdString();

    // The day strings are written already: the first write of the next run is the absence rows'
    // multi-row INSERT.
    QSqlDatabase server = qztest::addTestMariaDb("qz_attendance_mariadb_killer");
    ASSERT_TRUE(server.open());
    int kills = 2;
    month.progress = [&](int percent) {
        if (percent == 80 && kills > 0) {
            --kills;
            QSqlQuery id(db);
            EXPECT_TRUE(id.exec("SELECT CONNECTION_ID()") && id.next());
            EXPECT_TRUE(QSqlQuery(server).exec(QString("KILL CONNECTION %1").arg(id.value(0).toLongLong())));
        }
        return true;
    };
    const AnalysisSummary lost = AttendanceAnalyzer(db).analyse(month);
    EXPECT_FALSE(lost.ok);
    const QString serverText = qz::lastFailure(db).databaseText().trimmed();
    ASSERT_FALSE(serverText.isEmpty());
    EXPECT_TRUE(lost.error.startsWith(serverText + " [INSERT INTO AbsentData (")) << lost.error.toStdString();
    EXPECT_EQ(lost.error.count(u'?'), 8) << "one row of placeholders: " << lost.error.toStdString();
    EXPECT_FALSE(lost.error.contains(u'\n'));
    server.close();
    server = QSqlDatabase();
    QSqlDatabase::removeDatabase("qz_attendance_mariadb_killer");
}

} // namespace
