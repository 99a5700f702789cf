// The flexible working time against the database: the punches each selection reads, the rows the
// daily and period computations write, and two workstations computing at once. Built once on
// SQLite and once (QZ_TEST_MARIADB) on the test MariaDB server.
#include "FlexibleExport.h"
#include "FlexibleTables.h"

#include "EngineDatabase.h"
#include "TwoWorkstations.h"
#include "ZipReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace qz::attendance;
using Kind = FlexibleSelection::Kind;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QStringList kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

class FlexibleTables : public qztest::TwoWorkstations {
protected:
    FlexibleTables()
        : TwoWorkstations("flexible", {"HolderData", "DepartmentData", "IOData", "DoorUnit", "LeaveData", "FlexibleWT",
                                       "FlexibleWTSix", "FlexibleWTSum"})
    {
    }

    void SetUp() override
    {
        TwoWorkstations::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Ann','D01',1), "
            "('H2','Bob','D02',1), ('H3','Cy','D01',0);\n"
            "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1,1), (2,0);\n"
            "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES "
            "('H1','2024-03-04','08:00:00',1), ('H1','2024-03-04','08:30:00',1), ('H1','2024-03-04','10:00:00',2), "
            "('H1','2024-03-04','12:00:00',1), ('H1','2024-03-04','13:00:00',1), ('H1','2024-03-04','17:30:00',1), "
            "('H1','2024-03-04','18:00:00',1), ('H1','2024-03-05','09:00:00',1), ('H1','2024-03-05','12:00:00',1), "
            "('H1','2024-03-31','08:00:00',1), ('H1','2024-03-31','12:00:00',1), ('H1','2024-04-01','08:00:00',1), "
            "('H1','2024-02-29','08:00:00',1), ('H2','2024-03-04','08:00:00',1), ('H2','2024-03-04','16:00:00',1), "
            "('H2','2024-03-04','17:00:00',1), ('H3','2024-03-01','08:00:00',1), ('H3','2024-03-01','09:00:00',1), "
            "('X9','2024-03-04','08:00:00',1), ('X9','2024-03-04','10:00:00',1), ('','2024-03-04','08:00:00',1), "
            "('','2024-03-04','18:00:00',1);\n"
            // H1 leaves the morning of the 31st; of H2's two leaves only the one starting first counts.
            "INSERT INTO LeaveData (HolderNo, LeaveDate, FromTime, ToTime, Confirm) VALUES "
            "('H1','2024-03-31','08:00','12:00',1), ('H1','2024-03-04','10:00','12:00',0), "
            "('H2','2024-03-04','10:00','08:00',1), ('H2','2024-03-04','09:00','16:00',1);"), &error)) << qPrintable(error);
    }

    static FlexibleRequest march(FlexibleSelection selection = {}, FlexibleStages stages = FlexibleStages::Three)
    {
        return {std::move(selection), QDate(2024, 3, 1), QDate(2024, 3, 31), stages, 60};
    }

    static std::vector<FlexibleDay> read(QSqlDatabase& on, const FlexibleRequest& request)
    {
        std::vector<FlexibleDay> days;
        QString error;
        EXPECT_EQ(readFlexibleDays(on, request, days, {}, &error), FlexibleOutcome::Done) << qPrintable(error);
        return days;
    }

    // A sheet row's cells joined by "|": dates as yyyy-MM-dd, numbers marked "#".
    static QString cells(const QVariantList& row)
    {
        QStringList texts;
        for (const QVariant& cell : row) {
            if (cell.typeId() == QMetaType::QDate)
                texts << cell.toDate().toString(Qt::ISODate);
            else if (cell.typeId() == QMetaType::LongLong || cell.typeId() == QMetaType::Int || cell.typeId() == QMetaType::Double)
                texts << u'#' + cell.toString();
            else
                texts << cell.toString();
        }
        return texts.join(u'|');
    }

    static QStringList dayTexts(const std::vector<FlexibleDay>& days)
    {
        QStringList texts;
        for (const FlexibleDay& day : days)
            texts << day.holderNo + u'|' + day.date.toString(Qt::ISODate) + u'|' + day.counted.join(u' ');
        return texts;
    }

    // A report statement run as the report engine runs it, for one session.
    QSqlQuery report(const QString& sql, const QString& sessionKey)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.prepare(sql)) << qPrintable(query.lastError().text());
        query.bindValue(QStringLiteral(":session"), sessionKey);
        EXPECT_TRUE(query.exec()) << qPrintable(query.lastError().text());
        return query;
    }

    QStringList rows(QSqlDatabase& on, const QString& sql)
    {
        QString error;
        const QStringList result = qztest::queryRows(on, sql, &error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return result;
    }

    // From now on the database refuses every daily row of holder X9 with the message "refused".
    void refuseDailyRowsOfX9()
    {
#ifdef QZ_TEST_MARIADB
        exec(db, "CREATE TRIGGER FlexibleWT_Refuse BEFORE INSERT ON FlexibleWT FOR EACH ROW BEGIN "
                 "IF NEW.HolderNo = 'X9' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
#else
        exec(db, "CREATE TRIGGER FlexibleWT_Refuse BEFORE INSERT ON FlexibleWT WHEN NEW.HolderNo = 'X9' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
#endif
    }
};

} // namespace

TEST_F(FlexibleTables, EachSelectionReadsItsPunchesAtAttendanceDoors)
{
    const QStringList h1 = {"H1|2024-03-04|08:00 12:00 13:00 17:30", "H1|2024-03-05|09:00 12:00", "H1|2024-03-31|08:00"};
    const QString h2 = "H2|2024-03-04|08:00 17:00";
    const QString h3 = "H3|2024-03-01|08:00 09:00";
    struct Case { const char* name; FlexibleSelection selection; QStringList days; };
    const Case cases[] = {
        // Holders off service and holder numbers without a holder row take part; punches without a
        // holder number do not.
        {"all", {}, h1 + QStringList{h2, h3, "X9|2024-03-04|08:00 10:00"}},
        {"user's departments", {Kind::All, {"D02"}, {}, {}}, {h2}},
        {"department", {Kind::Department, {}, "D01", {}}, h1 + QStringList{h3}},
        {"holder", {Kind::Holder, {}, "D01", "H1"}, h1},
        {"holder of another department", {Kind::Holder, {}, "D02", "H1"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayTexts(read(db, march(c.selection))), c.days) << c.name;
}

TEST_F(FlexibleTables, TheDailyRowsHoldTheCountedPunchesAndTheirSums)
{
    QString error;
    const std::vector<FlexibleDay> days = read(db, march({Kind::Holder, {}, "D01", "H1"}));
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, days, kWeekdays, &error)) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT HolderNo, FDate, AMS, AME, PMS, PME, OTS, OTE, SumAM, SumPM, SumOT, SumTotal, DayOfAWeek "
                       "FROM FlexibleWT ORDER BY FDate"),
              QStringList({"H1|2024-03-04|08:00|12:00|13:00|17:30|||04:00|04:30||08:30|Mon",
                           "H1|2024-03-05|09:00|12:00|||||03:00|||03:00|Tue",
                           "H1|2024-03-31|08:00|||||||||00:00|Sun"}));

    const std::vector<FlexibleDay> six = read(db, march({Kind::Holder, {}, "D02", "H2"}, FlexibleStages::Six));
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Six, six, kWeekdays, &error)) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT * FROM FlexibleWTSix"),
              QStringList({"H2|2024-03-04|08:00|17:00|||||||||||09:00|||09:00|ws1"}));

    // The report reads the session's rows with their holder's department and name.
    QSqlQuery query = report(flexibleDayReport(FlexibleStages::Three), "ws1");
    QStringList reported;
    while (query.next())
        reported << query.value(0).toString() + u'|' + query.value(2).toString() + u'|' + query.value("SumTotal").toString();
    EXPECT_EQ(reported, QStringList({"Works|Ann|08:30", "Works|Ann|03:00", "Works|Ann|00:00"}));
}

