// The engine's poll threads against simulated controllers over real TCP and UDP links, storing
// into a copy of the template database: punches end in IOData and the export file once each;
// a controller that goes silent is logged offline and online and retried after growing waits;
// a type-31 controller gets "A2" until it answers; a failing database acknowledges nothing and
// loses nothing; anti-passback reaches the group; SetDevicePoll holds the threads.
// The poll threads' waits run on a manual clock, so 30-second waits take no real time. Requests
// and their time-outs run on the plan of the simulated lines (PlanClock): a reply is late where
// the simulator makes it late, not where a busy host held the simulator up.
// Built with QZ_TEST_MARIADB, the punches are collected into the test MariaDB server instead.
#include "Engine.h"
#include "EventStoreWorker.h"
#include "FreePort.h"
#include "ManualClock.h"
#include "MariaDbFixture.h"
#include "PlanClock.h"
#include "ProgramFolder.h"
#include "SimLine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qz::com;
using qz::devsim::SimController;
using qz::devsim::SimLine;
using qz::devsim::SimTime;

namespace {

const SimTime kWhen{2024, 3, 5, 8, 30, 0};

using qztest::freePort;

SimTime at(int second)
{
    return SimTime{kWhen.year, kWhen.month, kWhen.day, kWhen.hour, kWhen.minute, second};
}

// The poll clock of the tests whose polls run in the time of the lines' plan: the engine's clock,
// moved forward when the test says so, so that a start-up or re-arm wait can be skipped.
class JumpClock final : public Clock {
public:
    explicit JumpClock(Clock& base) : m_base(base) {}
    std::int64_t nowMs() const override { return m_base.nowMs() + m_offset; }
    void sleepMs(int milliseconds) override { m_base.sleepMs(milliseconds); }
    void jump(std::int64_t milliseconds) { m_offset += milliseconds; }

private:
    Clock& m_base;
    std::atomic<std::int64_t> m_offset{0};
};

class EventCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({QStringLiteral("QZSource.db"), QStringLiteral("QZCommon.so")});
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        db = qztest::addTestMariaDb(QUuid::createUuid().toString());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        ASSERT_TRUE(qztest::recreateTemplateTables(
            db, db.connectionName() + QStringLiteral("_template"),
            {"DevicePort", "DeviceUnit", "DoorUnit", "DIUnit", "DOUnit", "CardData", "HolderData", "DepartmentData",
             "KM490Door", "IOData", "DIDOData", "AlarmData", "CommunicationError", "DeviceEventMark", "IODataExportLine",
             "LeaveData"}));
#else
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
        db.setDatabaseName(folder.path() + "QZSource.db");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
#endif
        common = std::make_unique<qztest::Library>(folder.path() + "QZCommon.so");
        ASSERT_TRUE(common->loaded()) << common->error();
        common->symbol<void (*)(const char*)>("SetProgramPath")(folder.path().toUtf8().constData());
        engine = std::make_unique<Engine>(planClock, folder.path());
        engine->setPollClock(clock);
    }

    void TearDown() override
    {
        clock.runFreely();
        engine.reset();
        planClock.forgetLines();
        lines.clear();
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    std::vector<std::string> rows(const QString& sql)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        std::vector<std::string> result;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.value(i).toString();
            result.push_back(fields.join(QLatin1Char('|')).toStdString());
        }
        return result;
    }

    // A line of controllers (type, address) served over a serial line (port type 1: a
    // pseudo-terminal), TCP (3: the library dials it; 2: it dials the library) or UDP (5); device
    // numbers are portNo * 10 + the controller's position + 1.
    SimLine& addLine(int portNo, int portType, const std::vector<std::pair<int, int>>& devices)
    {
        lines.push_back(std::make_unique<SimLine>());
        SimLine& line = *lines.back();
        planClock.watch(line);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const auto [typeNo, address] = devices[i];
            SimController& sim = line.add(typeNo, address);
            if (typeNo == 2)
                sim.setModelText("KM-V5");
            sims[portNo * 10 + int(i) + 1] = &sim;
            lineOf[portNo * 10 + int(i) + 1] = &line;
            exec(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceTypeNo, "
                                "DevicePortNo) VALUES (?, ?, 1, ?, ?, ?)"),
                 {portNo * 10 + int(i) + 1, QStringLiteral("C%1").arg(portNo * 10 + int(i) + 1), address, typeNo, portNo});
            ++pollThreads;
        }
        QString value;
        if (portType == 1) {
            std::string path;
            EXPECT_TRUE(line.openPty(path)) << line.error();
            serialPorts += QStringLiteral("COM%1=%2\n").arg(portNo).arg(QString::fromStdString(path)).toUtf8();
            value = QStringLiteral("COM%1:9600,n,8,1").arg(portNo);
        } else if (portType == 2) {
            // The line dials the library's TCP server port later, with link id 40 + portNo.
            value = QStringLiteral("127.0.0.1#%1").arg(40 + portNo);
        } else {
            int port = 0;
            EXPECT_TRUE(portType == 3 ? line.listenTcp(port) : line.listenUdp(port)) << line.error();
            value = QStringLiteral("127.0.0.1:%1").arg(port);
        }
        exec(QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (?, ?, ?)"),
             {portNo, portType, value});
        return line;
    }

    template <typename F>
    auto withSim(int deviceNo, F f)
    {
        std::lock_guard lock(lineOf[deviceNo]->mutex());
        return f(*sims[deviceNo]);
    }
    std::size_t eventsLeft(int deviceNo)
    {
        return withSim(deviceNo, [](SimController& sim) { return sim.events().size(); });
    }
    // The controllers among these whose link state is not online: offline and not yet logged,
    // logged offline, or back and not yet logged online. Read after CommunicationError, the two
    // show every time a controller was taken offline, with no wait for its offline record.
    std::vector<int> notOnline(const std::vector<int>& devices)
    {
        std::vector<int> offline;
        for (const int deviceNo : devices)
            if (engine->tables().device(deviceNo).linkState != kLinkOnline)
                offline.push_back(deviceNo);
        return offline;
    }

    // Opens the ports with the common module set to the program folder (its program ini carries
    // the export settings) and waits until the poll threads sleep; systemSettings are more lines
    // of the communication settings.
    void open(const QByteArray& exportSection = {}, const QByteArray& systemSettings = {})
    {
        folder.writeFile(QStringLiteral("QZMain.ini"),
                         "[System]\n" + communicationSettings + systemSettings + "[SerialPorts]\n" + serialPorts);
        engine->setGlobalFunction(common->handle(), nullptr, nullptr, nullptr);
        programIni = engine->programIniFile();
        ASSERT_FALSE(programIni.isEmpty());
        QFile ini(programIni);
        ASSERT_TRUE(ini.open(QIODevice::Append)); // the program ini may be QZMain.ini itself
        ini.write("[IODataExport]\n" + exportSection);
        ini.close();
        engine->setHostConnection(&db);
        engine->setTcpServerPort(serverPort); // the port of the TCP server and UDP transports
        ASSERT_TRUE(engine->openDevicePort());
        if (&engine->pollClock() == &clock) {
            ASSERT_TRUE(clock.waitQuiet(pollThreads));
        }
    }

    // Lets poll time pass in steps, each step done by every poll thread before the next.
    void run(int milliseconds, int step = 100)
    {
        for (int passed = 0; passed < milliseconds; passed += step) {
            clock.advance(step);
            ASSERT_TRUE(clock.waitQuiet(pollThreads)) << "a poll thread does not come back";
        }
    }
    // Runs until the condition holds, at most the given poll time; the poll time it took.
    std::int64_t runUntil(const std::function<bool()>& done, int atMostMs = 120000)
    {
        const std::int64_t start = clock.nowMs();
        while (!done() && clock.nowMs() - start < atMostMs)
            run(100);
        EXPECT_TRUE(done()) << "not within " << atMostMs << " ms of poll time";
        return clock.nowMs() - start;
    }
    // Looks until a condition holds that the lines' plan decides (requests that time out, a
    // backlog of punches), letting the poll threads go on between looks: on the manual clock a step
    // of poll time that every thread has done, in the plan's time 50 ms. How much of either it
    // takes depends on the host; the bound, ten minutes of real time, only ends a test that would
    // hang.
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!done() && !HasFatalFailure() && std::chrono::steady_clock::now() < deadline) {
            if (&engine->pollClock() == &clock)
                run(100);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    int count(const QString& sql) { return QString::fromStdString(rows(sql).at(0)).toInt(); }
    std::size_t commandsHeard(int deviceNo, const std::string& command = {})
    {
        return withSim(deviceNo, [&](SimController& sim) {
            const auto& c = sim.commands();
            return command.empty() ? c.size() : std::size_t(std::count(c.begin(), c.end(), command));
        });
    }

    // Punches of each controller that are not stored exactly once under it; a punch's card is
    // its controller's number * cardBase + its place k (0 .. events - 1).
    std::vector<std::string> notStoredOnce(const std::vector<int>& devices, int events, int cardBase = 100)
    {
        std::map<int, int> stored;
        for (const std::string& row : rows(QStringLiteral("SELECT DeviceNo, CardNo FROM IOData"))) {
            const QStringList fields = QString::fromStdString(row).split(QLatin1Char('|'));
            const int card = int(fields.at(1).toDouble());
            stored[card] += card / cardBase == fields.at(0).toInt() ? 1 : 1000; // under another controller: never once
        }
        std::vector<std::string> wrong;
        for (const int deviceNo : devices)
            for (int k = 0; k < events; ++k) {
                const int card = deviceNo * cardBase + k;
                if (stored[card] != 1)
                    wrong.push_back(std::to_string(card) + " stored " + std::to_string(stored[card]));
            }
        return wrong;
    }

    qztest::ProgramFolder folder;
    QSqlDatabase db;
    std::unique_ptr<qztest::Library> common;
    qztest::ManualClock clock;
    // The engine's clock, which the lines read too: it outlives both.
    qztest::PlanClock planClock;
    // The poll clock of the tests whose polls run in the plan's time (setPollClock).
    JumpClock jumpClock{planClock};
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<SimLine>> lines;
    std::map<int, SimController*> sims;
    std::map<int, SimLine*> lineOf;
    std::size_t pollThreads = 0;
    QString programIni;
    const int serverPort = freePort();
    // The settings of section System that open() writes (more lines may follow).
    QByteArray communicationSettings = "CommunicationTimeout=100\nCommunicationRetryCount=1\nCommunicationDelay=0\n";
    // The serial ports' pseudo-terminals, by COM number, as section SerialPorts names them.
    QByteArray serialPorts;
};

} // namespace

