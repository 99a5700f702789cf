// Answers a controller owes, however many commands they echo: the device engine against one
// simulated family-3 controller behind a port of each kind. The engine runs on a clock that stands
// still until the test moves it, and the controller sends each late answer when the test lets it
// go, so every answer comes at the moment the scenario needs, whatever the machine's load.
#include "DeviceCommander.h"
#include "Engine.h"
#include "FreePort.h"
#include "ManualClock.h"
#include "ProgramFolder.h"
#include "SimLine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace qz::com;
namespace device = qz::device;
using qz::devsim::ReplyFate;
using qz::devsim::SimController;
using qz::devsim::SimLine;

namespace {

// A clock whose time moves only when the test moves it. A wait takes its real time and moves
// nothing, so the engine's threads go on reading their lines, and take what comes, while no time
// passes for them. It counts the transports' looks at their lines, and those that found input,
// so that the test lets time pass only once the engine waits for an answer or has taken one in.
class StillClock final : public Clock {
public:
    std::int64_t nowMs() const override { return m_now; }
    void sleepMs(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    int waitForInput(pollfd* fds, int count, int milliseconds) override
    {
        const int ready = ::poll(fds, nfds_t(count), milliseconds);
        if (ready > 0)
            ++m_inputs;
        ++m_looks;
        return ready;
    }
    void advance(std::int64_t milliseconds) { m_now += milliseconds; }
    std::uint64_t looks() const { return m_looks; }
    std::uint64_t inputs() const { return m_inputs; }

private:
    std::atomic<std::int64_t> m_now{1'000'000};
    std::atomic<std::uint64_t> m_looks{0};
    std::atomic<std::uint64_t> m_inputs{0};
};

// What the controller owes before the request that is never answered.
struct Scenario {
    const char* name;
    int timeoutMs;
    // Seven requests never answered, then 5 s of quiet; otherwise the seven are answered late,
    // with the clock read, and their windows are all open at once.
    bool history;
    // Entries 50 and 60 are removed instead of read.
    bool removals;
};

struct Case {
    int portType; // 1 serial, 2 TCP server, 3 TCP client, 5 UDP
    Scenario scenario;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.portType << "_" << c.scenario.name;
}

// How long the test waits in real time for what the engine or the controller does at once: only
// a fault (or a machine at a standstill) takes so long.
constexpr std::chrono::seconds kLongWait{60};
constexpr int kDevice = 11;
constexpr int kPort = 1;

class OwedAnswer : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        folder.copyFromApp({QStringLiteral("QZSource.db")});
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
        db.setDatabaseName(folder.path() + "QZSource.db");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        sim = &line.add(3, 1);
        const int portType = GetParam().portType;
        QString value;
        QByteArray serialPorts;
        if (portType == 1) {
            std::string path;
            ASSERT_TRUE(line.openPty(path)) << line.error();
            serialPorts = "COM1=" + QByteArray::fromStdString(path) + "\n";
            value = QStringLiteral("COM1:9600,n,8,1");
        } else if (portType == 2) {
            value = QStringLiteral("127.0.0.1#41");
        } else {
            int port = 0;
            const bool listening = portType == 3 ? line.listenTcp(port) : line.listenUdp(port);
            ASSERT_TRUE(listening) << line.error();
            value = QStringLiteral("127.0.0.1:%1").arg(port);
        }
        exec(QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (?, ?, ?)"),
             {kPort, portType, value});
        exec(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceTypeNo, "
                            "DevicePortNo) VALUES (?, 'C', 1, 1, 3, ?)"),
             {kDevice, kPort});
        exec(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, ?, 1)"), {kDevice});
        folder.writeFile(QStringLiteral("QZMain.ini"),
                         "[System]\nCommunicationTimeout=" + QByteArray::number(GetParam().scenario.timeoutMs)
                             + "\nCommunicationRetryCount=1\nCommunicationDelay=0\n[SerialPorts]\n" + serialPorts);
        engine = std::make_unique<Engine>(clock, folder.path());
        // The poll threads wait for a start-up that never ends: only the test talks to the
        // controller.
        engine->setPollClock(pollClock);
        engine->setHostConnection(&db);
        engine->setTcpServerPort(serverPort);
        ASSERT_TRUE(engine->openDevicePort());
        if (portType == 2) {
            ASSERT_TRUE(line.dialTcp("127.0.0.1", serverPort, 41)) << line.error();
        }
        commander = std::make_unique<DeviceCommander>(*engine);
        for (int attempt = 0; attempt < 200 && answered([&] { return writeCard(50); }) != 1; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(answered([&] { return writeCard(50); }), 1) << "the controller does not answer";
        ASSERT_EQ(answered([&] { return writeCard(60); }), 1);
    }