TEST_F(FlexibleTables, ThePeriodSumsHoldOneRowPerHolderWithThePeriodsDates)
{
    QString error;
    const std::vector<FlexibleDay> days = read(db, march());
    ASSERT_TRUE(writeFlexibleSums(db, "ws1", QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(days), &error)) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT HolderNo, StartDate, EndDate, SumTotal, SumHr, SumMin FROM FlexibleWTSum ORDER BY HolderNo"),
              QStringList({"H1|2024-03-01|2024-03-31|690|11|30", "H2|2024-03-01|2024-03-31|540|9|0",
                           "H3|2024-03-01|2024-03-31|60|1|0", "X9|2024-03-01|2024-03-31|120|2|0"}));
    QSqlQuery query = report(flexibleSumReport(), "ws1");
    QStringList reported;
    while (query.next())
        reported << query.value(2).toString() + u'|' + query.value("SumHr").toString();
    EXPECT_EQ(reported, QStringList({"Ann|11", "Cy|1", "Bob|9"})); // by department, then holder
}

TEST_F(FlexibleTables, TwoWorkstationsComputingAtOnceEachKeepTheirOwnRows)
{
    QString error;
    const std::vector<FlexibleDay> works = read(db, march({Kind::Department, {}, "D01", {}}));
    const std::vector<FlexibleDay> office = read(other, march({Kind::Department, {}, "D02", {}}));
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, works, kWeekdays, &error)) << qPrintable(error);
    ASSERT_TRUE(writeFlexibleDays(other, "ws2", FlexibleStages::Three, office, kWeekdays, &error)) << qPrintable(error);
    ASSERT_TRUE(writeFlexibleSums(other, "ws2", QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(office), &error));
    const QString mine = "SELECT HolderNo FROM FlexibleWT WHERE SessionKey = '%1' ORDER BY HolderNo, FDate";
    EXPECT_EQ(rows(db, mine.arg("ws1")), QStringList({"H1", "H1", "H1", "H3"}));
    EXPECT_EQ(rows(other, mine.arg("ws2")), QStringList({"H2"}));

    // A second run replaces only the rows of its own session.
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, read(db, march({Kind::Holder, {}, "D01", "H3"})),
                                  kWeekdays, &error)) << qPrintable(error);
    EXPECT_EQ(rows(db, mine.arg("ws1")), QStringList({"H3"}));
    EXPECT_EQ(rows(db, mine.arg("ws2")), QStringList({"H2"}));

    // Closing one window removes its rows of every table, and nobody else's.
    ASSERT_TRUE(clearFlexibleSession(other, "ws2", &error)) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT SessionKey, HolderNo FROM FlexibleWT"), QStringList({"ws1|H3"}));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM FlexibleWTSum"), QStringList({"0"}));
}