TEST_F(EventCollection, PunchesFromSimulatedControllersReachIODataAndTheExportFileOnce)
{
    addLine(3, 3, {{3, 3}, {2, 2}});
    addLine(5, 5, {{1, 1}});
    exec(QStringLiteral("INSERT INTO CardData (CardNo, HolderNo) VALUES (12345, 'A001')"));
    for (int second = 0; second < 8; ++second) {
        withSim(31, [&](SimController& sim) { sim.addEvent(qz::devsim::family3Record(1, at(second), 12345, 11, 0)); });
        withSim(32, [&](SimController& sim) {
            sim.addEvent(qz::devsim::type2ImRecord(1, at(second), "0012345", 'A', 0, 1,
                                                   QStringLiteral("S%1").arg(second, 6, 10, QLatin1Char('0')).toStdString()));
        });
        withSim(51, [&](SimController& sim) { sim.addEvent(qz::devsim::family1Record(at(second), 2345, 12)); });
    }
    open("AutoExport=1\nExportPath=Export/\nSubDir=0\n");
    runUntil([&] { return eventsLeft(31) + eventsLeft(32) + eventsLeft(51) == 0; });
    run(1000); // what was read last is stored and exported by now

    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, COUNT(*), COUNT(DISTINCT IOTime), MIN(HolderNo), MAX(IOStatus) "
                                  "FROM IOData GROUP BY DeviceNo ORDER BY DeviceNo")),
              (std::vector<std::string>{"31|8|8|A001|11", "32|8|8|A001|11", "51|8|8||12"}));
    QFile file(folder.path() + QStringLiteral("Export/20240305.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    std::string notices;
    for (const std::string& notice : engine->takeNotices())
        notices += notice + "\n";
    EXPECT_EQ(text.count('\n'), 24) << "one line per stored punch\n" << text.toStdString() << notices;
    withSim(32, [](SimController& sim) {
        const auto& commands = sim.commands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& c) { return c.find("IN") != std::string::npos; }),
                  8)
            << "each type-2 record acknowledged once, with its sequence";
    });
}

TEST_F(EventCollection, ManyControllersOnOnePortStoreEveryEventOnceUnderItsOwnController)
{
    // Sixteen poll threads share one ring: its backlog fills and the transport clears it while
    // callers wait on their slots. Each card number names its controller.
    constexpr int kControllers = 16;
    constexpr int kEvents = 12;
    std::vector<std::pair<int, int>> devices;
    for (int i = 0; i < kControllers; ++i)
        devices.emplace_back(3, i + 1);
    addLine(3, 3, devices);
    for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
        for (int k = 0; k < kEvents; ++k)
            withSim(deviceNo, [&](SimController& sim) {
                sim.addEvent(qz::devsim::family3Record(1, at(k), std::uint32_t(deviceNo * 1000 + k), 11, 0));
            });
    open();
    const auto left = [&] {
        std::size_t total = 0;
        for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
            total += eventsLeft(deviceNo);
        return total;
    };
    runUntil([&] { return left() == 0; }, 600000);
    run(1000);

    std::map<std::string, int> stored;
    std::vector<std::string> misfiled;
    for (const std::string& row : rows(QStringLiteral("SELECT DeviceNo, CardNo FROM IOData"))) {
        const QStringList fields = QString::fromStdString(row).split(QLatin1Char('|'));
        const qint64 card = qint64(fields.at(1).toDouble());
        ++stored[std::to_string(card)];
        if (card / 1000 != fields.at(0).toInt())
            misfiled.push_back(row);
    }
    std::vector<std::string> notOnce;
    for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
        for (int k = 0; k < kEvents; ++k) {
            const std::string card = std::to_string(deviceNo * 1000 + k);
            if (stored[card] != 1)
                notOnce.push_back(card + " stored " + std::to_string(stored[card]) + " times");
        }
    EXPECT_EQ(misfiled, std::vector<std::string>{}) << "rows under another controller";
    EXPECT_EQ(notOnce, std::vector<std::string>{});
}

