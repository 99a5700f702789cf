// QZCom through its exports against simulated controllers: every family over a serial line (a
// pseudo-terminal), a TCP client link and UDP; spoiled replies give their statuses; a
// controller that goes silent goes offline and comes back; the ports open and close while
// requests are in flight.
#include "ComLibraryFixture.h"
#include "HostDelay.h"
#include "PlanClock.h"
#include "SimLine.h"

#include "qz/ExportTypes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace qz;
using qz::devsim::SimController;
using qz::devsim::SimLine;
using qz::devsim::SimTime;

namespace {

using qztest::freePort;

// The device types every line carries, one controller of each family, at these addresses.
struct Family {
    int typeNo;
    int address;
};
const std::vector<Family> kFamilies = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};

// The library runs on the simulated lines' plan (PlanClock): a reply counts as late where a
// controller's faults make it late, not where a busy host kept the simulator from answering.
class DeviceLink : public qztest::ComLibraryFixture {
protected:
    DeviceLink() { lentClock = &planClock; }

    void TearDown() override
    {
        holding = false;
        if (holder.joinable())
            holder.join();
        ComLibraryFixture::TearDown();
        planClock.forgetLines();
    }

    // A line of the given controllers (by default one of each family) on a port of the given
    // kind; its devices are numbered portNo * 10 + 1 ...
    SimLine& addLine(int portNo, int portType, const std::vector<Family>& families = kFamilies)
    {
        lines.push_back(std::make_unique<SimLine>());
        SimLine& line = *lines.back();
        planClock.watch(line);
        controllers.emplace_back();
        for (std::size_t i = 0; i < families.size(); ++i) {
            SimController& sim = line.add(families[i].typeNo, families[i].address);
            controllers.back().push_back(&sim);
            if (families[i].typeNo == 2)
                sim.setModelText("KM-V5");
            addDevice(portNo * 10 + int(i) + 1, families[i].typeNo, families[i].address, portNo);
        }
        if (portType == 1) {
            std::string path;
            EXPECT_TRUE(line.openPty(path)) << line.error();
            ini += "COM" + std::to_string(portNo) + "=" + path + "\n";
            addPort(portNo, 1, QStringLiteral("COM%1:9600,n,8,1").arg(portNo));
        } else if (portType == 2) {
            addPort(portNo, 2, QString::fromStdString(serverPortHost) + QStringLiteral("#%1").arg(40 + portNo));
            dials.push_back({&line, 40 + portNo});
        } else if (portType == 3) {
            int port = 0;
            EXPECT_TRUE(line.listenTcp(port)) << line.error();
            addPort(portNo, 3, QStringLiteral("127.0.0.1:%1").arg(port));
        } else {
            int port = 0;
            EXPECT_TRUE(line.listenUdp(port)) << line.error();
            addPort(portNo, 5, QStringLiteral("127.0.0.1:%1").arg(port));
        }
        return line;
    }

    // Opens the ports with a short time-out and one attempt per request, and waits until every
    // device answers (a TCP link needs a moment to connect).
    void open(std::initializer_list<int> devices, const char* settings = "CommunicationTimeout=300\n")
    {
        folder.writeFile(QStringLiteral("QZMain.ini"),
                         QByteArray("[System]\n") + settings + "[SerialPorts]\n" + QByteArray::fromStdString(ini));
        fn<types::SetGlobalFunction_t>("SetGlobalFunction")(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        fn<types::SetADOConnection_t>("SetADOConnection")(&db);
        fn<types::OpenNetCommunication_t>("OpenNetCommunication")(serverPort);
        ASSERT_EQ(fn<types::OpenCommunication_t>("OpenCommunication")(), 1);
        holdPolling();
        ASSERT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1);
        for (const auto& [line, linkId] : dials)
            ASSERT_TRUE(line->dialTcp("127.0.0.1", serverPort, linkId)) << line->error();
        for (int deviceNo : devices) {
            int status = 0;
            for (int attempt = 0; attempt < 100 && status != 1; ++attempt)
                status = sendRec(deviceNo, "AB").first;
            ASSERT_EQ(status, 1) << "device " << deviceNo << " does not answer";
        }
    }