#ifdef QZ_TEST_MARIADB
// The other workstation has deleted its rows and not yet inserted the new ones when this one
// replaces its own: neither waits for the other's gaps, so neither is chosen to fail for a
// deadlock, as both were when each held the gap the other inserted into.
TEST_F(FlexibleTables, TwoWorkstationsReplacingTheirRowsAtOnceBothSucceed)
{
    const std::vector<FlexibleDay> days = read(db, march({Kind::Department, {}, "D01", {}}));
    exec(other, "START TRANSACTION");
    exec(other, "DELETE FROM FlexibleWT WHERE SessionKey = 'ws2'");
    std::atomic<bool> done{false};
    bool written = false;
    QString error;
    std::thread workstation([&] {
        {
            QSqlDatabase own = qztest::addTestMariaDb(QStringLiteral("flexible_three"));
            if (own.open())
                written = writeFlexibleDays(own, "ws1", FlexibleStages::Three, days, kWeekdays, &error);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("flexible_three"));
        done = true;
    });
    // Until its insert waits for the other transaction (or it is through).
    for (int i = 0; i < 500 && !done; ++i) {
        QSqlQuery held(db);
        if (held.exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO FlexibleWT%' "
                      "AND TIME_MS > 200") && held.next() && held.value(0).toInt() > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QSqlQuery insert(other);
    EXPECT_TRUE(insert.exec("INSERT INTO FlexibleWT (HolderNo, SumTotal, SessionKey) VALUES ('H2', '09:00', 'ws2')"))
        << qPrintable(insert.lastError().text());
    exec(other, "COMMIT");
    workstation.join();
    EXPECT_TRUE(written) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT SessionKey, COUNT(*) FROM FlexibleWT GROUP BY SessionKey ORDER BY SessionKey"),
              QStringList({"ws1|4", "ws2|1"}));
}
#endif