TEST_F(EventCollection, ARecordThatCannotBeReadIsKeptReportedAndPassedAndTheRecordsAfterItAreCollected)
{
    // Among good punches: records of a length their controller's type does not report (a short
    // one second in each memory; a type-2 record of a version-4 model one character too long)
    // and one of a month 13.
    addLine(3, 3, {{3, 3}, {2, 2}});
    addLine(5, 5, {{1, 1}});
    withSim(32, [](SimController& sim) { sim.setModelText("KM-V4"); });
    const std::string shortFamily3 = qz::devsim::family3Record(1, at(1), 31001, 11, 0).substr(0, 11);
    const std::string month13 = qz::devsim::family3Record(1, {2024, 13, 5, 8, 30, 3}, 31003, 11, 0);
    const std::string longType2 = qz::devsim::type2IaRecord(1, at(1), "0012345", 'A', 0, 1) + "X";
    const std::string shortFamily1 = qz::devsim::family1Record(at(1), 5101, 11).substr(0, 12);
    const std::map<int, std::vector<std::string>> memories{
        {31, {qz::devsim::family3Record(1, at(0), 31000, 11, 0), shortFamily3, qz::devsim::family3Record(1, at(2), 31002, 11, 0),
              month13, qz::devsim::family3Record(1, at(4), 31004, 11, 0)}},
        {32, {qz::devsim::type2IaRecord(1, at(0), "0032000", 'A', 0, 1), longType2,
              qz::devsim::type2IaRecord(1, at(2), "0032002", 'A', 0, 1)}},
        {51, {qz::devsim::family1Record(at(0), 5100, 11), shortFamily1, qz::devsim::family1Record(at(2), 5102, 11)}},
    };
    for (const auto& [deviceNo, records] : memories)
        withSim(deviceNo, [&](SimController& sim) {
            for (const std::string& record : records)
                sim.addEvent(record);
        });
    open();
    runUntil([&] { return eventsLeft(31) + eventsLeft(32) + eventsLeft(51) == 0; });
    run(1000);

    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, CardNo FROM IOData ORDER BY DeviceNo, CardNo")),
              (std::vector<std::string>{"31|31000", "31|31002", "31|31004", "32|32000", "32|32002", "51|5100", "51|5102"}))
        << "every good record once, the ones after the bad ones too";
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, ModuleNo, No1, CommunicationErrorStatus FROM CommunicationError "
                                  "ORDER BY DeviceNo, No1")),
              (std::vector<std::string>{"31|0|11|3", "31|0|29|3", "32|0|" + std::to_string(longType2.size()) + "|3",
                                        "51|0|12|3"}))
        << "each reported under its controller, with its length";

    QFile journal(folder.path() + QStringLiteral("QZComQuarantine.jsonl"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    std::vector<std::string> kept;
    for (const QByteArray& line : journal.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        kept.push_back(std::to_string(object.value(QStringLiteral("deviceNo")).toInt()) + " "
                       + object.value(QStringLiteral("record")).toString().toStdString());
    }
    std::vector<std::string> bad{"31 " + month13, "31 " + shortFamily3, "32 " + longType2, "51 " + shortFamily1};
    std::sort(kept.begin(), kept.end());
    std::sort(bad.begin(), bad.end());
    EXPECT_EQ(kept, bad) << "each kept as it came, once";
    std::string notices;
    for (const std::string& notice : engine->takeNotices())
        notices += notice + "\n";
    for (const char* controller : {"Controller 31 ", "Controller 32 ", "Controller 51 "})
        EXPECT_NE(notices.find(controller), std::string::npos) << controller << "\n" << notices;
}

namespace {

// A type-2 punch of a version-5 controller: a 34-character "IM" record of a seven-digit card,
// with a sequence that names the controller and the punch.
std::string imPunch(int deviceNo, int k)
{
    char card[8];
    char sequence[8];
    std::snprintf(card, sizeof card, "%07d", deviceNo * 1000 + k);
    std::snprintf(sequence, sizeof sequence, "Q%03d%03d", deviceNo, k);
    return qz::devsim::type2ImRecord(1, at(k), card, 'A', 0, 1, sequence);
}

} // namespace

TEST_F(EventCollection, Type2ControllersWhoseVersionRequestsAreLostOrAnsweredLateStoreEveryPunchOnce)
{
    // Fourteen version-5 controllers on one line. The first version request of each goes
    // unanswered, or is answered late: its reply comes just before the line's answer to the next
    // request. A controller is read only once its version is known, and a late version text is
    // not taken for a record: no punch is reported as unreadable, none is lost or stored twice.
    constexpr int kControllers = 14;
    constexpr int kEvents = 5;
    std::vector<std::pair<int, int>> devices;
    for (int i = 0; i < kControllers; ++i)
        devices.emplace_back(2, i + 1);
    addLine(3, 3, devices);
    for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
        withSim(deviceNo, [&](SimController& sim) {
            (deviceNo % 2 ? sim.faults.lostVersionReplies : sim.faults.lateVersionReplies) = 1;
            for (int k = 0; k < kEvents; ++k)
                sim.addEvent(imPunch(deviceNo, k));
        });
    // The late replies spoil other controllers' polls too; the line is not closed for them.
    open({}, "CommunicationErrorCount=9999\n");
    const auto left = [&] {
        std::size_t total = 0;
        for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
            total += eventsLeft(deviceNo);
        return total;
    };
    runUntil([&] { return left() == 0; }, 600000);
    run(1000);

    std::vector<int> collected;
    for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
        collected.push_back(deviceNo);
    EXPECT_EQ(notStoredOnce(collected, kEvents, 1000), std::vector<std::string>{}) << "every punch once, under its own controller";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE CommunicationErrorStatus = 3")), 0)
        << "no record reported as unreadable";
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("QZComQuarantine.jsonl"))) << "nothing journalled";
    for (int deviceNo = 31; deviceNo < 31 + kControllers; ++deviceNo)
        EXPECT_EQ(withSim(deviceNo,
                          [](SimController& sim) {
                              return sim.faults.lostVersionReplies + sim.faults.lateVersionReplies;
                          }),
                  0)
            << deviceNo << ": its version request was spoilt as asked";
}