    // Keeps the library's own poll threads held, so that these tests alone talk to the
    // controllers: GetOnePrevInoutData holds them before it asks a device (device 0: none).
    void holdPolling()
    {
        if (holder.joinable())
            return;
        const auto previous = fn<types::GetOnePrevInoutData_t>("GetOnePrevInoutData");
        previous(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        holding = true;
        holder = std::thread([this, previous] {
            while (holding) {
                previous(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }

    std::pair<int, std::string> sendRec(int deviceNo, const char* command)
    {
        std::array<char, 1025> reply{};
        const int status = fn<types::DeviceSendRecData_t>("DeviceSendRecData")(deviceNo, command, reply.data());
        return {status, reply.data()};
    }

    qztest::PlanClock planClock; // outlives the lines, whose threads read it
    std::vector<std::unique_ptr<SimLine>> lines;
    std::vector<std::vector<SimController*>> controllers; // by line, in family order
    std::string ini;
    // Lines that dial the library's TCP server port once it listens, with their link ids.
    std::vector<std::pair<SimLine*, int>> dials;
    std::string serverPortHost = "127.0.0.1";
    std::atomic<bool> holding{false};
    std::thread holder;
    // The TCP server and UDP port of every opening in the test: a transport left running
    // would keep it.
    const int serverPort = freePort();
};

} // namespace

TEST_F(DeviceLink, EveryFamilyAnswersItsCommandsOverEveryPortKind)
{
    const std::vector<std::pair<int, const char*>> kinds = {
        {1, "serial"}, {2, "TCP server"}, {3, "TCP client"}, {5, "UDP"}};
    for (const auto& [portType, name] : kinds)
        addLine(portType, portType);
    std::vector<int> devices;
    for (const auto& [portType, name] : kinds)
        for (std::size_t i = 0; i < kFamilies.size(); ++i)
            devices.push_back(portType * 10 + int(i) + 1);
    open({11, 21, 31, 51});
    EXPECT_EQ(fn<types::GetTotalLinkDevice_t>("GetTotalLinkDevice")(), 54);
    for (int kind : {0, 1, 2, 3})
        EXPECT_EQ(fn<types::CheckDevicePortThreadStatus_t>("CheckDevicePortThreadStatus")(kind), 1) << kind;

    const auto getVersion = fn<types::DeviceGetVersion_t>("DeviceGetVersion");
    const auto setClock = fn<types::DeviceSetDateTime_t>("DeviceSetDateTime");
    const auto getClock = fn<types::DeviceGetDateTime_t>("DeviceGetDateTime");
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    for (int deviceNo : devices) {
        const int typeNo = kFamilies[std::size_t(deviceNo % 10 - 1)].typeNo;
        SCOPED_TRACE("device " + std::to_string(deviceNo) + " type " + std::to_string(typeNo));
        if (typeNo == 2) {
            EXPECT_EQ(setClock(deviceNo, 2026, 12, 13, 8, 30, 15), 0) << "a type-2 model must be known first";
            int version = 0;
            std::array<char, 1025> model{};
            EXPECT_EQ(getVersion(deviceNo, &version, model.data()), 1);
            EXPECT_EQ(version, 5);
            EXPECT_STREQ(model.data(), "KM-V5");
        }
        EXPECT_EQ(setClock(deviceNo, 2026, 12, 13, 8, 30, 15), 1);
        int clock[6] = {};
        EXPECT_EQ(getClock(deviceNo, &clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5]), 1);
        EXPECT_EQ(std::vector<int>(clock, clock + 6), (std::vector<int>{2026, 12, 13, 8, 30, 15}));

        EXPECT_EQ(setCard(deviceNo, 7, "123", "Ada"), 1);
        std::array<char, 17> card{};
        std::array<char, 17> holder{};
        EXPECT_EQ(getCard(deviceNo, 7, card.data(), holder.data()), 1);
        EXPECT_NE(std::string(card.data()).find("123"), std::string::npos) << card.data();
    }

    // One card event in each family's own format, read and removed.
    const SimTime when{2026, 12, 13, 8, 1, 2};
    const std::vector<std::string> records = {
        devsim::family1Record(when, 1234, 11),
        devsim::type2ImRecord(1, when, "0001234", 'A', 0, 1, "SEQ0001"),
        devsim::family3Record(1, when, 1234, 11, 0),
        devsim::type5Record(when, 1234, 1),
    };
    const auto readEvent = fn<types::GetOneInoutData_t>("GetOneInoutData");
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (std::size_t f = 0; f < kFamilies.size(); ++f) {
            const int deviceNo = kinds[line].first * 10 + int(f) + 1;
            SCOPED_TRACE("event of device " + std::to_string(deviceNo));
            {
                std::lock_guard lock(lines[line]->mutex());
                controllers[line][f]->addEvent(records[f]);
            }
            int v[10] = {};
            EXPECT_EQ(readEvent(deviceNo, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]), 1);
            const int door = kFamilies[f].typeNo == 5 ? 0 : 1; // type-5 records carry no door
            EXPECT_EQ(std::vector<int>(v, v + 9), (std::vector<int>{door, 1234, 2026, 12, 13, 8, 1, 2, 11}));
            std::lock_guard lock(lines[line]->mutex());
            EXPECT_TRUE(controllers[line][f]->events().empty()) << "the event is acknowledged";
        }
    }
}

TEST_F(DeviceLink, RemoteControlReachesTheControllerOfALoadedDoorOrOutputOnly)
{
    addLine(1, 1); // devices 11..14, one of each family
    exec(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (?, ?, ?)"), {1, 12, 2});
    exec(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (?, ?, ?)"), {2, 99, 1});
    exec(QStringLiteral("INSERT INTO DOUnit (DONo, DeviceNo, DOChannel) VALUES (?, ?, ?)"), {1, 11, 2});
    open({11, 12});
    const auto openDoor = fn<types::RemoteControlOpenDoor_t>("RemoteControlOpenDoor");
    const auto output = fn<types::RemoteControlDO_t>("RemoteControlDO");
    SimController& family1 = *controllers[0][0];
    SimController& family2 = *controllers[0][1];

    // What the controllers heard, read under the line's lock.
    const auto heard = [&] {
        std::lock_guard lock(lines[0]->mutex());
        return std::pair(family1.commands(), family2.commands());
    };
    EXPECT_EQ(openDoor(1, 30), 1);
    EXPECT_EQ(heard().second.back(), "JA20030");
    EXPECT_EQ(output(1, 1), 1);
    EXPECT_EQ(heard().first.back(), "JD21");
    // No such door or output, or one whose controller is not loaded: nothing is sent.
    const auto before = heard();
    for (int doorNo : {0, 2, 3})
        EXPECT_EQ(openDoor(doorNo, 30), 0) << doorNo;
    EXPECT_EQ(output(2, 1), 0);
    EXPECT_EQ(heard(), before);
}

TEST_F(DeviceLink, SpoiledRepliesGiveTheirStatus)
{
    addLine(1, 1);
    open({11});
    SimController& sim = *controllers[0][0];
    struct Case {
        const char* name;
        devsim::Faults faults;
        int status;
    };
    const std::vector<Case> cases = {
        {"bad CRC", {.badChecksum = true}, 3},
        {"wrong address", {.wrongAddress = true}, 2},
        {"CRC low byte first", {.lowByteFirst = true}, 3},
        {"silent", {.silent = true}, 5},
        {"split reply", {.splitReply = true}, 1},
        {"noise before the reply", {.noiseBefore = true}, 1},
        {"paced at 9600 baud", {.pace9600 = true}, 1},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(lines[0]->mutex());
            sim.faults = c.faults;
        }
        EXPECT_EQ(sendRec(11, "AB").first, c.status) << c.name;
        {
            std::lock_guard lock(lines[0]->mutex());
            sim.faults = {};
        }
        EXPECT_EQ(sendRec(11, "AB").first, 1) << "after " << c.name;
    }
}

// The host of a TCP server port, and the status its devices get when the simulator dials
// from 127.0.0.1 and announces the port's link id.
struct Announcement {
    const char* host;
    int status;
};

class DeviceLinkAnnouncement : public DeviceLink, public ::testing::WithParamInterface<Announcement> {};

TEST_P(DeviceLinkAnnouncement, ServesOnlyFromTheAddressThePortNames)
{
    serverPortHost = GetParam().host;
    addLine(2, 2);
    if (GetParam().status == 1) {
        open({21});
        return;
    }
    open({});
    // Long enough for the announcement to arrive: the link still serves nothing.
    for (int attempt = 0; attempt < 100; ++attempt)
        ASSERT_EQ(sendRec(21, "AB").first, GetParam().status) << attempt;
}

INSTANTIATE_TEST_SUITE_P(Hosts, DeviceLinkAnnouncement,
                         ::testing::Values(Announcement{"127.0.0.1", 1}, Announcement{"10.9.9.9", 6},
                                           Announcement{"controller", 1}));

TEST_F(DeviceLink, RepeatedFailuresCloseATcpLinkButOnlyMarkAUdpPeer)
{
    addLine(3, 3);
    addLine(5, 5);
    open({31, 51}, "CommunicationTimeout=300\nCommunicationErrorCount=2\n");
    for (std::size_t line : {0u, 1u}) {
        std::lock_guard lock(lines[line]->mutex());
        controllers[line][0]->faults.badChecksum = true;
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sendRec(31, "AB").first, 3);
        EXPECT_EQ(sendRec(51, "AB").first, 3);
    }
    for (std::size_t line : {0u, 1u}) {
        std::lock_guard lock(lines[line]->mutex());
        controllers[line][0]->faults.badChecksum = false;
    }
    EXPECT_EQ(sendRec(31, "AB").first, 5) << "the link is closed: no ring takes the request";
    EXPECT_EQ(sendRec(32, "AB").first, 5) << "nor one for another controller behind it";
    EXPECT_EQ(sendRec(51, "AB").first, 1) << "UDP has no line to close";
}

TEST_F(DeviceLink, AControllerThatGoesSilentGoesOfflineAndComesBack)
{
    addLine(5, 5);
    open({51}, "CommunicationTimeout=100\nCommunicationRetryCount=1\nCommunicationErrorCount=2\n");
    const auto readEvent = fn<types::GetOneInoutData_t>("GetOneInoutData");
    int v[10] = {};
    const auto read = [&] { return readEvent(51, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]); };
    const int ring = fn<types::OpenInoutBuffer_t>("OpenInoutBuffer")();
    ASSERT_EQ(ring, 1);