#ifdef QZ_TEST_MARIADB
// Three and then four workstations replace their daily rows and period sums at the same moment,
// round after round: none fails for a deadlock, and each keeps its own rows.
TEST_F(FlexibleTables, ThreeAndFourWorkstationsWritingAtOnceAllSucceed)
{
    const std::vector<FlexibleDay> days = read(db, march());
    for (const int count : {3, 4}) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(QStringLiteral("%1 workstations, round %2").arg(count).arg(round).toStdString());
            std::atomic<int> ready{0};
            std::vector<int> written(static_cast<size_t>(count), 0);
            std::vector<QString> errors(static_cast<size_t>(count));
            std::vector<std::thread> stations;
            for (int i = 0; i < count; ++i) {
                stations.emplace_back([&, i] {
                    const QString name = QStringLiteral("flexible_station%1").arg(i);
                    {
                        QSqlDatabase own = qztest::addTestMariaDb(name);
                        const bool open = own.open();
                        ++ready;
                        while (ready < count)
                            std::this_thread::yield();
                        const QString key = QStringLiteral("ws%1").arg(i);
                        written[size_t(i)] = open
                            && writeFlexibleDays(own, key, i % 2 == 0 ? FlexibleStages::Three : FlexibleStages::Six,
                                                 days, kWeekdays, &errors[size_t(i)])
                            && writeFlexibleSums(own, key, QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(days),
                                                 &errors[size_t(i)]);
                    }
                    QSqlDatabase::removeDatabase(name);
                });
            }
            for (std::thread& station : stations)
                station.join();
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(written[size_t(i)]) << qPrintable(errors[size_t(i)]);
            const QString sessions = "SELECT SessionKey, COUNT(*) FROM %1 GROUP BY SessionKey ORDER BY SessionKey";
            QStringList daily, sums;
            for (int i = 0; i < count; ++i) {
                daily << QStringLiteral("ws%1|%2").arg(i).arg(days.size());
                sums << QStringLiteral("ws%1|%2").arg(i).arg(holderTotals(days).size());
            }
            QStringList bothDaily = rows(db, sessions.arg("FlexibleWT")) + rows(db, sessions.arg("FlexibleWTSix"));
            bothDaily.sort();
            EXPECT_EQ(bothDaily, daily);
            EXPECT_EQ(rows(db, sessions.arg("FlexibleWTSum")), sums);
        }
    }
}
#endif