TEST_F(EventCollection, ALateVersionReplyThatComesInPlaceOfARecordIsNotTakenForOne)
{
    // The first two version requests are answered late: the first reply answers the second
    // request, and the second comes in place of the first record read after it.
    addLine(3, 3, {{2, 1}});
    withSim(31, [](SimController& sim) {
        sim.faults.lateVersionReplies = 2;
        for (int k = 0; k < 3; ++k)
            sim.addEvent(imPunch(31, k));
    });
    open();
    runUntil([&] { return eventsLeft(31) == 0; });
    run(1000);
    EXPECT_EQ(rows(QStringLiteral("SELECT CardNo FROM IOData ORDER BY CardNo")),
              (std::vector<std::string>{"31000", "31001", "31002"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE CommunicationErrorStatus = 3")), 0)
        << "the version text is not a record";
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("QZComQuarantine.jsonl")));
    EXPECT_EQ(withSim(31, [](SimController& sim) { return sim.faults.lateVersionReplies; }), 0);
}

TEST_F(EventCollection, AType2RecordIsRemovedWithTheCommandOfItsVersionAndOneThatNoneRemovesIsReportedOnceAndKept)
{
    // Controller 31 (version 5) holds a record without its sequence between two punches: "IN"
    // needs the sequence, and "IB" is not a command of its version. Controller 32 (version 4)
    // holds a record it cannot decode, which "IB" removes.
    addLine(3, 3, {{2, 1}, {2, 2}});
    withSim(32, [](SimController& sim) { sim.setModelText("KM-V4"); });
    const std::string noSequence = imPunch(31, 1) + "X";
    const std::string longV4 = qz::devsim::type2IaRecord(1, at(1), "0032001", 'A', 0, 1) + "X";
    withSim(31, [&](SimController& sim) {
        for (const std::string& record : {imPunch(31, 0), noSequence, imPunch(31, 2)})
            sim.addEvent(record);
    });
    withSim(32, [&](SimController& sim) {
        for (const std::string& record : {qz::devsim::type2IaRecord(1, at(0), "0032000", 'A', 0, 1), longV4,
                                          qz::devsim::type2IaRecord(1, at(2), "0032002", 'A', 0, 1)})
            sim.addEvent(record);
    });
    open();
    runUntil([&] { return eventsLeft(31) == 2 && eventsLeft(32) == 0; });
    const std::size_t readsBefore = commandsHeard(31, "IM");
    run(120000); // two minutes more

    const QString punches = QStringLiteral("SELECT DeviceNo, CardNo FROM IOData ORDER BY DeviceNo, CardNo");
    EXPECT_EQ(rows(punches), (std::vector<std::string>{"31|31000", "32|32000", "32|32002"}));
    const QString reported = QStringLiteral("SELECT DeviceNo, No1 FROM CommunicationError WHERE CommunicationErrorStatus = 3 "
                                            "ORDER BY DeviceNo");
    EXPECT_EQ(rows(reported), (std::vector<std::string>{"31|" + std::to_string(noSequence.size()),
                                                        "32|" + std::to_string(longV4.size())}))
        << "each reported once";
    EXPECT_EQ(commandsHeard(31, "IB"), 0u) << "no command of another version";
    EXPECT_EQ(commandsHeard(32, "IB"), 3u) << "each record of the version-4 model removed with its command";
    EXPECT_EQ(eventsLeft(31), 2u) << "the record stays, and the punch after it";
    EXPECT_LE(commandsHeard(31, "IM") - readsBefore, 8u) << "asked again only now and then, not thousands of times";
    std::string notices;
    for (const std::string& notice : engine->takeNotices())
        notices += notice + "\n";
    EXPECT_NE(notices.find("Controller 31 delivered"), std::string::npos) << notices;
    EXPECT_NE(notices.find("no command removes it"), std::string::npos) << notices;

    // Removed at the controller, the punches after it come.
    withSim(31, [&](SimController& sim) {
        sim.replyBody("ID");
        sim.addEvent(imPunch(31, 3));
    });
    runUntil([&] { return eventsLeft(31) == 0; }, 60000);
    run(1000);
    EXPECT_EQ(rows(punches), (std::vector<std::string>{"31|31000", "31|31003", "32|32000", "32|32002"}));
    EXPECT_EQ(rows(reported).size(), 2u);
}

namespace {

// Controllers whose replies come after the line's time-out: of each family, in order (a
// controller's later replies wait behind a late one) or out of order (they go out at once and
// the late one follows).
struct LateFamily {
    const char* name;
    int typeNo;
    const char* model; // type 2 only
    bool inOrder;
};

void PrintTo(const LateFamily& family, std::ostream* out)
{
    *out << family.name << (family.inOrder ? " in order" : " out of order");
}

std::string lateFamilyName(const ::testing::TestParamInfo<LateFamily>& info)
{
    return std::string(info.param.name) + (info.param.inOrder ? "InOrder" : "OutOfOrder");
}

// A punch of controller deviceNo as its family records it; its card, deviceNo * 100 + k, names
// the controller.
std::string punchOf(int typeNo, int protocolVersion, int deviceNo, int k)
{
    const int card = deviceNo * 100 + k;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", card);
    switch (typeNo) {
    case 1:
        return qz::devsim::family1Record(at(k), card, 11);
    case 2:
        if (protocolVersion >= 5) {
            char sequence[8];
            std::snprintf(sequence, sizeof sequence, "L%03d%03d", deviceNo, k);
            return qz::devsim::type2ImRecord(1, at(k), digits, 'A', 0, 1, sequence);
        }
        return qz::devsim::type2IaRecord(1, at(k), digits, 'A', 0, 1);
    default:
        return qz::devsim::family3Record(1, at(k), std::uint32_t(card), 11, 0);
    }
}

// Gives a simulated controller its model text (when there is one) and the punches 0 ..
// events - 1 of its family, in the record form of the version the model makes it.
void loadPunches(SimController& sim, int typeNo, const char* model, int deviceNo, int events)
{
    if (model)
        sim.setModelText(model);
    for (int k = 0; k < events; ++k)
        sim.addEvent(punchOf(typeNo, sim.protocolVersion(), deviceNo, k));
}

// The timing of the late tests: a request's time-out, and how late a late reply comes (its
// lateness is 1 to 1.3 times this), as a 1.0-1.3 s reply against the usual 600 ms.
constexpr int kLateTimeoutMs = 150;
constexpr int kLateReplyMs = 250;

class LateReplies : public EventCollection, public ::testing::WithParamInterface<LateFamily> {};

} // namespace

TEST_P(LateReplies, EveryPunchIsStoredOnceAndNoneIsRemovedUnstored)
{
    // Four controllers of the family on one line answer three of every ten requests late. A
    // record is removed only once it is stored, by a command that reaches that record alone: no
    // punch is lost or stored twice, no record is taken for another, and the version of a type-2
    // controller is read from its version reply only.
    const LateFamily family = GetParam();
    constexpr int kControllers = 4;
    constexpr int kEvents = 10;
    std::vector<std::pair<int, int>> controllers;
    std::vector<int> devices;
    for (int i = 0; i < kControllers; ++i) {
        controllers.emplace_back(family.typeNo, i + 1);
        devices.push_back(31 + i);
    }
    addLine(3, 3, controllers);
    for (const int deviceNo : devices)
        withSim(deviceNo, [&](SimController& sim) {
            loadPunches(sim, family.typeNo, family.model, deviceNo, kEvents);
            sim.faults.lateShare = 30;
            sim.faults.lateMs = kLateReplyMs;
            sim.faults.lateInOrder = family.inOrder;
        });
    communicationSettings = QByteArray("CommunicationTimeout=") + QByteArray::number(kLateTimeoutMs)
        + "\nCommunicationRetryCount=3\nCommunicationDelay=0\n";
    open();
    const auto left = [&] {
        std::size_t total = 0;
        for (const int deviceNo : devices)
            total += eventsLeft(deviceNo);
        return total;
    };
    // A record removed unstored shows as a punch missing once the memories are empty.
    runUntil([&] { return left() == 0; }, 900000);
    run(2000);

    EXPECT_EQ(notStoredOnce(devices, kEvents), std::vector<std::string>{}) << "every punch once, under its own controller";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE CommunicationErrorStatus = 3")), 0)
        << "no reply taken for a record it is not";
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("QZComQuarantine.jsonl"))) << "nothing journalled";
    if (family.model && std::string(family.model) == "KM-V5") {
        for (const int deviceNo : devices)
            for (const char* command : {"IA", "IB"})
                EXPECT_EQ(commandsHeard(deviceNo, command), 0u) << deviceNo << ": no command of version 4, " << command;
    }
}