    void TearDown() override
    {
        pollClock.runFreely();
        engine.reset();
        line.close();
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& v : values)
            query.addBindValue(v);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    int writeCard(int entry) { return commander->setCardData(kDevice, entry, std::to_string(entry * 101), "Holder"); }

    // The status of a host's call that needs no time to pass on the engine's clock; a call that
    // waits for time is a failure, and is let run out.
    int answered(const std::function<int()>& command, const std::string& what = "a call")
    {
        std::future<int> call = std::async(std::launch::async, command);
        return ended(call, what);
    }
    int ended(std::future<int>& call, const std::string& what)
    {
        if (call.wait_for(kLongWait) == std::future_status::ready)
            return call.get();
        ADD_FAILURE() << what << " waits for time to pass";
        while (call.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            clock.advance(1000);
        return -1;
    }

    // Commands the controller has heard so far.
    std::vector<std::string> heard()
    {
        std::lock_guard lock(line.mutex());
        return sim->commands();
    }
    // Waits (in real time) until the controller has heard count commands.
    bool heardUntil(std::size_t count) { return waitUntil([&] { return heard().size() >= count; }); }

    // A request whose answer does not come while it waits: it goes out, its transport looks for
    // the answer, and once waitMs have passed on the engine's clock the request ends.
    int unanswered(const std::function<int()>& command, int waitMs, const std::string& what)
    {
        const std::size_t before = heard().size();
        std::future<int> call = std::async(std::launch::async, command);
        EXPECT_TRUE(heardUntil(before + 1)) << what << " did not go out";
        return endedAfter(call, waitMs, what);
    }
    // A request that went out ends once waitMs have passed on the engine's clock from the moment its
    // transport begins to wait for the answer, which the transport's next look at its line shows.
    int endedAfter(std::future<int>& call, int waitMs, const std::string& what)
    {
        const std::uint64_t looks = clock.looks();
        EXPECT_TRUE(waitUntil([&] { return clock.looks() != looks; })) << what << ": its answer is not looked for";
        clock.advance(waitMs + 1);
        return ended(call, what);
    }
    // Waits (in real time) until the condition holds; false when it does not within kLongWait.
    static bool waitUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + kLongWait;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The controller sends its oldest answer kept for the test; the engine takes it in, and its
    // next look at the line shows that it has dealt with what it took.
    void releaseAnswer(const std::string& what)
    {
        const std::uint64_t inputs = clock.inputs();
        ASSERT_TRUE(line.release(*sim)) << what;
        ASSERT_TRUE(waitUntil([&] { return clock.inputs() != inputs; })) << what << " did not arrive";
        const std::uint64_t looks = clock.looks();
        ASSERT_TRUE(waitUntil([&] { return clock.looks() != looks; })) << what;
    }

    // The seven requests, the clock read and entry 50's request, none answered in its time: their
    // answers are lost (history: and 5 s pass after the seven) or come when the test releases
    // them. The controller's next request then meets the fate given. The count of commands the
    // controller had heard before.
    std::size_t oweNineEchoes(int nextFate)
    {
        const Scenario& scenario = GetParam().scenario;
        // A request waits for its own answer, and for answers of other echoes its controller owes
        // (four time-outs at most).
        const int ownWait = scenario.timeoutMs;
        const int owedWait = 4 * scenario.timeoutMs;
        const int earlier = scenario.history ? -1 : ReplyFate::kUntilReleased;
        {
            std::lock_guard lock(line.mutex());
            sim->faults.replyPlan = {earlier, earlier, earlier, earlier, earlier, earlier, earlier,
                                     ReplyFate::kUntilReleased, ReplyFate::kUntilReleased, nextFate};
        }
        DeliveredEvent record;
        record.removal = "IB";
        const std::vector<std::pair<const char*, std::function<int()>>> seven = {
            {"record removal", [&] { return commander->acknowledgeEvent(kDevice, record); }},
            {"anti-passback", [&] { return commander->setCardApb(kDevice, 50, 1); }},
            {"status", [&] { return commander->setCardStatus(kDevice, 50, 1); }},
            {"application setting", [&] { return commander->setCardAppSet(kDevice, 50, 2); }},
            {"all anti-passback", [&] { return commander->setAllCardApb(kDevice, 0); }},
            {"door opening", [&] { return commander->openDoor(1, 5); }},
            {"alarm", [&] { return commander->alarm(kDevice, 1); }},
        };
        const std::size_t start = heard().size();
        for (const auto& [what, command] : seven)
            EXPECT_EQ(unanswered(command, owedWait, what), 5) << what;
        if (scenario.history)
            clock.advance(5000);
        device::ClockFields time{};
        int converted = 0;
        EXPECT_EQ(unanswered([&] { return commander->getClock(kDevice, time, converted); },
                             scenario.history ? ownWait : owedWait, "clock read"),
                  0)
            << "not read";
        EXPECT_EQ(unanswered([&] { return entry(50); }, owedWait, "entry 50"), 5);
        return start;
    }
    // Entry number's read (into reading) or removal, as the scenario asks.
    int entry(int number)
    {
        reading = {};
        return GetParam().scenario.removals ? commander->cardDelete(kDevice, number)
                                            : commander->getCardData(kDevice, number, reading);
    }

    qztest::ProgramFolder folder;
    QSqlDatabase db;
    device::CardReading reading;
    StillClock clock;
    qztest::ManualClock pollClock;
    SimLine line;
    SimController* sim = nullptr;
    const int serverPort = qztest::freePort();
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DeviceCommander> commander;
};

std::string card10(int card)
{
    const std::string text = std::to_string(card);
    return std::string(10 - text.size(), '0') + text;
}

} // namespace