// The rows of a session whose program was killed are removed; those of live sessions, and of
// sessions that cannot be told (another form of key), stay.
TEST_F(FlexibleTables, TheRowsOfEndedSessionsAreRemoved)
{
    QString error;
    const QString live = newFlexibleSessionKey(other);
    QString ended;
#ifdef QZ_TEST_MARIADB
    {
        QSqlDatabase killed = qztest::addTestMariaDb(QStringLiteral("flexible_killed"));
        ASSERT_TRUE(killed.open());
        ended = newFlexibleSessionKey(killed);
        killed.close(); // as when its program dies: the server ends the connection
    }
    QSqlDatabase::removeDatabase(QStringLiteral("flexible_killed"));
#else
    // The same host and process id, but another start: another program that has ended.
    QStringList parts = live.split(u'.');
    parts[2] = QString::number(parts[2].toLongLong() + 1);
    ended = parts.join(u'.');
#endif
    EXPECT_EQ(flexibleSessionAlive(db, live), std::optional<bool>(true));
    EXPECT_EQ(flexibleSessionAlive(db, ended), std::optional<bool>(false));
    EXPECT_EQ(flexibleSessionAlive(db, "unknown"), std::nullopt);
    const std::vector<FlexibleDay> days = read(db, march({Kind::Holder, {}, "D02", "H2"}));
    for (const QString& key : {live, ended, QStringLiteral("unknown")}) {
        ASSERT_TRUE(writeFlexibleDays(db, key, FlexibleStages::Three, days, kWeekdays, &error)) << qPrintable(error);
        ASSERT_TRUE(writeFlexibleSums(db, key, QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(days), &error));
    }
    EXPECT_EQ(purgeEndedFlexibleSessions(db, &error), std::optional<int>(1)) << qPrintable(error);
    const QString keys = "SELECT DISTINCT SessionKey FROM %1 ORDER BY SessionKey";
    QStringList left = {live, "unknown"};
    left.sort();
    EXPECT_EQ(rows(db, keys.arg("FlexibleWT")), left);
    EXPECT_EQ(rows(db, keys.arg("FlexibleWTSum")), left);
    endFlexibleSession(other, live);
}

#ifdef QZ_TEST_MARIADB
// The server ends the window's connection before its rows are written: the write runs again on
// the reopened connection, whose session takes the session's lock again, so another workstation
// does not take the rows for those of a program that has ended.
TEST_F(FlexibleTables, RowsWrittenOnAReopenedConnectionStayWithTheirLiveSession)
{
    QString error;
    const QString key = newFlexibleSessionKey(db);
    const std::vector<FlexibleDay> days = read(db, march({Kind::Holder, {}, "D02", "H2"}));
    qint64 id = 0;
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT CONNECTION_ID()") && query.next());
        id = query.value(0).toLongLong();
    }
    exec(other, QStringLiteral("KILL CONNECTION %1").arg(id));
    // The server gives the lock back once the killed session has ended.
    QDeadlineTimer deadline(10000);
    while (flexibleSessionAlive(other, key) != std::optional<bool>(false) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(flexibleSessionAlive(other, key), std::optional<bool>(false));

    ASSERT_TRUE(writeFlexibleDays(db, key, FlexibleStages::Three, days, kWeekdays, &error)) << qPrintable(error);
    ASSERT_TRUE(writeFlexibleSums(db, key, QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(days), &error))
        << qPrintable(error);
    EXPECT_EQ(flexibleSessionAlive(other, key), std::optional<bool>(true));
    EXPECT_EQ(purgeEndedFlexibleSessions(other, &error), std::optional<int>(0)) << qPrintable(error);
    const QString keys = "SELECT DISTINCT SessionKey FROM %1";
    EXPECT_EQ(rows(other, keys.arg("FlexibleWT")), QStringList{key});
    EXPECT_EQ(rows(other, keys.arg("FlexibleWTSum")), QStringList{key});

    // The window's end gives the lock back: the session is over.
    endFlexibleSession(db, key);
    EXPECT_EQ(flexibleSessionAlive(other, key), std::optional<bool>(false));
}
#endif