#ifdef QZ_TEST_MARIADB
INSTANTIATE_TEST_SUITE_P(Families, LateReplies, ::testing::Values(LateFamily{"Family3", 3, nullptr, false}),
                         lateFamilyName);
#else
INSTANTIATE_TEST_SUITE_P(Families, LateReplies,
                         ::testing::Values(LateFamily{"Family1", 1, nullptr, true}, LateFamily{"Family1", 1, nullptr, false},
                                           LateFamily{"Type2Version4", 2, "KM-V4", true},
                                           LateFamily{"Type2Version4", 2, "KM-V4", false},
                                           LateFamily{"Type2Version5", 2, "KM-V5", true},
                                           LateFamily{"Type2Version5", 2, "KM-V5", false},
                                           LateFamily{"Family3", 3, nullptr, true}, LateFamily{"Family3", 3, nullptr, false}),
                         lateFamilyName);
#endif

#ifndef QZ_TEST_MARIADB
// The rest holds whatever the database: the waits and links, and faults made with SQLite triggers.

// The line's own failure counting (which would take a controller that fails long enough
// offline, or close the line) is kept out of these tests.
const QByteArray kLineNeverGivesUp = "CommunicationErrorCount=9999\n";

TEST_F(EventCollection, AControllerThatGoesSilentIsLoggedOfflineAndOnlineAgain)
{
    addLine(3, 3, {{3, 3}});
    open();
    run(6000); // past the start-up wait
    withSim(31, [](SimController& sim) { sim.faults.silent = true; });
    const QString logged = QStringLiteral("SELECT DeviceNo, ModuleNo, UserID, CommunicationErrorStatus "
                                          "FROM CommunicationError ORDER BY DataNo");
    const std::int64_t offline = runUntil([&] { return !rows(logged).empty(); });
    EXPECT_GE(offline, 30000) << "three failed polls, then the re-arm wait of 30 s";
    EXPECT_LT(offline, 32000);
    EXPECT_EQ(rows(logged), (std::vector<std::string>{"31|0|QZCOM|1"}));

    withSim(31, [](SimController& sim) { sim.faults.silent = false; });
    runUntil([&] { return rows(logged).size() == 2; });
    EXPECT_EQ(rows(logged), (std::vector<std::string>{"31|0|QZCOM|1", "31|0|QZCOM|2"}));
}

TEST_F(EventCollection, AType2ControllerThatGoesSilentIsLoggedOfflineAndOnlineAgainThoughItsVersionIsAskedFirst)
{
    // A failed poll clears the controller's version, which is asked before its records are read:
    // while that request fails, its offline record is logged all the same.
    addLine(3, 3, {{2, 3}});
    open();
    run(6000);
    withSim(31, [](SimController& sim) { sim.faults.silent = true; });
    const QString logged = QStringLiteral("SELECT DeviceNo, CommunicationErrorStatus FROM CommunicationError ORDER BY DataNo");
    runUntil([&] { return !rows(logged).empty(); });
    run(5000);
    EXPECT_EQ(rows(logged), (std::vector<std::string>{"31|1"}));

    withSim(31, [](SimController& sim) {
        sim.faults.silent = false;
        sim.addEvent(imPunch(31, 0));
    });
    runUntil([&] { return rows(logged).size() == 2 && eventsLeft(31) == 0; });
    EXPECT_EQ(rows(logged), (std::vector<std::string>{"31|1", "31|2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 1);
}

TEST_F(EventCollection, SilentControllersOnAPortDoNotTakeTheLiveOnesOffline)
{
    // Ten silent controllers keep the port busy with requests that time out; the two that answer
    // have their polls refused or dropped now and then, which is not their failure. The silent
    // ones' requests time out in the time of the line's plan, so how much poll time passes until
    // each has had the failed polls that take it offline depends on the host: the check is made
    // once they all have, and their offline wait is over.
    std::vector<std::pair<int, int>> devices;
    for (int i = 0; i < 12; ++i)
        devices.emplace_back(3, i + 1);
    addLine(3, 3, devices);
    std::vector<int> silent;
    for (int deviceNo = 33; deviceNo <= 42; ++deviceNo) {
        silent.push_back(deviceNo);
        withSim(deviceNo, [](SimController& sim) { sim.faults.silent = true; });
    }
    for (int k = 0; k < 4; ++k)
        for (const int deviceNo : {31, 32})
            withSim(deviceNo, [&](SimController& sim) {
                sim.addEvent(qz::devsim::family3Record(1, at(k), std::uint32_t(deviceNo * 1000 + k), 11, 0));
            });
    open({}, kLineNeverGivesUp);
    // A silent controller stays offline once its polls have taken it there: it never answers.
    ASSERT_TRUE(waitUntil([&] { return notOnline(silent) == silent && eventsLeft(31) + eventsLeft(32) == 0; }))
        << "the silent controllers offline and the live ones collected";
    // Each offline record is stored once the re-arm wait of 30 s since its last failed poll is
    // over; meanwhile the silent ones are retried, and the live ones go on being polled.
    run(35000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT DeviceNo) FROM CommunicationError WHERE "
                                   "CommunicationErrorStatus = 1 AND DeviceNo BETWEEN 33 AND 42")),
              10)
        << "the silent ones are logged offline";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 8);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE DeviceNo IN (31, 32)")), 0)
        << "the live controllers were never offline";
    EXPECT_EQ(notOnline({31, 32}), std::vector<int>{}) << "nor are they now";
}