    {
        std::lock_guard lock(lines[0]->mutex());
        controllers[0][0]->faults.silent = true;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sendRec(51, "AB").first, 5);
    EXPECT_EQ(read(), 5) << "five time-outs (below 3 x 2) leave the device online";
    EXPECT_EQ(read(), 1) << "the sixth time-out takes it offline";
    EXPECT_EQ(v[8], 91);
    EXPECT_EQ(v[0], 0);
    {
        std::lock_guard lock(lines[0]->mutex());
        controllers[0][0]->faults.silent = false;
    }
    EXPECT_EQ(read(), 0) << "it answers again, with no event waiting";
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(v[8], 92);

    std::vector<int> delivered;
    int e[11] = {};
    while (fn<types::GetInoutBuffer_t>("GetInoutBuffer")(ring, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7],
                                                        &e[8], &e[9], &e[10]))
        delivered.push_back(e[9]);
    EXPECT_EQ(delivered, (std::vector<int>{91, 92})) << "link events reach the fan-out buffer";
}

TEST_F(DeviceLink, PortsOpenAndCloseWhileRequestsAreInFlight)
{
    addLine(1, 1);
    addLine(3, 3);
    addLine(5, 5);
    open({11, 31, 51}, "CommunicationTimeout=200\n");
    const auto sendRecData = fn<types::DeviceSendRecData_t>("DeviceSendRecData");
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (int deviceNo : {11, 12, 31, 33, 51, 54}) {
        callers.emplace_back([&, deviceNo] {
            std::array<char, 1025> reply{};
            while (!done) {
                const int status = sendRecData(deviceNo, "AB", reply.data());
                if (status != 0 && status != 1 && status != 5 && status != 6)
                    ++unexpected;
            }
        });
    }
    for (int round = 0; round < 5; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(fn<types::CloseDevicePort_t>("CloseDevicePort")(), 1);
        EXPECT_EQ(fn<types::GetCommunicationStatus_t>("GetCommunicationStatus")(0), 0);
        EXPECT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1);
    }
    fn<types::CloseDevicePort_t>("CloseDevicePort")();
    fn<types::CloseCommunication_t>("CloseCommunication")();
    EXPECT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1) << "the ports open again after a close";
    done = true;
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(unexpected, 0);
}