TEST_F(FlexibleTables, AFailedOrCancelledRunLeavesTheEarlierRows)
{
    QString error;
    const std::vector<FlexibleDay> days = read(db, march());
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, days, kWeekdays, &error)) << qPrintable(error);
    const QStringList before = rows(db, "SELECT * FROM FlexibleWT ORDER BY HolderNo, FDate");
    ASSERT_EQ(before.size(), 6);

    // The database refuses the last row: nothing of the run stays.
    refuseDailyRowsOfX9();
    std::vector<FlexibleDay> changed = days;
    changed.front().counted = QStringList{"07:00"};
    EXPECT_FALSE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, changed, kWeekdays, &error));
    EXPECT_TRUE(error.contains("refused")) << qPrintable(error);
    EXPECT_EQ(rows(db, "SELECT * FROM FlexibleWT ORDER BY HolderNo, FDate"), before);

    // Cancel stops the reading: no holder-day comes back to be written.
    std::vector<FlexibleDay> cancelled;
    QList<int> seen;
    EXPECT_EQ(readFlexibleDays(db, march(), cancelled, [&](int done, int total) { seen << done << total; return done < 3; }),
              FlexibleOutcome::Cancelled);
    EXPECT_TRUE(cancelled.empty());
    EXPECT_EQ(seen, QList<int>({1, 17, 2, 17, 3, 17})); // punches without a holder number are not counted


    // A punch whose time is empty or forms no time is left out and counted; every holder's
    // other punches still count.
    exec(db, "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H2','2024-03-06','25:10:00',1), "
             "('H2','2024-03-06','',1), ('H2','2024-03-06','09:00:00',1), ('H2','2024-03-06','12:00:00',1)");
    std::vector<FlexibleDay> read;
    int skipped = -1;
    EXPECT_EQ(readFlexibleDays(db, march({Kind::Holder, {}, "D02", "H2"}), read, {}, &error, &skipped), FlexibleOutcome::Done);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(dayTexts(read), QStringList({"H2|2024-03-04|08:00 17:00", "H2|2024-03-06|09:00 12:00"}));
}

// The computations pair the punches holder by holder and keep only what the rows hold: they
// write what reading the days and writing them writes.
TEST_F(FlexibleTables, TheComputationsWriteTheRowsOfTheDaysRead)
{
    struct Case { const char* name; FlexibleRequest request; bool sums; };
    const Case cases[] = {
        {"three stages", march(), false},
        {"six stages", march({}, FlexibleStages::Six), false},
        {"a department", march({Kind::Department, {}, "D01", {}}), false},
        {"sums", march(), true},
    };
    for (const Case& c : cases) {
        QString error;
        const std::vector<FlexibleDay> days = read(db, c.request);
        const QString table = c.sums ? "FlexibleWTSum" : c.request.stages == FlexibleStages::Six ? "FlexibleWTSix" : "FlexibleWT";
        const QString order = c.sums ? "HolderNo" : "HolderNo, FDate";
        if (c.sums) {
            ASSERT_TRUE(writeFlexibleSums(db, "ws1", c.request.from, c.request.to, holderTotals(days), &error)) << qPrintable(error);
            EXPECT_EQ(computeFlexibleSums(db, "ws2", c.request, {}, &error), FlexibleOutcome::Done) << qPrintable(error);
        } else {
            ASSERT_TRUE(writeFlexibleDays(db, "ws1", c.request.stages, days, kWeekdays, &error)) << qPrintable(error);
            EXPECT_EQ(computeFlexibleDays(db, "ws2", c.request, kWeekdays, {}, &error), FlexibleOutcome::Done) << qPrintable(error);
        }
        const QString session = "SELECT * FROM " + table + " WHERE SessionKey = '%1' ORDER BY " + order;
        const QStringList written = rows(db, session.arg("ws1"));
        EXPECT_FALSE(written.isEmpty()) << c.name;
        EXPECT_EQ(rows(db, session.arg("ws2")).replaceInStrings("|ws2", "|ws1"), written) << c.name;
    }
}