TEST_F(EventCollection, ControllersThatAnswerAreCollectedWhileTheSilentOnesOnTheirLineGoOffline)
{
    // One line, twelve controllers: ten never answer, two hold a few hundred punches each, with
    // the default retry count. The line's time goes to the two that answer, once each silent
    // one has had the requests that take it offline; no request is sent that nobody waits for.
    // What the line carried is counted at the controllers: a line that serves requests nobody
    // waits for, or keeps polling controllers that never answer, carries more frames.
    constexpr int kEvents = 200;
    constexpr int kTimeoutMs = 300;
    constexpr int kSilent = 10;
    constexpr int kFailedPollsToGoOffline = 3;
    std::vector<std::pair<int, int>> devices;
    for (int i = 0; i < 2 + kSilent; ++i)
        devices.emplace_back(3, i + 1);
    addLine(3, 3, devices);
    // The silent ones hear every request, and every answer is lost.
    for (int deviceNo = 33; deviceNo < 33 + kSilent; ++deviceNo)
        withSim(deviceNo, [](SimController& sim) { sim.faults.lostPerMille = 1000; });
    for (const int deviceNo : {31, 32})
        withSim(deviceNo, [&](SimController& sim) {
            for (int k = 0; k < kEvents; ++k)
                sim.addEvent(qz::devsim::family3Record(1, {2024, 3, 5, 8, k / 60, k % 60},
                                                       std::uint32_t(deviceNo * 1000 + k), 11, 0));
        });
    communicationSettings = QByteArray("CommunicationTimeout=") + QByteArray::number(kTimeoutMs)
        + "\nCommunicationRetryCount=3\nCommunicationDelay=0\n";
    open();
    // The link is up before the poll threads start (their start-up wait is poll time), so that
    // every failed poll is a request that went out and timed out.
    std::string reply;
    int linked = 0;
    for (int attempt = 0; attempt < 1000 && linked != 1; ++attempt)
        linked = engine->send(31, "AB", reply);
    ASSERT_EQ(linked, 1);

    const auto offline = [&](int deviceNo) { return engine->tables().device(deviceNo).linkState == kLinkNewlyOffline; };
    runUntil([&] {
        for (int deviceNo = 33; deviceNo < 33 + kSilent; ++deviceNo)
            if (!offline(deviceNo))
                return false;
        return eventsLeft(31) + eventsLeft(32) == 0 && count(QStringLiteral("SELECT COUNT(*) FROM IOData")) >= 2 * kEvents;
    });
    EXPECT_EQ(eventsLeft(31) + eventsLeft(32), 0u) << "every punch of the live controllers";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 2 * kEvents);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT CardNo) FROM IOData")), 2 * kEvents) << "none twice";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo <> CAST(CardNo / 1000 AS INTEGER)")), 0)
        << "each under its own controller";

    std::vector<std::string> silent;
    for (int deviceNo = 33; deviceNo < 33 + kSilent; ++deviceNo) {
        const DeviceEntry& device = engine->tables().device(deviceNo);
        silent.push_back(std::to_string(deviceNo) + " link " + std::to_string(device.linkState) + " sent "
                         + std::to_string(device.failureCount) + " heard " + std::to_string(commandsHeard(deviceNo)));
    }
    std::vector<std::string> offlineAfterThreeSent;
    for (int deviceNo = 33; deviceNo < 33 + kSilent; ++deviceNo)
        offlineAfterThreeSent.push_back(std::to_string(deviceNo) + " link " + std::to_string(kLinkNewlyOffline) + " sent "
                                        + std::to_string(kFailedPollsToGoOffline) + " heard "
                                        + std::to_string(kFailedPollsToGoOffline));
    EXPECT_EQ(silent, offlineAfterThreeSent)
        << "each silent controller is offline after the requests that went out to it and timed out, "
           "and is sent nothing more until its offline wait is over";
    for (const int deviceNo : {31, 32})
        EXPECT_EQ(engine->tables().device(deviceNo).linkState, kLinkOnline) << deviceNo;

    // After the offline wait each silent controller's offline record is logged.
    const auto logged = [&] {
        return count(QStringLiteral("SELECT COUNT(DISTINCT DeviceNo) FROM CommunicationError WHERE CommunicationErrorStatus = 1"));
    };
    runUntil([&] { return logged() == kSilent; }, 35000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE DeviceNo IN (31, 32)")), 0);
}

TEST_F(EventCollection, AnOfflineRecordTheDatabaseRefusedIsLoggedOnceItTakesRowsAgain)
{
    addLine(3, 3, {{3, 3}});
    exec(QStringLiteral("CREATE TRIGGER log_fail BEFORE INSERT ON CommunicationError "
                         "BEGIN SELECT RAISE(ABORT, 'disk gone'); END"));
    open();
    run(6000);
    withSim(31, [](SimController& sim) { sim.faults.silent = true; });
    const QString journal = folder.path() + QStringLiteral("QZComQuarantine.jsonl");
    runUntil([&] { return QFileInfo::exists(journal); }); // the offline record was refused

    exec(QStringLiteral("DROP TRIGGER log_fail"));
    const QString logged = QStringLiteral("SELECT DeviceNo, ModuleNo, UserID, CommunicationErrorStatus FROM CommunicationError");
    runUntil([&] { return !rows(logged).empty(); });
    run(40000); // the controller stays silent: more re-arms
    EXPECT_EQ(rows(logged), (std::vector<std::string>{"31|0|QZCOM|1"}));
}

TEST_F(EventCollection, AControllerThatStaysOfflineIsRetriedAfterWaitsGrowingBy5sUpTo180s)
{
    addLine(3, 3, {{3, 3}});
    open({}, kLineNeverGivesUp);
    run(6000);
    withSim(31, [](SimController& sim) { sim.faults.badChecksum = true; }); // every poll fails, yet is heard

    // The first retry logs the offline record, a poll that read an event: the waits start again
    // at 30 s and then grow.
    std::vector<int> expected{30000};
    for (int wait = 30000; wait <= 180000; wait += 5000)
        expected.push_back(wait);
    expected.push_back(180000);
    std::vector<int> waits;
    std::size_t heard = commandsHeard(31);
    std::int64_t lastHeard = clock.nowMs();
    while (waits.size() < expected.size() && clock.nowMs() - lastHeard < 200000) {
        run(1000, 1000);
        if (commandsHeard(31) == heard)
            continue;
        heard = commandsHeard(31);
        if (clock.nowMs() - lastHeard > 5000)
            waits.push_back(int(clock.nowMs() - lastHeard));
        lastHeard = clock.nowMs();
    }
    // The clock moves in whole seconds here, and an offline thread takes two of them per turn: a
    // wait shows up to 3 s longer than it is.
    ASSERT_EQ(waits.size(), expected.size());
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], expected[i]) << "wait " << i;
        EXPECT_LE(waits[i], expected[i] + 3000) << "wait " << i;
    }
}