TEST_F(DeviceLink, ResettingTheEngineClosesThePortsFirst)
{
    // A TCP client port whose far end is the test itself: it sees the link close.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    addPort(3, 3, QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)));
    addDevice(31, 1, 1, 3);

    const std::vector<std::pair<const char*, std::function<void()>>> resets = {
        {"SetGlobalFunction",
         [&] { fn<types::SetGlobalFunction_t>("SetGlobalFunction")(nullptr, nullptr, nullptr, nullptr, nullptr, 0); }},
        {"CloseCommunication", [&] { fn<types::CloseCommunication_t>("CloseCommunication")(); }},
    };
    for (const auto& [name, reset] : resets) {
        open({});
        pollfd incoming{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&incoming, 1, 5000), 1) << name;
        const int link = ::accept(listener, nullptr, nullptr);
        std::atomic<bool> done{false};
        std::thread caller([&] {
            std::array<char, 1025> reply{};
            while (!done)
                fn<types::DeviceSendRecData_t>("DeviceSendRecData")(31, "AB", reply.data());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reset();
        pollfd closed{link, POLLIN, 0};
        char byte;
        while (::poll(&closed, 1, 2000) == 1 && ::recv(link, &byte, 1, 0) > 0) {
        }
        EXPECT_EQ(::recv(link, &byte, 1, MSG_DONTWAIT), 0) << name << " closes the link";
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(fn<types::CheckDevicePortThreadStatus_t>("CheckDevicePortThreadStatus")(kind), 0) << name;
        EXPECT_EQ(sendRec(31, "AB").first, 0) << name;
        done = true;
        caller.join();
        ::close(link);
    }
    ::close(listener);
}

namespace {

// A communication server for client mode: the test reads the envelopes it gets and writes
// its answers.
class FakeCommunicationServer {
public:
    FakeCommunicationServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~FakeCommunicationServer()
    {
        if (m_link >= 0)
            ::close(m_link);
        ::close(m_listener);
    }
    int port() const { return m_port; }
    bool accept()
    {
        pollfd wait{m_listener, POLLIN, 0};
        if (::poll(&wait, 1, 10000) != 1)
            return false;
        m_link = ::accept(m_listener, nullptr, nullptr);
        return m_link >= 0;
    }
    // What arrives within a while, as one text.
    std::string receive()
    {
        std::string text;
        char buffer[1024];
        pollfd wait{m_link, POLLIN, 0};
        if (::poll(&wait, 1, 5000) == 1) {
            const ssize_t n = ::recv(m_link, buffer, sizeof buffer, 0);
            if (n > 0)
                text.assign(buffer, std::size_t(n));
        }
        return text;
    }
    void send(const std::string& text) { ::send(m_link, text.data(), text.size(), MSG_NOSIGNAL); }

private:
    int m_listener = -1;
    int m_link = -1;
    int m_port = 0;
};

} // namespace

TEST_F(DeviceLink, ClientModeWrapsRequestsInEnvelopesAndTakesPushedEvents)
{
    FakeCommunicationServer server;
    addPort(1, 1, QStringLiteral("COM1:9600,n,8,1"));
    addDevice(12, 1, 1, 1);
    addDevice(13, 107, 2, 1);
    addDevice(14, 31, 3, 1);
    // The test answers each envelope itself; the time-out only has to outlast a busy host.
    folder.writeFile(QStringLiteral("QZMain.ini"), "[System]\nCommunicationTimeout=3000\nCommunicationRetryCount=1\n");
    fn<types::SetGlobalFunction_t>("SetGlobalFunction")(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    fn<types::SetADOConnection_t>("SetADOConnection")(&db);
    ASSERT_EQ(fn<types::SetCommunicationServer_t>("SetCommunicationServer")(server.port(), "127.0.0.1"), 1);
    ASSERT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1);
    EXPECT_EQ(fn<types::CheckDevicePortThreadStatus_t>("CheckDevicePortThreadStatus")(3), 1);
    EXPECT_EQ(fn<types::CheckDevicePortThreadStatus_t>("CheckDevicePortThreadStatus")(0), 0) << "no line of its own";
    ASSERT_TRUE(server.accept());
    const int ring = fn<types::OpenInoutBuffer_t>("OpenInoutBuffer")();
    fn<types::PauseInoutBuffer_t>("PauseInoutBuffer")(ring, 1);

    // Each row: device, command, raw, the envelope expected (after its sequence), the answer
    // and the status and reply the caller gets.
    struct Case {
        int deviceNo;
        const char* command;
        bool raw;
        const char* envelope;
        std::string answer;
        int status;
        const char* reply;
    };
    const std::string pushed = "IA-001220261213080102000100000012340211";
    const std::vector<Case> cases = {
        {12, "AB", false, "PC-000000123000AB", "PC-00001200801010000001", 1, "200801010000001"},
        {12, "AB", false, "PC-000100123000AB", pushed + "#PC-00003BAD", 3, ""},
        {13, "DB", false, "PC-000200133000DB", "PC-00000MODULE", 1, "MODULE"},
        {12, "XYZ", true, "PD-000300123000XYZ", "PD-00000RAW", 1, "RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envelope);
        std::array<char, 1025> reply{};
        int status = -1;
        std::thread caller([&] {
            status = c.raw ? fn<types::DeviceTxRxData_t>("DeviceTxRxData")(c.deviceNo, c.command, reply.data())
                           : fn<types::DeviceSendRecData_t>("DeviceSendRecData")(c.deviceNo, c.command, reply.data());
        });
        EXPECT_EQ(server.receive(), c.envelope);
        server.send(c.answer);
        caller.join();
        EXPECT_EQ(status, c.status);
        EXPECT_STREQ(reply.data(), c.reply);
    }
    std::array<char, 1025> reply{};
    EXPECT_EQ(fn<types::DeviceSendRecData_t>("DeviceSendRecData")(14, "AB", reply.data()), 6) << "type 31 has no envelope";

    // Posted without waiting, read back from the link's ring by its slot.
    const int slot = fn<types::DeviceSendData_t>("DeviceSendData")(12, "AB");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(server.receive().substr(7), "00123000AB");
    server.send("PC-00001POSTED");
    int status = 0;
    for (int look = 0; look < 500 && status == 0; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        status = fn<types::DeviceRecData_t>("DeviceRecData")(slot, reply.data());
    }
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(reply.data(), "POSTED");

    int e[11] = {};
    ASSERT_EQ(fn<types::GetInoutBuffer_t>("GetInoutBuffer")(ring, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6],
                                                            &e[7], &e[8], &e[9], &e[10]),
              1)
        << "pushed events reach paused rings too";
    EXPECT_EQ(std::vector<int>(e, e + 11), (std::vector<int>{12, 1, 1234, 2026, 12, 13, 8, 1, 2, 11, 2}));
}

TEST_F(DeviceLink, ARecordReadAndKeptStaysUntilTheCallerAcknowledgesIt)
{
    addLine(5, 5);
    open({51, 52});
    int version = 0;
    std::array<char, 1025> model{};
    ASSERT_EQ(fn<types::DeviceGetVersion_t>("DeviceGetVersion")(52, &version, model.data()), 1);
    {
        std::lock_guard lock(lines[0]->mutex());
        controllers[0][1]->addEvent(devsim::type2ImRecord(6, SimTime{2026, 12, 13, 8, 1, 2}, "0001234", 'B', 0, 1,
                                                          "SEQ0001"));
    }
    const auto readKept = fn<types::GetOneInoutDataNoDelete_t>("GetOneInoutDataNoDelete");
    int v[10] = {};
    std::array<char, 8> sequence{};
    int reader = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(readKept(52, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], sequence.data(),
                           &reader),
                  1)
            << "round " << round;
        EXPECT_STREQ(sequence.data(), "SEQ0001");
        EXPECT_EQ(v[8], 21);
        EXPECT_EQ(v[0], 2) << "reader 6 serves door 2";
        EXPECT_EQ(reader, 6);
    }
    EXPECT_EQ(sendRec(52, "INSEQ0001").first, 1);
    {
        std::lock_guard lock(lines[0]->mutex());
        EXPECT_TRUE(controllers[0][1]->events().empty());
    }
    EXPECT_EQ(readKept(51, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], sequence.data(),
                       &reader),
              0)
        << "only type 2 keeps its records";
}