TEST_F(FlexibleTables, AComputationCancelledOrRefusedLeavesTheEarlierRows)
{
    QString error;
    ASSERT_EQ(computeFlexibleDays(db, "ws1", march(), kWeekdays, {}, &error), FlexibleOutcome::Done) << qPrintable(error);
    const QString session = "SELECT * FROM FlexibleWT ORDER BY HolderNo, FDate";
    const QStringList before = rows(db, session);
    ASSERT_EQ(before.size(), 6);

    // The progress box is told every punch out of all the period's; cancelling stops the run.
    QList<int> seen;
    const FlexibleProgress cancelAtTwo = [&](int done, int total) { seen << done << total; return done < 2; };
    EXPECT_EQ(computeFlexibleDays(db, "ws1", march({}, FlexibleStages::Three), kWeekdays, cancelAtTwo), FlexibleOutcome::Cancelled);
    EXPECT_EQ(seen, QList<int>({1, 17, 2, 17}));
    EXPECT_EQ(computeFlexibleSums(db, "ws1", march(), cancelAtTwo), FlexibleOutcome::Cancelled);
    EXPECT_EQ(rows(db, session), before);
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM FlexibleWTSum"), QStringList({"0"}));

    refuseDailyRowsOfX9();
    const FlexibleRequest later{{}, QDate(2024, 3, 1), QDate(2024, 3, 31), FlexibleStages::Three, 0};
    EXPECT_EQ(computeFlexibleDays(db, "ws1", later, kWeekdays, {}, &error), FlexibleOutcome::WriteFailed);
    EXPECT_TRUE(error.contains("refused")) << qPrintable(error);
    EXPECT_EQ(rows(db, session), before);
}

TEST_F(FlexibleTables, PunchesArePairedInTheOrderOfTheirTimesWhateverTheirPadding)
{
    // Stored as texts, "7:55:00" sorts after "17:05:00"; hour 24 is the end of the same date.
    exec(db, "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H2','2024-03-08','17:05:00',1), "
             "('H2','2024-03-08','7:55:00',1), ('H2','2024-03-09','24:05:00',1), ('H2','2024-03-09','23:50:00',1), "
             "('H2','2024-03-09','9:00',1)");
    FlexibleRequest request = march({Kind::Holder, {}, "D02", "H2"});
    request.leastPeriod = 10;
    const std::vector<FlexibleDay> days = read(db, request);
    EXPECT_EQ(dayTexts(days), QStringList({"H2|2024-03-04|08:00 17:00", "H2|2024-03-08|07:55 17:05",
                                           "H2|2024-03-09|09:00 23:50 00:05"}));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[1].totalMinutes(), 550);
    EXPECT_EQ(days[2].totalMinutes(), 890);
}

// Holder numbers that differ in the case of a letter outside ASCII are two holders: each day
// pairs the holder's own punches, and a leave ends only its own holder's punch. "e1" is E1.
TEST_F(FlexibleTables, HoldersWhoseNumbersDifferOutsideAsciiCaseArePairedApart)
{
#ifdef QZ_TEST_MARIADB
    GTEST_SKIP() << "the server orders the punches of keys its collation takes for one as one holder's";
#endif
    exec(db, "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('É1','2024-03-06','08:00:00',1), "
             "('É1','2024-03-06','10:00:00',1), ('é1','2024-03-06','10:00:00',1), ('É1','2024-03-06','12:00:00',1), "
             "('é1','2024-03-06','15:00:00',1), ('E1','2024-03-06','07:00:00',1), ('e1','2024-03-06','09:00:00',1)");
    exec(db, "INSERT INTO LeaveData (HolderNo, LeaveDate, FromTime, ToTime, Confirm) VALUES ('é1','2024-03-06','08:00','10:00',1)");
    QStringList days = dayTexts(read(db, march()));
    days.removeIf([](const QString& day) { return !day.contains(QLatin1String("2024-03-06")); });
    EXPECT_EQ(days, QStringList({"E1|2024-03-06|07:00 09:00", "É1|2024-03-06|08:00 10:00 12:00", "é1|2024-03-06|15:00"}));
}