TEST_F(EventCollection, AType31ControllerGetsA2BeforeEachPollUntilItAnswersAndNeverCountsAsFailing)
{
    addLine(3, 3, {{31, 1}});
    withSim(31, [](SimController& sim) { sim.faults.silent = true; });
    open({}, kLineNeverGivesUp);
    run(10000);
    EXPECT_EQ(engine->tables().device(31).linkState, kLinkOnline) << "a silent type-31 controller is not offline";

    withSim(31, [](SimController& sim) {
        sim.faults.silent = false;
        sim.faults.badChecksum = true; // answered, but not with status 1
    });
    const std::size_t before = commandsHeard(31, "A2");
    run(4000);
    const std::size_t unanswered = commandsHeard(31, "A2") - before;
    EXPECT_GE(unanswered, 4u) << "sent before every poll of the 800-ms period";
    withSim(31, [](SimController& sim) { sim.faults.badChecksum = false; });
    run(4000);
    EXPECT_EQ(commandsHeard(31, "A2"), before + unanswered + 1) << "no more once one sending got status 1";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError")), 0);
}

TEST_F(EventCollection, AFailingDatabaseAcknowledgesNothingAndTheRestIsCollectedOnceItWorks)
{
    addLine(3, 3, {{3, 3}});
    for (const int card : {1111, 2222, 3333})
        withSim(31, [&](SimController& sim) { sim.addEvent(qz::devsim::family3Record(1, at(card % 60), card, 11, 0)); });
    exec(QStringLiteral("CREATE TRIGGER collect_fail BEFORE INSERT ON IOData WHEN NEW.CardNo = 2222 "
                        "BEGIN SELECT RAISE(ABORT, 'disk gone'); END"));
    open();
    runUntil([&] { return eventsLeft(31) == 2; });
    run(5000); // several polls of the record that cannot be stored
    EXPECT_EQ(eventsLeft(31), 2u) << "nothing acknowledged that is not stored";
    EXPECT_EQ(rows(QStringLiteral("SELECT CardNo FROM IOData ORDER BY DataNo")), (std::vector<std::string>{"1111"}));
    QFile journal(folder.path() + QStringLiteral("QZComQuarantine.jsonl"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll().count('\n'), 1) << "the batch is journalled once";
    EXPECT_FALSE(engine->takeNotices().empty()) << "the monitor is told";

    exec(QStringLiteral("DROP TRIGGER collect_fail"));
    runUntil([&] { return eventsLeft(31) == 0; });
    run(1000);
    EXPECT_EQ(rows(QStringLiteral("SELECT CardNo FROM IOData ORDER BY DataNo")),
              (std::vector<std::string>{"1111", "2222", "3333"}));
}

TEST_F(EventCollection, AntiPassbackCommandsReachTheOtherControllersOfTheGroup)
{
    addLine(3, 3, {{2, 1}, {2, 2}, {2, 3}, {2, 4}});
    for (const int deviceNo : {31, 32, 33, 34}) {
        exec(QStringLiteral("UPDATE DeviceUnit SET APBGroupNo = ?, APBEvenMove = 1 WHERE DeviceNo = ?"),
             {deviceNo == 34 ? 5 : 4, deviceNo});
        exec(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (?, 'D', ?, 1)"),
             {deviceNo, deviceNo});
        exec(QStringLiteral("INSERT INTO KM490Door (DeviceNo, DoorNo, APBLevel) VALUES (?, ?, 2)"), {deviceNo, deviceNo});
    }
    exec(QStringLiteral("INSERT INTO CardData (CardNo, HolderNo, ExecAPB) VALUES (12345, 'A001', '1')"));
    const QDateTime now = QDateTime::currentDateTime();
    const SimTime when{now.date().year(), now.date().month(), now.date().day(),
                       now.time().hour(), now.time().minute(), now.time().second()};
    withSim(31, [&](SimController& sim) { sim.addEvent(qz::devsim::type2ImRecord(1, when, "0012345", 'A', 1, 1, "SEQ0001")); });
    open();
    const auto received = [&](int deviceNo) {
        return withSim(deviceNo, [](SimController& sim) {
            const auto& c = sim.commands();
            return std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.find("HH00123451") != std::string::npos; });
        });
    };
    runUntil([&] { return received(32) > 0 && received(33) > 0; });
    run(1000);
    EXPECT_EQ(received(31), 0) << "not to the controller that read the card";
    EXPECT_EQ(received(32), 1);
    EXPECT_EQ(received(33), 1);
    EXPECT_EQ(received(34), 0) << "not to another group";
}

TEST_F(EventCollection, SetDevicePollHoldsThePollThreads)
{
    addLine(3, 3, {{3, 3}});
    withSim(31, [](SimController& sim) { sim.addEvent(qz::devsim::family3Record(1, kWhen, 12345, 11, 0)); });
    open();
    ASSERT_EQ(engine->setDevicePoll(0), 1);
    run(30000);
    EXPECT_EQ(eventsLeft(31), 1u) << "no record is read while polling is paused";

    // Resumed, then held once more: the threads wait out the hold (5 s) and 2 s more.
    engine->setDevicePoll(1);
    engine->setDevicePoll(0);
    engine->setDevicePoll(1);
    run(6500);
    EXPECT_EQ(eventsLeft(31), 1u);
    const std::int64_t collected = 6500 + runUntil([&] { return eventsLeft(31) == 0; }, 5000);
    EXPECT_GE(collected, 7000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 1);
}

TEST_F(EventCollection, AControllerThatDialsInAgainIsPolledAtOnce)
{
    SimLine& line = addLine(2, 2, {{3, 3}});
    withSim(21, [](SimController& sim) { sim.addEvent(qz::devsim::family3Record(1, kWhen, 12345, 11, 0)); });
    open();
    runUntil([&] { return engine->tables().device(21).linkState == kLinkNewlyOffline; }, 10000);

    // The link is announced: the poll thread polls again without waiting out its 30 s.
    ASSERT_TRUE(line.dialTcp("127.0.0.1", serverPort, 42)) << line.error();
    int status = 0;
    for (int attempt = 0; attempt < 1000 && status != 1; ++attempt) {
        std::string reply;
        status = engine->send(21, "AB", reply); // served once the link is announced
    }
    ASSERT_EQ(status, 1);
    runUntil([&] { return eventsLeft(21) == 0; }, 10000);
    EXPECT_EQ(rows(QStringLiteral("SELECT CommunicationErrorStatus FROM CommunicationError")), (std::vector<std::string>{"1"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData")), 1);
}
TEST_F(EventCollection, ALineKeepsCollectingItsOtherControllersWhileOneAnswersLateOrNotAtAll)
{
    // Five controllers on one line with the usual failure limit: 31 and 32 answer at once, 33
    // answers every request late, 34 now and then, 35 never. The late replies come in the
    // windows of the others' requests; the line is not closed for them, the controllers that
    // answer are never taken offline, and the late ones lose no punch and store none twice.
    constexpr int kEvents = 20;
    const std::vector<int> devices{31, 32, 33, 34, 35};
    addLine(3, 3, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}});
    for (const int deviceNo : devices)
        withSim(deviceNo, [&](SimController& sim) {
            for (int k = 0; k < kEvents; ++k)
                sim.addEvent(punchOf(3, 0, deviceNo, k));
            sim.faults.lateMs = kLateReplyMs;
            sim.faults.lateShare = deviceNo == 33 ? 100 : deviceNo == 34 ? 30 : 0;
            sim.faults.silent = deviceNo == 35;
        });
    communicationSettings = QByteArray("CommunicationTimeout=") + QByteArray::number(kLateTimeoutMs)
        + "\nCommunicationRetryCount=3\nCommunicationDelay=0\n";
    open();
    // A closed line is dialled again only minutes later: its controllers would not be collected.
    runUntil([&] { return eventsLeft(31) + eventsLeft(32) == 0; }, 120000);
    run(2000);

    EXPECT_EQ(notStoredOnce({31, 32}, kEvents), std::vector<std::string>{});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE DeviceNo IN (31, 32)")), 0)
        << "the controllers that answer were never offline";
    EXPECT_EQ(notOnline({31, 32}), std::vector<int>{}) << "nor are they now";
    for (const int deviceNo : {33, 34}) {
        // Each punch once: stored, or still in its controller.
        const std::size_t left = eventsLeft(deviceNo);
        EXPECT_EQ(notStoredOnce({deviceNo}, kEvents - int(left)), std::vector<std::string>{}) << deviceNo;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo = %1").arg(deviceNo)),
                  kEvents - int(left))
            << deviceNo;
    }
}