namespace {

// Family-3 controllers at addresses 1 .. count, the type whose card commands share their echo.
std::vector<Family> family3Controllers(int count)
{
    std::vector<Family> line;
    for (int address = 1; address <= count; ++address)
        line.push_back({3, address});
    return line;
}

// A card number as a family-3 controller gives it back: ten digits.
std::string card10(int card)
{
    std::string text = std::to_string(card);
    return std::string(10 - text.size(), '0') + text;
}

} // namespace

// A controller answers its requests in order. When request k is answered after its time-out,
// request k+1 that follows at once is answered by its own reply or not at all, never by reply
// k: over every port kind, for card deletes, writes and reads and for event reads. Each row has
// a controller of its own, so that no row waits for another's lost reply.
TEST_F(DeviceLink, ARequestIsAnsweredOnlyByItsOwnReplyWhenTheOneBeforeIsAnsweredLate)
{
    const std::vector<std::pair<int, const char*>> kinds = {
        {1, "serial"}, {2, "TCP server"}, {3, "TCP client"}, {5, "UDP"}};
    enum class Command { Write, Read, Delete, EventRead };
    struct Row {
        const char* what;
        Command command;
        int nextFate; // request k+1: -1 never answered, 0 answered at once
    };
    const std::vector<Row> rows = {
        {"write, next never answered", Command::Write, -1},
        {"write, next answered", Command::Write, 0},
        {"read, next never answered", Command::Read, -1},
        {"read, next answered", Command::Read, 0},
        {"delete, next never answered", Command::Delete, -1},
        {"delete, next answered", Command::Delete, 0},
        {"event read, next never answered", Command::EventRead, -1},
        {"event read, next answered", Command::EventRead, 0},
    };
    for (const auto& [portType, name] : kinds)
        addLine(portType, portType, family3Controllers(int(rows.size())));
    open({11, 21, 31, 51});
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    const auto deleteCard = fn<types::DeviceCardDelete_t>("DeviceCardDelete");
    const auto readEvent = fn<types::GetOneInoutData_t>("GetOneInoutData");
    const SimTime when{2026, 12, 14, 8, 0, 0};
    // Reply k comes 480 ms after its request, 1.6 time-outs, while request k+1 is under way.
    constexpr int kLateMs = 480;

    for (std::size_t line = 0; line < kinds.size(); ++line) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const Row& row = rows[r];
            const int deviceNo = kinds[line].first * 10 + int(r) + 1;
            SimController& sim = *controllers[line][r];
            SCOPED_TRACE(std::string(kinds[line].second) + ": " + row.what);
            // The controller holds entries 5 and 6, and two records.
            ASSERT_EQ(setCard(deviceNo, 5, "1005", "Five"), 1);
            ASSERT_EQ(setCard(deviceNo, 6, "1006", "Six"), 1);
            {
                std::lock_guard lock(lines[line]->mutex());
                sim.addEvent(devsim::family3Record(1, when, 2001, 11, 0));
                sim.addEvent(devsim::family3Record(1, when, 2002, 11, 0));
                sim.faults.replyPlan = {kLateMs, row.nextFate};
            }
            std::array<char, 17> card{};
            std::array<char, 17> holder{};
            int event[10] = {};
            int first = 0;
            int next = 0;
            switch (row.command) {
            case Command::Write:
                first = setCard(deviceNo, 5, "3005", "New five");
                next = setCard(deviceNo, 6, "3006", "New six");
                break;
            case Command::Read:
                first = getCard(deviceNo, 5, card.data(), holder.data());
                card = {};
                holder = {};
                next = getCard(deviceNo, 6, card.data(), holder.data());
                break;
            case Command::Delete:
                first = deleteCard(deviceNo, 5);
                next = deleteCard(deviceNo, 6);
                break;
            case Command::EventRead:
                first = readEvent(deviceNo, &event[0], &event[1], &event[2], &event[3], &event[4], &event[5], &event[6],
                                  &event[7], &event[8], &event[9]);
                next = readEvent(deviceNo, &event[0], &event[1], &event[2], &event[3], &event[4], &event[5], &event[6],
                                 &event[7], &event[8], &event[9]);
                break;
            }
            EXPECT_EQ(first, 5) << "request k timed out";
            if (row.nextFate < 0) {
                EXPECT_NE(next, 1) << "request k+1 was never answered";
                EXPECT_EQ(next, 5);
                EXPECT_NE(std::string(card.data()), card10(1005)) << "entry 5's card came back for entry 6";
            } else {
                EXPECT_EQ(next, 1) << "request k+1 was answered";
                if (row.command == Command::Read) {
                    EXPECT_EQ(std::string(card.data()), card10(1006));
                    EXPECT_EQ(std::string(holder.data()), "Six             ");
                }
                if (row.command == Command::EventRead) {
                    EXPECT_EQ(event[1], 2001) << "the oldest record, read once";
                    std::lock_guard lock(lines[line]->mutex());
                    EXPECT_EQ(sim.events().size(), 1u) << "and removed";
                }
            }
        }
    }
}