TEST_F(FlexibleTables, TheWorkbooksHoldTheSessionsRowsAndReplaceTheFileOnlyWhenComplete)
{
    QString error;
    const std::vector<FlexibleDay> days = read(db, march({Kind::Department, {}, "D01", {}}));
    ASSERT_TRUE(writeFlexibleDays(db, "ws1", FlexibleStages::Three, days, kWeekdays, &error)) << qPrintable(error);
    ASSERT_TRUE(writeFlexibleDays(other, "ws2", FlexibleStages::Three, read(other, march()), kWeekdays, &error));
    const auto caption = [](const QString& key) { return "<" + key + ">"; };
    const std::optional<SheetRows> sheet = flexibleDaySheet(db, "ws1", FlexibleStages::Three, "0D12H30M", caption, &error);
    ASSERT_TRUE(sheet) << qPrintable(error);
    QStringList lines;
    for (const QVariantList& row : *sheet)
        lines << cells(row);
    EXPECT_EQ(lines, QStringList({"<HolderNo>|<FDate>|<AMS>|<AME>|<PMS>|<PME>|<OTS>|<OTE>|<SumAM>|<SumPM>|<SumOT>|<SumTotal>",
                                  "H1|2024-03-04|08:00|12:00|13:00|17:30|||04:00|04:30||08:30",
                                  "H1|2024-03-05|09:00|12:00|||||03:00|||03:00",
                                  "H1|2024-03-31|08:00|||||||||00:00",
                                  "H3|2024-03-01|08:00|09:00|||||01:00|||01:00",
                                  "|||||||||||0D12H30M"}));

    ASSERT_TRUE(writeFlexibleSums(db, "ws1", QDate(2024, 3, 1), QDate(2024, 3, 31), holderTotals(days), &error));
    const std::optional<SheetRows> sums = flexibleSumSheet(db, "ws1", caption, &error);
    ASSERT_TRUE(sums) << qPrintable(error);
    ASSERT_EQ(sums->size(), 3u);
    // The sums as the report shows them: with the holder's name, hours and minutes as numbers.
    EXPECT_EQ(cells(sums->at(0)), "<HolderNo>|<HolderName>|<StartDate>|<EndDate>|<SumHr>|<SumMin>");
    EXPECT_EQ(cells(sums->at(1)), "H1|Ann|2024-03-01|2024-03-31|#11|#30");

    // Saved over an older file, which is replaced; a folder that does not exist fails, says so
    // and leaves nothing.
    QTemporaryDir dir;
    const QString path = dir.filePath("20240401.xlsx");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(saveSheet(*sheet, path, &error)) << qPrintable(error);
    const std::optional<QByteArray> strings = reportdatatest::readZipMember(path, "xl/sharedStrings.xml");
    ASSERT_TRUE(strings);
    EXPECT_TRUE(strings->contains("<t>0D12H30M</t>"));
    EXPECT_TRUE(strings->contains("<t>04:30</t>"));
    const QString sumsPath = dir.filePath("sums.xlsx");
    ASSERT_TRUE(saveSheet(*sums, sumsPath, &error)) << qPrintable(error);
    const std::optional<QByteArray> sumCells = reportdatatest::readZipMember(sumsPath, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sumCells);
    EXPECT_TRUE(sumCells->contains("<c r=\"E2\"><v>11</v></c>")) << sumCells->constData(); // a number cell
    ASSERT_TRUE(QFile::remove(sumsPath));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"20240401.xlsx"}));
    EXPECT_FALSE(saveSheet(*sheet, dir.filePath("missing/20240401.xlsx"), &error));
    EXPECT_TRUE(error.contains("missing")) << qPrintable(error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"20240401.xlsx"}));
}