// Seven requests of seven echoes (a record's removal as the poll threads send it, anti-passback,
// status, application setting, all anti-passback, a door opening, the alarm), then a clock read
// and entry 50's read (or removal): nine echoes owed. Their answers come late: the clock read's
// first, then entry 50's, while entry 60's read (or removal), never answered, is under way. Each
// debt ends only with its own answer, so entry 60's request ends unanswered, never with entry 50's
// card nor with 1 for its removal.
TEST_P(OwedAnswer, ARequestNeverAnsweredEndsUnansweredHoweverManyEchoesAreOwed)
{
    const Scenario& scenario = GetParam().scenario;
    const std::size_t start = oweNineEchoes(-1);
    const std::size_t before60 = heard().size();
    std::future<int> last = std::async(std::launch::async, [&] { return entry(60); });
    // The late answers of the earlier echoes come first; entry 60's request might go out
    // meanwhile, before entry 50's answer comes.
    for (int answers = scenario.history ? 1 : 8; answers > 0; --answers)
        releaseAnswer("an earlier echo's answer");
    for (int pause = 0; pause < 500 && heard().size() == before60; ++pause)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    releaseAnswer("entry 50's answer");
    EXPECT_TRUE(heardUntil(before60 + 1)) << "entry 60's request went out once entry 50's answer had come";
    const int status = endedAfter(last, 4 * scenario.timeoutMs, "entry 60");
    EXPECT_EQ(status, 5) << "entry 60's request was never answered";
    if (!scenario.removals) {
        EXPECT_NE(reading.cardNumber, card10(5050)) << "entry 50's card came back for entry 60";
    }
    const std::string kind = scenario.removals ? "HJ0000" : "HB0000";
    const std::vector<std::string> expected = {"IB", "HI0000501", "HD0000501", "HE000050002", "HL0", "JA010005",
                                               "JE01", "AB", kind + "50", kind + "60"};
    const std::vector<std::string> all = heard();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(start), all.end()), expected)
        << "each request went out once, in turn";
}