TEST_F(EventCollection, ControllersThatLoseOrDelayAReplyNowAndThenStayOnlineAndEveryPunchIsStoredOnce)
{
    // Controllers that answer, on every kind of line: on one TCP line and on one serial line
    // they lose a share of their replies; of two controllers on UDP ports of their own, one
    // answers a share of its requests late. A controller that owes an answer gets no request
    // its reply could be mistaken for until the answer has come or can no longer come; a request
    // its line does not send meanwhile is nobody's failure. No controller is taken offline, and
    // every punch is stored once, under its own controller.
    constexpr int kEvents = 15;
    addLine(3, 3, {{3, 1}, {3, 2}, {3, 3}});
    addLine(4, 1, {{1, 1}, {3, 2}});
    addLine(5, 5, {{3, 1}});
    addLine(6, 5, {{3, 1}});
    const std::vector<int> devices{31, 32, 33, 41, 42, 51, 61};
    for (const int deviceNo : devices)
        withSim(deviceNo, [&](SimController& sim) {
            loadPunches(sim, sim.deviceTypeNo(), nullptr, deviceNo, kEvents);
            if (deviceNo / 10 <= 4)
                sim.faults.lostPerMille = 80;
            if (deviceNo == 51) {
                sim.faults.lateShare = 30;
                sim.faults.lateMs = kLateReplyMs;
            }
        });
    // In the time of the controllers' plan, only the start-up wait skipped: the controllers of a
    // line keep it busy while one of them owes an answer, as on a site, and a reply is lost or
    // late as the plan says, however busy the host.
    engine->setPollClock(jumpClock);
    communicationSettings = QByteArray("CommunicationTimeout=") + QByteArray::number(kLateTimeoutMs)
        + "\nCommunicationRetryCount=3\nCommunicationDelay=0\n";
    open();
    jumpClock.jump(6000);
    const auto left = [&] {
        std::size_t total = 0;
        for (const int deviceNo : devices)
            total += eventsLeft(deviceNo);
        return total;
    };
    ASSERT_TRUE(waitUntil([&] { return left() == 0; }));

    EXPECT_EQ(notStoredOnce(devices, kEvents), std::vector<std::string>{});
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, CommunicationErrorStatus FROM CommunicationError ORDER BY DataNo")),
              std::vector<std::string>{})
        << "no controller that answers goes offline, nor comes online again";
    EXPECT_EQ(notOnline(devices), std::vector<int>{}) << "nor is one offline now, its offline record not yet logged";
    std::size_t heard = 0;
    for (const int deviceNo : {31, 32, 33, 41, 42})
        heard += commandsHeard(deviceNo);
    EXPECT_GT(heard, std::size_t(5 * 2 * kEvents)) << "reads were made again for replies lost, as asked";
}

TEST_F(EventCollection, RemovalsGoOutWhileTheAnswerToAnEarlierRemovalIsStillOwed)
{
    // The answer to the first removal of controller 31 is lost, while controller 32 keeps the
    // line busy. The next removals go out all the same, without waiting until that answer can no
    // longer come (four time-outs and 2 s): a removal's reply is not taken as its own while an
    // answer of its command is owed, and the reads that follow show what was removed. So no record
    // is read again over and over, and every punch is stored once.
    constexpr int kEvents = 5;
    constexpr int kBusyEvents = 50;
    addLine(3, 3, {{3, 1}, {3, 2}});
    withSim(31, [&](SimController& sim) {
        loadPunches(sim, 3, nullptr, 31, kEvents);
        sim.faults.replyPlan = {0, -1}; // the first read answered, the first removal's answer lost
    });
    withSim(32, [&](SimController& sim) { loadPunches(sim, 3, nullptr, 32, kBusyEvents); });
    engine->setPollClock(jumpClock);
    communicationSettings = "CommunicationTimeout=100\nCommunicationRetryCount=3\nCommunicationDelay=0\n";
    open();
    jumpClock.jump(6000); // past the start-up wait
    ASSERT_TRUE(waitUntil([&] { return eventsLeft(31) == 0; }));
    EXPECT_EQ(notStoredOnce({31}, kEvents), std::vector<std::string>{});
    EXPECT_LE(commandsHeard(31, "IA"), std::size_t(kEvents + 3)) << "records read again";
}

TEST_F(EventCollection, AReadAnsweredAfterItsRecordWasRemovedRemovesNothingMore)
{
    // Each controller answers its first read only after its line has taken a few more frames:
    // after the next read has given the same record, which was stored and removed. The late
    // answer, the removed record, comes in the window of the read after the removal, with the
    // echo of a read; it is not taken for the controller's oldest record, whose removal would
    // remove the next record, never stored. A type-2 controller's version is asked once more
    // after the failed read, so its late answer is held one frame longer.
    struct Case {
        int typeNo;
        const char* model;
        int frames;
    };
    const std::vector<Case> cases{{1, nullptr, 3}, {2, "KM-V4", 4}, {3, nullptr, 3}};
    constexpr int kEvents = 3;
    std::vector<int> devices;
    int portNo = 3;
    for (const Case& c : cases) {
        addLine(portNo, 3, {{c.typeNo, 1}});
        const int deviceNo = portNo * 10 + 1;
        devices.push_back(deviceNo);
        withSim(deviceNo, [&](SimController& sim) {
            loadPunches(sim, c.typeNo, c.model, deviceNo, kEvents);
            sim.faults.lateReads = 1;
            sim.faults.lateReadFrames = c.frames;
        });
        ++portNo;
    }
    open();
    const auto left = [&] {
        std::size_t total = 0;
        for (const int deviceNo : devices)
            total += eventsLeft(deviceNo);
        return total;
    };
    runUntil([&] { return left() == 0; });
    run(1000);
    EXPECT_EQ(notStoredOnce(devices, kEvents), std::vector<std::string>{});
    for (const int deviceNo : devices)
        EXPECT_EQ(withSim(deviceNo, [](SimController& sim) { return sim.faults.lateReads; }), 0)
            << deviceNo << ": its read was answered late as asked";
}

#endif