// The suite's simulator answering three of every ten requests 1.0 to 1.3 s late, in order,
// against a 300 ms time-out: 40 cards written, then read back. A write reported done is stored
// in the controller as written; a read reported done gives its own entry's card, never
// another's.
TEST_F(DeviceLink, CardsWrittenAndReadWhileAShareOfRepliesComeLateAreEachTheirOwn)
{
    addLine(3, 3, family3Controllers(1));
    open({31});
    SimController& sim = *controllers[0][0];
    {
        std::lock_guard lock(lines[0]->mutex());
        sim.faults.lateShare = 30;
        sim.faults.lateMs = 1000;
        sim.faults.lateInOrder = true;
    }
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    constexpr int kEntries = 40;
    std::vector<int> written;
    for (int entry = 1; entry <= kEntries; ++entry) {
        if (setCard(31, entry, std::to_string(7000 + entry).c_str(), ("Holder " + std::to_string(entry)).c_str()) == 1)
            written.push_back(entry);
    }
    int readsDone = 0;
    for (int entry = 1; entry <= kEntries; ++entry) {
        std::array<char, 17> card{};
        std::array<char, 17> holder{};
        if (getCard(31, entry, card.data(), holder.data()) != 1)
            continue;
        ++readsDone;
        EXPECT_EQ(std::string(card.data()), card10(7000 + entry)) << "entry " << entry;
    }
    std::lock_guard lock(lines[0]->mutex());
    for (int entry : written) {
        const auto stored = sim.cards().find(entry);
        ASSERT_NE(stored, sim.cards().end()) << "entry " << entry << " was reported written";
        EXPECT_NE(stored->second.find(card10(7000 + entry)), std::string::npos) << "entry " << entry;
    }
    // Late replies cost their requests, not the ones after them.
    EXPECT_GE(int(written.size()), kEntries / 2);
    EXPECT_GE(readsDone, kEntries / 2);
}