// With nine echoes owed, a read of another echo that its controller answers at once goes out and
// is answered at once: no time passes for it.
class OwedAnswerOfAnotherEcho : public OwedAnswer {};

TEST_P(OwedAnswerOfAnotherEcho, ARequestAnsweredAtOnceWaitsForNoOwedAnswer)
{
    oweNineEchoes(0);
    int count = -1;
    EXPECT_EQ(answered([&] { return commander->eventCount(kDevice, count); }, "the event count, answered at once"), 1);
    EXPECT_EQ(count, 0);
}

class OwedAnswersTableFull : public OwedAnswer {};

// A host's commands of as many echoes as a controller's debts are kept apart, none answered: a
// command of yet another echo waits until the first debt's window has closed, and then goes out.
TEST_P(OwedAnswersTableFull, ACommandOfANewEchoWaitsUntilADebtEnds)
{
    const int timeout = GetParam().scenario.timeoutMs;
    {
        std::lock_guard lock(line.mutex());
        sim->faults.replyPlan = std::deque<ReplyFate>(OwedAnswers::kMaxDebts + 1, ReplyFate(-1));
    }
    // Commands "KA", "KB", ... that the controller takes without a reply body.
    const auto command = [&](int n) {
        const std::string text{char('K' + n / 26), char('A' + n % 26)};
        return [this, text] {
            std::string reply;
            return commander->exchange(kDevice, text, false, 0, reply);
        };
    };
    const std::int64_t firstSent = clock.nowMs();
    for (int n = 0; n < OwedAnswers::kMaxDebts; ++n)
        EXPECT_EQ(unanswered(command(n), 4 * timeout, "command " + std::to_string(n)), 5);
    ASSERT_LT(clock.nowMs(), firstSent + 4 * timeout + kSendingSlackMs) << "every debt still owed";

    const std::size_t before = heard().size();
    std::future<int> next = std::async(std::launch::async, command(OwedAnswers::kMaxDebts));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(heard().size(), before) << "it does not go out while the table is full";
    clock.advance(firstSent + 4 * timeout + kSendingSlackMs - clock.nowMs());
    EXPECT_TRUE(heardUntil(before + 1)) << "it goes out once the first debt's window has closed";
    EXPECT_EQ(endedAfter(next, 4 * timeout, "the next command"), 5);
}

namespace {

const std::vector<Scenario> kScenarios = {
    {"history_reads", 500, true, false},
    {"history_removals", 500, true, true},
    {"at_once_reads", 50, false, false},
    {"at_once_removals", 50, false, true},
};

// The scenarios on every port kind; with readsOnly, those that read entries 50 and 60.
std::vector<Case> casesOf(bool readsOnly)
{
    std::vector<Case> cases;
    for (const int portType : {1, 2, 3, 5})
        for (const Scenario& scenario : kScenarios)
            if (!readsOnly || !scenario.removals)
                cases.push_back({portType, scenario});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const char* kinds[] = {"", "serial", "tcp_server", "tcp_client", "", "udp"};
    return std::string(kinds[info.param.portType]) + "_" + info.param.scenario.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(PortKinds, OwedAnswer, ::testing::ValuesIn(casesOf(false)), caseName);
INSTANTIATE_TEST_SUITE_P(PortKinds, OwedAnswerOfAnotherEcho, ::testing::ValuesIn(casesOf(true)), caseName);
INSTANTIATE_TEST_SUITE_P(PortKinds, OwedAnswersTableFull,
                         ::testing::Values(Case{1, {"short_timeout", 10, false, false}},
                                           Case{2, {"short_timeout", 10, false, false}},
                                           Case{3, {"short_timeout", 10, false, false}},
                                           Case{5, {"short_timeout", 10, false, false}}),
                         caseName);