// A controller may answer late, spoil a late answer, or answer out of order. Three requests follow
// one another at a 500 ms time-out, each shape on a controller of its own on every port kind
// (the kinds side by side): the answer of the first settles nothing for the others, and the last,
// never answered, is answered by nobody else's reply.
TEST_F(DeviceLink, NoRequestIsAnsweredByAnotherOnesReplyThatCameLateSpoiltOrOutOfOrder)
{
    const std::vector<int> kinds = {1, 2, 3, 5};
    // Per line: family-3 controllers for the card shapes, a family-1 controller for the clock
    // and door shape.
    const std::vector<Family> shapes = {{3, 1}, {3, 2}, {1, 3}, {3, 4}};
    for (const int portType : kinds)
        addLine(portType, portType, shapes);
    open({11, 21, 31, 51}, "CommunicationTimeout=500\n");
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    const auto deleteCard = fn<types::DeviceCardDelete_t>("DeviceCardDelete");
    // An entry's card, as read; empty when the read did not succeed.
    const auto read = [&](int deviceNo, int entry, int& status) {
        std::array<char, 17> card{};
        std::array<char, 17> holder{};
        status = getCard(deviceNo, entry, card.data(), holder.data());
        return status == 1 ? std::string(card.data()) : std::string();
    };
    const devsim::ReplyFate lateAndSpoilt{800, true};

    const auto shapesOn = [&](std::size_t line) {
        const int portNo = kinds[line];
        const std::string kind = std::to_string(portNo);
        const auto plan = [&](int controller, std::deque<devsim::ReplyFate> fates, bool inOrder) {
            std::lock_guard lock(lines[line]->mutex());
            controllers[line][std::size_t(controller)]->faults.replyPlan = std::move(fates);
            controllers[line][std::size_t(controller)]->faults.lateInOrder = inOrder;
        };
        for (const int deviceNo : {portNo * 10 + 1, portNo * 10 + 2, portNo * 10 + 4})
            for (const int entry : {5, 6, 7})
                ASSERT_EQ(setCard(deviceNo, entry, std::to_string(1000 + entry).c_str(), "Holder"), 1) << deviceNo;
        int first = 0;
        int second = 0;
        int last = 0;

        // A delete answered 800 ms late and spoilt, a read answered 700 ms late, a read never
        // answered.
        plan(0, {lateAndSpoilt, 700, -1}, true);
        first = deleteCard(portNo * 10 + 1, 5);
        const std::string secondCard = read(portNo * 10 + 1, 6, second);
        const std::string lastCard = read(portNo * 10 + 1, 7, last);
        EXPECT_EQ(first, 5) << kind << ": the delete was answered after its time-out";
        EXPECT_TRUE(second != 1 || secondCard == card10(1006)) << kind << ": entry 6 read " << secondCard;
        EXPECT_EQ(last, 5) << kind << ": the last read was never answered; it read " << lastCard;

        // A read answered late and spoilt, a delete answered late, a delete never answered.
        plan(1, {lateAndSpoilt, 700, -1}, true);
        read(portNo * 10 + 2, 5, first);
        second = deleteCard(portNo * 10 + 2, 6);
        last = deleteCard(portNo * 10 + 2, 7);
        EXPECT_EQ(first, 5) << kind;
        EXPECT_EQ(last, 5) << kind << ": the last delete was never answered";

        // Family 1: a clock read answered late and spoilt, a door opened late, a door opening
        // never answered.
        plan(2, {lateAndSpoilt, 700, -1}, true);
        first = sendRec(portNo * 10 + 3, "AB").first;
        second = sendRec(portNo * 10 + 3, "JA030").first;
        last = sendRec(portNo * 10 + 3, "JA030").first;
        EXPECT_EQ(first, 5) << kind;
        EXPECT_EQ(last, 5) << kind << ": the last door opening was never answered";

        // Out of order: a read answered 800 ms late, after the answer to a delete made at once; a
        // read never answered.
        plan(3, {800, 0, -1}, false);
        read(portNo * 10 + 4, 5, first);
        second = deleteCard(portNo * 10 + 4, 6);
        const std::string outOfOrderCard = read(portNo * 10 + 4, 7, last);
        EXPECT_EQ(first, 5) << kind;
        EXPECT_EQ(second, 1) << kind << ": the delete was answered at once";
        EXPECT_EQ(last, 5) << kind << ": the last read was never answered; it read " << outOfOrderCard;
    };
    std::vector<std::thread> sideBySide;
    for (std::size_t line = 0; line < kinds.size(); ++line)
        sideBySide.emplace_back(shapesOn, line);
    for (std::thread& thread : sideBySide)
        thread.join();
}

// The suite's simulator with each of its late faults: 3 of every 10 requests answered 1.0 to 1.3 s
// late, the later replies waiting behind a late one (in order) or not, and late replies spoilt.
struct LateFault {
    const char* name;
    bool inOrder;
    bool spoilt;
};

void PrintTo(const LateFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class DeviceLinkLateFault : public DeviceLink, public ::testing::WithParamInterface<LateFault> {};

// 80 card reads, each followed by a clock read, over the four port kinds side by side (20 on
// each), at a 500 ms time-out: a read reported done gives its own entry's card, never another's;
// and every request that was not itself answered late is answered (12 of each controller's 40
// are late), as often as when a request waited for the answers its controller owed.
TEST_P(DeviceLinkLateFault, CardReadsFollowedByClockReadsAreEachAnsweredByTheirOwnReply)
{
    constexpr int kEntries = 20;
    const std::vector<int> kinds = {1, 2, 3, 5};
    for (const int portType : kinds)
        addLine(portType, portType, family3Controllers(1));
    open({11, 21, 31, 51}, "CommunicationTimeout=500\n");
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    struct Tally {
        int reads = 0;
        int clockReads = 0;
        std::vector<std::string> othersCards;
    };
    std::vector<Tally> tallies(kinds.size());
    const auto readAndClock = [&](std::size_t line) {
        const int deviceNo = kinds[line] * 10 + 1;
        for (int entry = 1; entry <= kEntries; ++entry)
            ASSERT_EQ(setCard(deviceNo, entry, std::to_string(7000 + entry).c_str(), "Holder"), 1) << deviceNo;
        {
            std::lock_guard lock(lines[line]->mutex());
            devsim::Faults& faults = controllers[line][0]->faults;
            faults.lateShare = 30;
            faults.lateMs = 1000;
            faults.lateInOrder = GetParam().inOrder;
            faults.lateSpoilt = GetParam().spoilt;
        }
        Tally& tally = tallies[line];
        for (int entry = 1; entry <= kEntries; ++entry) {
            std::array<char, 17> card{};
            std::array<char, 17> holder{};
            if (getCard(deviceNo, entry, card.data(), holder.data()) == 1) {
                ++tally.reads;
                if (std::string(card.data()) != card10(7000 + entry))
                    tally.othersCards.push_back("entry " + std::to_string(entry) + ": " + card.data());
            }
            if (sendRec(deviceNo, "AB").first == 1)
                ++tally.clockReads;
        }
    };
    std::vector<std::thread> sideBySide;
    for (std::size_t line = 0; line < kinds.size(); ++line)
        sideBySide.emplace_back(readAndClock, line);
    for (std::thread& thread : sideBySide)
        thread.join();
    for (std::size_t line = 0; line < kinds.size(); ++line) {
        const Tally& tally = tallies[line];
        EXPECT_EQ(tally.othersCards, std::vector<std::string>{}) << "port kind " << kinds[line];
        EXPECT_GE(tally.reads + tally.clockReads, 2 * kEntries - 12)
            << "port kind " << kinds[line] << ": " << tally.reads << " reads and " << tally.clockReads
            << " clock reads answered";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceLinkLateFault,
                         ::testing::Values(LateFault{"late", true, false}, LateFault{"late_unordered", false, false},
                                           LateFault{"late_spoilt", true, true}),
                         [](const ::testing::TestParamInfo<LateFault>& info) { return std::string(info.param.name); });

// Two controllers, each on a UDP port of its own, which the one UDP transport serves. The first
// answers a request after its time-out, while a request to the second is under way: that answer
// settles the first, whose next request goes out at once, without waiting out the time in which
// the answer could still have come.
TEST_F(DeviceLink, ALateUdpAnswerThatComesWhileAnotherPortIsServedSettlesItsController)
{
    addLine(5, 5, family3Controllers(1));
    addLine(6, 5, family3Controllers(1));
    open({51, 61});
    {
        std::lock_guard lock(lines[0]->mutex());
        controllers[0][0]->faults.replyPlan = {480}; // 1.6 time-outs late, within the request to 61
    }
    {
        std::lock_guard lock(lines[1]->mutex());
        controllers[1][0]->faults.delayMs = 250;
    }
    EXPECT_EQ(sendRec(51, "AB").first, 5) << "answered after its time-out";
    EXPECT_EQ(sendRec(61, "AB").first, 1);
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t heldBefore = qztest::processRunQueueWaitMs();
    EXPECT_EQ(sendRec(51, "AB").first, 1);
    // The time the library took, less what a busy host kept its threads (and the simulator's)
    // from running.
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
        - (qztest::processRunQueueWaitMs() - heldBefore);
    // The late answer could have come until four time-outs and 2 s after its request went out.
    EXPECT_LT(tookMs, 1000) << "the next request went out at once";
}

// Card fields and framed commands with control bytes would end the frame early and make the
// rest a frame of its own: a name carrying a whole "delete all cards" frame, a carriage return
// in a command. They are refused with 0 (DeviceSendData: no slot, -1) and nothing reaches the
// controller; printable names, accented ones included, are written as before.
TEST_F(DeviceLink, FieldsThatWouldBreakTheFrameAreRefusedWithoutTraffic)
{
    // The controller at address 3, which the frame hidden in the name below addresses.
    addLine(1, 1, family3Controllers(3));
    open({13});
    SimController& sim = *controllers[0][2];
    const auto setCard = fn<types::DeviceSetCardData_t>("DeviceSetCardData");
    const auto setCardAll = fn<types::DeviceSetCardDataAll_t>("DeviceSetCardDataAll");
    const auto getCard = fn<types::DeviceGetCardData_t>("DeviceGetCardData");
    const auto sendRecWait = fn<types::DeviceSendRecWaitData_t>("DeviceSendRecWaitData");
    const auto post = fn<types::DeviceSendData_t>("DeviceSendData");
    ASSERT_EQ(setCard(13, 1, "1001", "Kept"), 1);
    std::size_t sent = 0;
    {
        std::lock_guard lock(lines[0]->mutex());
        sent = sim.commands().size();
    }
    const std::string injected = std::string("\r\x01") + "0003HK\x02" + "588C\r";
    std::array<char, 1025> reply{};
    EXPECT_EQ(setCard(13, 2, "1002", injected.c_str()), 0);
    EXPECT_EQ(setCard(13, 2, "12A4", "Ann"), 0);
    EXPECT_EQ(setCard(13, 2, "-5", "Ann"), 0);
    EXPECT_EQ(setCardAll(13, 2, 1, "1002", "Ann", 0, 1, 0, "7\r"), 0);
    EXPECT_EQ(sendRec(13, "AB\rHK").first, 0);
    EXPECT_EQ(sendRecWait(13, 500, "AB\x01" "0003HK", reply.data()), 0);
    EXPECT_EQ(post(13, "HK\r"), -1);
    {
        std::lock_guard lock(lines[0]->mutex());
        EXPECT_EQ(sim.commands().size(), sent) << "nothing reached the controller";
        EXPECT_EQ(sim.cards().size(), 1u) << "its cards are as they were";
        EXPECT_EQ(sim.cards().count(1), 1u) << "no hidden frame deleted them";
    }
    EXPECT_EQ(setCard(13, 2, "1002", "Jos\xe9 O'Neil"), 1);
    std::array<char, 17> card{};
    std::array<char, 17> holder{};
    EXPECT_EQ(getCard(13, 2, card.data(), holder.data()), 1);
    EXPECT_EQ(std::string(holder.data()), "Jos\xe9 O'Neil     ");
}
