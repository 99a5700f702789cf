// The library's codec against the controller simulator, which frames and answers with wire
// code of its own: every command of every family makes a round trip, spoiled replies give
// their status, and the simulator answers on a pseudo-terminal, TCP (both directions) and UDP.
// The program qzdevsim lists its families and starts with controllers holding punches.
#include "DeviceCommands.h"
#include "DeviceFrame.h"
#include "SimLine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

using namespace qz::device;
using qz::devsim::Faults;
using qz::devsim::Link;
using qz::devsim::SimController;
using qz::devsim::SimLine;
using qz::devsim::SimTime;

namespace {

// One fixed moment for the records these tests build. The event test checks its first and last
// fields, year 2008 and second 37, so a new value here needs new expectations there.
const SimTime kWhen{2008, 11, 24, 5, 27, 37};

// Sends a command to a simulated controller in the library's frame and checks the reply as
// the library does.
ReplyCheck roundTrip(SimController& sim, const std::string& command, Transport transport = Transport::Serial)
{
    // The type and address come from the simulated controller itself, so the request is addressed
    // to it and the reply is checked against the same pair.
    const int type = sim.deviceTypeNo();
    // The false argument asks for an ordinary frame; RawExchange passes true here and therefore
    // builds its exchange by hand instead of calling this helper.
    const std::optional<std::string> frame = buildRequestFrame(type, sim.address(), command, false, transport);
    // A command the library cannot frame ends here as a send failure, before the simulator has
    // seen anything.
    if (!frame)
        return ReplyCheck{kStatusSend, {}};
    // The value is taken without a check, so this helper may only be called for types that have a
    // reply kind.
    const ReplyKind kind = *replyKindOf(type);
    ReplyAssembler assembler(kind, transport);
    // The answer comes as a list of pieces, which lets a split reply pass through the assembler
    // just as separate reads would. Both TCP transports and UDP count as Link::Network for the
    // simulator.
    for (const std::string& piece : sim.answer(*frame, transport == Transport::Serial ? Link::Serial : Link::Network))
        assembler.add(piece);
    // No time passes here. When the pieces run out and the assembler still wants more, as with a
    // silent controller that gives none, that is reported as the timeout a real line would end in.
    if (assembler.state() == ReplyAssembler::State::Collecting)
        return ReplyCheck{kStatusTimeout, {}};
    // An overflowing reply never became a complete one, so it is reported as a framing error and
    // does not reach checkReply.
    if (assembler.state() == ReplyAssembler::State::Overflow)
        return ReplyCheck{kStatusFraming, {}};
    return checkReply(kind, transport, type, sim.address(), assembler.reply());
}

// Unwraps a command body that the calling test expects to exist for its type, and records a test
// failure when it does not.
std::string sent(const std::optional<std::string>& body)
{
    // EXPECT and not ASSERT, because the ASSERT macros need a void function. A missing body fails
    // the test here and goes on as an empty string.
    EXPECT_TRUE(body);
    return body.value_or("");
}

} // namespace

TEST(DeviceSimulatorWire, OwnCrcHasTheStandardCheckValue)
{
    // The nine ASCII digits are the customary check input for a CRC, and 0xBB3D is the published
    // result for CRC-16/ARC. Comparing with an outside value matters because the codec and the
    // simulator could otherwise agree on the same mistake.
    EXPECT_EQ(qz::devsim::wire::crc16("123456789"), 0xBB3D);
}

TEST(DeviceSimulatorRoundTrip, ClockOfEveryFamily)
{
    for (int type : {1, 2, 3, 5, 9, 51, 81}) {
        // Types 1 and 9 get a three-digit address and the others a four-digit one. A type-1 frame
        // carries 0 to 999 at most, as the refusal of address 1000 further down shows.
        SimController sim(type, type == 1 || type == 9 ? 999 : 9999);
        sim.setModelText("KM-V5");
        // Month, day, hour and minute are at their largest values, so a field that is cut short or
        // shifted by a digit shows up when the clock is read back.
        EXPECT_EQ(roundTrip(sim, sent(setClockBody(type, {2099, 12, 31, 23, 59, 58}))).status, kStatusOk) << type;
        const ReplyCheck reply = roundTrip(sim, std::string(kReadClockBody));
        ASSERT_EQ(reply.status, kStatusOk) << type;
        const std::optional<ClockReading> clock = decodeClock(reply.body);
        ASSERT_TRUE(clock) << type;
        // The count covers year, month, day, hour, minute and second; a lower number would mean
        // that the reply was only partly understood.
        EXPECT_EQ(clock->converted, 6);
        EXPECT_EQ(clock->fields, (ClockFields{2099, 12, 31, 23, 59, 58})) << type;
    }
}

TEST(DeviceSimulatorRoundTrip, VersionOfAType2Controller)
{
    SimController sim(2, 1);
    // Given in lower case and expected back in upper case. From this text the decoder must also
    // find the R model and protocol version 3, not the 300 that stands earlier in it.
    sim.setModelText("km-300r3");
    const ReplyCheck reply = roundTrip(sim, std::string(kVersionBody), Transport::TcpClient);
    ASSERT_EQ(reply.status, kStatusOk);
    const VersionReading version = decodeVersion(reply.body);
    EXPECT_EQ(version.modelText, "KM-300R3");
    EXPECT_TRUE(version.rModel);
    EXPECT_EQ(version.protocolVersion, 3);
}

TEST(DeviceSimulatorRoundTrip, CardsOfEveryFamily)
{
    // One controller type with the entry to write and the form in which its card must come back,
    // which differs from the form written for some types.
    struct Case {
        DeviceProfile device;
        std::string model;
        int entry;
        std::string expectedCard;
        // Without a value, the type's reply must carry no name at all, although the test passes
        // "Ann Lee" to the builder for every type.
        std::optional<std::string> expectedName;
    };
    // The card 4000000001 does not fit a signed 32-bit number. Types 1, 3 and 81 give its ten
    // digits back as they are, while types 2 and 5 widen it to sixteen with six leading zeros.
    // Names come back filled up with spaces. The entry 1234567 / 10 is an integer division and
    // gives 123456.
    const std::vector<Case> cases = {
        {{1, 0, false}, "", 2000, "4000000001", std::nullopt},
        {{2, 4, true}, "KM-V4", 12345, "0000004000000001", std::nullopt},
        {{2, 5, false}, "KM-V5", 63000, "0000004000000001", std::nullopt},
        {{3, 0, false}, "", 1234567 / 10, "4000000001", "Ann Lee         "},
        {{81, 0, false}, "", 1, "4000000001", "Ann Lee         "},
        {{5, 0, false}, "", 250, "0000004000000001", "Ann Lee         "},
    };
    for (const Case& c : cases) {
        // A new controller for every case, since the checks for an empty card memory below count
        // on nothing being left from the case before.
        SimController sim(c.device.deviceTypeNo, 12);
        sim.setModelText(c.model);
        const int type = c.device.deviceTypeNo;
        EXPECT_EQ(roundTrip(sim, sent(setCardDataBody(c.device, c.entry, "4000000001", "Ann Lee"))).status, kStatusOk) << type;
        ReplyCheck reply = roundTrip(sim, sent(getCardDataBody(c.device, c.entry)));
        ASSERT_EQ(reply.status, kStatusOk) << type;
        std::optional<CardReading> card = decodeCardData(type, reply.body);
        ASSERT_TRUE(card) << type << " " << reply.body;
        EXPECT_EQ(card->cardNumber, c.expectedCard) << type;
        EXPECT_EQ(card->name, c.expectedName) << type;

        // The second write goes to the same entry with other values in many fields, so it must
        // replace the first card and not add one.
        CardEntry full;
        full.card = "77";
        full.name = "Bo";
        full.applicationSet = 1;
        full.apbState = 2;
        full.statusDigit = 1;
        full.code = "1234";
        EXPECT_EQ(roundTrip(sim, sent(setCardDataAllBody(c.device, c.entry, full))).status, kStatusOk) << type;
        reply = roundTrip(sim, sent(getCardDataBody(c.device, c.entry)));
        card = decodeCardData(type, reply.body);
        ASSERT_TRUE(card) << type;
        // Only the last two digits are compared, because the width of the number depends on the
        // type: ten or sixteen digits in the cases above.
        EXPECT_EQ(card->cardNumber.substr(card->cardNumber.size() - 2), "77") << type;

        // Deleting this one entry must leave the memory empty, which also proves that the two
        // writes before it used a single entry.
        EXPECT_EQ(roundTrip(sim, sent(cardDeleteBody(c.device, c.entry))).status, kStatusOk) << type;
        EXPECT_TRUE(sim.cards().empty()) << type;
        // Stores a card again so that the command deleting all cards has something to delete; on
        // an empty memory the last check would prove nothing.
        EXPECT_EQ(roundTrip(sim, sent(setCardDataBody(c.device, c.entry, "1", ""))).status, kStatusOk);
        EXPECT_EQ(roundTrip(sim, sent(allCardDeleteBody(type))).status, kStatusOk);
        EXPECT_TRUE(sim.cards().empty()) << type;
    }
}

TEST(DeviceSimulatorRoundTrip, SingleFieldCardCommandsAndRemoteControlOfEveryFamily)
{
    for (const DeviceProfile& device : {DeviceProfile{1, 0, false}, DeviceProfile{9, 0, false}, DeviceProfile{2, 4, false},
                                        DeviceProfile{2, 5, false}, DeviceProfile{3, 0, false}, DeviceProfile{51, 0, false}}) {
        const int type = device.deviceTypeNo;
        SimController sim(type, 3);
        // The simulator takes its protocol version from the model text, so the text has to match
        // the version in the profile from which the library builds its commands. Types with
        // version 0 in the profile get the V4 text as well.
        sim.setModelText(device.protocolVersion >= 5 ? "KM-V5" : "KM-V4");
        // The builders return nothing for a command that a type does not have, so the list may
        // hold gaps, which the loop below passes over.
        std::vector<std::optional<std::string>> bodies = {
            setCardApbBody(device, 0, 1),   setCardApbBody(device, 9, 2),   setCardStatusBody(device, 9, 1),
            setCardAppSetBody(device, 9, 4), setAllCardApbBody(type, 0),   openDoorBody(type, 4, 999),
            setDoorBody(type, 4, 1),        localDoorBody(type),            outputBody(type, 4, 1),
            outputBody(type, 144, 0),       alarmBody(type, 6),
        };
        // Some commands exist only as a pair. Both halves are appended in their order and then
        // sent as two separate requests.
        if (const std::optional<CommandPair> release = localAllBodies(type))
            bodies.insert(bodies.end(), {release->first, release->second});
        if (const std::optional<CommandPair> emergency = emergencyBodies(type, 1, "1111000000000001", 2))
            bodies.insert(bodies.end(), {emergency->first, emergency->second});
        // Counts the bodies really sent, as the loop skips the missing ones.
        int sentCount = 0;
        for (const std::optional<std::string>& body : bodies) {
            if (!body)
                continue;
            ++sentCount;
            EXPECT_EQ(roundTrip(sim, *body).status, kStatusOk) << type << " " << *body;
            // The simulator logs the command after taking it out of the frame with its own wire
            // code. Equal text shows that nothing was lost or added on the way, which an OK status
            // alone would not.
            EXPECT_EQ(sim.commands().back(), *body);
        }
        // Without this check a type for which no builder returned a body would pass with nothing
        // tested.
        EXPECT_GT(sentCount, 0) << type;
    }
}

TEST(DeviceSimulatorRoundTrip, EventsOfEveryFamilyAreReadAndRemoved)
{
    // A record as the controller stores it, together with the event, door and card that the
    // library must decode from it.
    struct Case {
        DeviceProfile device;
        std::string model;
        // Used twice, for building the read command and for decoding its reply; the two must agree
        // because the record layout depends on it.
        EventRead mode;
        std::string record;
        int event;
        int door;
        std::uint32_t card;
    };
    // The expected event is the library's number, not always the one in the record: 22 of family 1
    // becomes 23 and 2 of type 5 becomes 12, while 11 of family 3 stays 11. Card digits lose their
    // leading zeros, so "0001234" gives 1234. Type 5 yields door 0. The card 4000000000 needs an
    // unsigned 32-bit field.
    const std::vector<Case> cases = {
        {{1, 0, false}, "", EventRead::Remove, qz::devsim::family1Record(kWhen, 1234, 22), 23, 1, 1234},
        {{2, 5, false}, "KM-V5", EventRead::Remove,
         qz::devsim::type2ImRecord(6, kWhen, "0001234", 'B', 0, 1, "S000001"), 21, 2, 1234},
        {{2, 5, false}, "KM-V5", EventRead::Keep, qz::devsim::type2ImRecord(1, kWhen, "0000", 'C', 3, 5, "S000002"), 47, 20, 0},
        {{2, 4, false}, "KM-V4", EventRead::Remove, qz::devsim::type2IaRecord(2, kWhen, "0042", 'A', 1, 1), 11, 2, 42},
        {{3, 0, false}, "", EventRead::Remove, qz::devsim::family3Record(2, kWhen, 4000000000u, 11, -1), 11, 2, 4000000000u},
        {{5, 0, false}, "", EventRead::Remove, qz::devsim::type5Record(kWhen, 77, 2), 12, 0, 77},
    };
    for (const Case& c : cases) {
        const int type = c.device.deviceTypeNo;
        SimController sim(type, 5);
        // Must come before the read, since the model text decides whether a type-2 controller
        // works by the rules of version 5.
        sim.setModelText(c.model);
        sim.addEvent(c.record);
        const ReplyCheck reply = roundTrip(sim, sent(readEventBody(c.device, c.mode)), Transport::TcpClient);
        ASSERT_EQ(reply.status, kStatusOk) << c.record;
        // Decoding needs the whole profile and not just the type, because type 2 has different
        // records below version 5 and from it on.
        const std::optional<EventRecord> record = decodeEvent(c.device, c.mode, reply.body);
        ASSERT_TRUE(record) << c.record;
        EXPECT_TRUE(record->complete);
        EXPECT_EQ(record->year, 2008);
        EXPECT_EQ(record->second, 37);
        EXPECT_EQ(record->event, c.event) << c.record;
        EXPECT_EQ(record->door, c.door) << c.record;
        EXPECT_EQ(record->card, c.card) << c.record;
        // Reading leaves the record in place, even in the Remove mode. Only the acknowledgement
        // that follows takes it out, so a reply lost on the line does not lose the event.
        EXPECT_EQ(sim.events().size(), 1u);
        // The sequence decoded from the record goes into the acknowledgement, because type 2 from
        // version 5 on removes a record by its sequence and not by its age.
        EXPECT_EQ(roundTrip(sim, sent(acknowledgeEventBody(c.device, record->sequence))).status, kStatusOk);
        EXPECT_TRUE(sim.events().empty()) << c.record;
        // An empty event memory answers an empty record, which no decoder accepts.
        EXPECT_FALSE(decodeEvent(c.device, c.mode, roundTrip(sim, sent(readEventBody(c.device, c.mode))).body));
    }
}

TEST(DeviceSimulatorRoundTrip, CountsEarlierRecordsAndDeletes)
{
    for (int type : {3, 5}) {
        SimController sim(type, 1);
        // The codes differ by type but decode alike: 12 and 11 of type 3 match 2 and 1 of type 5.
        // That is why one set of expectations serves both types below.
        sim.addEvent(type == 3 ? qz::devsim::family3Record(1, kWhen, 5, 12, 0) : qz::devsim::type5Record(kWhen, 5, 2));
        sim.addEvent(type == 3 ? qz::devsim::family3Record(2, kWhen, 6, 11, 0) : qz::devsim::type5Record(kWhen, 6, 1));
        ReplyCheck reply = roundTrip(sim, sent(eventCountBody(type)));
        ASSERT_EQ(reply.status, kStatusOk);
        EXPECT_EQ(decodeEventCount(type, reply.body), 2) << type;
        // Number 2 must answer the record that was added second, with card 6 and event 11, and not
        // the oldest one with card 5.
        reply = roundTrip(sim, sent(previousEventBody(type, 2)));
        const std::optional<EventRecord> earlier = decodePreviousEvent(type, reply.body);
        ASSERT_TRUE(earlier) << type;
        EXPECT_EQ(earlier->card, 6u);
        EXPECT_EQ(earlier->event, 11);
        EXPECT_EQ(roundTrip(sim, sent(deleteOneEventBody(type))).status, kStatusOk);
        // Type 5 deletes one record and all records with the same "ID"; the simulator empties it.
        EXPECT_EQ(sim.events().size(), type == 3 ? 1u : 0u) << type;
        // Type 5 has nothing left at this point, so for it this also shows that deleting from an
        // empty memory is answered with OK.
        EXPECT_EQ(roundTrip(sim, sent(deleteAllEventsBody(type))).status, kStatusOk);
        EXPECT_TRUE(sim.events().empty()) << type;
    }
}

TEST(DeviceSimulatorRoundTrip, RawExchange)
{
    SimController sim(2, 1);
    // The true argument asks for a raw exchange, in which the command may be a text that no family
    // knows, such as "XYZ 1".
    const std::optional<std::string> frame = buildRequestFrame(2, 1, "XYZ 1", true, Transport::Serial);
    ASSERT_TRUE(frame);
    // The reply kind is named here as Raw. Taken from the type, as roundTrip does it, type 2 would
    // get the kind with a checksum.
    ReplyAssembler assembler(ReplyKind::Raw, Transport::Serial);
    for (const std::string& piece : sim.answer(*frame, Link::Serial))
        assembler.add(piece);
    const ReplyCheck reply = checkReply(ReplyKind::Raw, Transport::Serial, 2, 1, assembler.reply());
    EXPECT_EQ(reply.status, kStatusOk);
    // A raw reply is handed over with its line feed and carriage return still around the text; for
    // the other kinds the body comes without them.
    EXPECT_EQ(reply.body, "\nXYZ 1\r");
    EXPECT_EQ(sim.commands().back(), "XYZ 1");
}

TEST(DeviceSimulatorRoundTrip, Type31AndModuleControllersAnswer)
{
    // These types answer "DB" with a plain "OK", where a type-2 controller gives its model text.
    for (int type : {31, 101, 104, 105, 106, 107, 201, 203}) {
        SimController sim(type, 7);
        // The same controller is asked over both transports in turn, and the body has to be the
        // same although the frames are built for different links.
        for (Transport transport : {Transport::Serial, Transport::TcpClient}) {
            const ReplyCheck reply = roundTrip(sim, "DB", transport);
            EXPECT_EQ(reply.status, kStatusOk) << type;
            EXPECT_EQ(reply.body, "OK") << type;
        }
    }
}

TEST(DeviceSimulatorFaults, EverySpoiledReplyGivesItsStatus)
{
    // One fault on one type and transport, with the status the library must give for it.
    struct Case {
        const char* what;
        int type;
        Transport transport;
        Faults faults;
        int status;
    };
    // Starts from Faults with its default values and applies one change, so that a status can be
    // traced to a single cause.
    const auto with = [](auto change) {
        Faults faults;
        change(faults);
        return faults;
    };
    // The status depends on frame and transport as well as on the fault: a module's bad checksum
    // gives kStatusXor on a serial line but kStatusFraming over UDP. A wrong address counts as a
    // framing error. Noise ahead of a frame and a reply in pieces must do no harm and still give
    // kStatusOk.
    const std::vector<Case> cases = {
        {"crc bad", 1, Transport::Serial, with([](Faults& f) { f.badChecksum = true; }), kStatusCrc},
        {"crc low byte first", 3, Transport::Serial, with([](Faults& f) { f.lowByteFirst = true; }), kStatusCrc},
        {"crc wrong address", 2, Transport::Serial, with([](Faults& f) { f.wrongAddress = true; }), kStatusFraming},
        {"module bad xor", 101, Transport::Serial, with([](Faults& f) { f.badChecksum = true; }), kStatusXor},
        {"module bad xor udp", 101, Transport::Udp, with([](Faults& f) { f.badChecksum = true; }), kStatusFraming},
        {"module wrong address", 105, Transport::Serial, with([](Faults& f) { f.wrongAddress = true; }), kStatusFraming},
        {"type31 bad xor", 31, Transport::Serial, with([](Faults& f) { f.badChecksum = true; }), kStatusXor},
        {"noise before etx", 1, Transport::Serial, with([](Faults& f) { f.noiseBefore = true; }), kStatusOk},
        {"noise before stx", 31, Transport::Serial, with([](Faults& f) { f.noiseBefore = true; }), kStatusOk},
        {"split reply", 2, Transport::TcpClient, with([](Faults& f) { f.splitReply = true; }), kStatusOk},
        {"silent", 2, Transport::Serial, with([](Faults& f) { f.silent = true; }), kStatusTimeout},
    };
    for (const Case& c : cases) {
        SimController sim(c.type, 1);
        sim.setModelText("KM-V5");
        // Set before the request, since the faults are applied while the simulator makes its
        // answer.
        sim.faults = c.faults;
        EXPECT_EQ(roundTrip(sim, "AB", c.transport).status, c.status) << c.what;
    }
}

namespace {

// Reads from fd until the assembler has a whole reply or nothing comes for a generous while.
std::string receive(int fd, ReplyKind kind, Transport transport)
{
    ReplyAssembler assembler(kind, transport);
    char buffer[256];
    pollfd wait{fd, POLLIN, 0};
    // The 5000 ms apply to each wait and start again after every piece, so a slow reply may take
    // longer in total. A timeout gives 0 and an error -1, and both end the loop.
    while (assembler.state() == ReplyAssembler::State::Collecting && ::poll(&wait, 1, 5000) > 0) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // Zero means that the other side has closed the link and a negative count is an error; in
        // both cases nothing more will come.
        if (count <= 0)
            break;
        assembler.add(std::string_view(buffer, std::size_t(count)));
    }
    // After a timeout or a closed link this hands over whatever the assembler has, so it is the
    // caller's checkReply that tells a good reply from a broken one.
    return assembler.reply();
}

void sendAll(int fd, const std::string& bytes)
{
    // One write has to take all the bytes, which holds for the short frames used here. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// An address on this host only. The port is given in host byte order, and port 0 lets the system
// choose a free one when the address is bound.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // INADDR_LOOPBACK is defined in host byte order, so it needs the same conversion as the port.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

TEST(DeviceSimulatorLine, AnswersOnAPseudoTerminalAtSerialPace)
{
    SimLine line;
    // The line keeps the controller and hands back a reference, through which the faults are set
    // before the line is opened.
    SimController& sim = line.add(1, 1);
    sim.faults.pace9600 = true;
    // Together with the serial pace this makes the reply arrive bit by bit, so that receive has to
    // put it together from several reads.
    sim.faults.splitReply = true;
    std::string path;
    ASSERT_TRUE(line.openPty(path)) << line.error();
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Raw mode is needed before the first frame goes out. By default a terminal echoes, waits for
    // whole lines and translates carriage returns, which would change the bytes of a frame.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    sendAll(fd, *buildRequestFrame(1, 1, "AB", false, Transport::Serial));
    const std::string reply = receive(fd, ReplyKind::Crc, Transport::Serial);
    const ReplyCheck check = checkReply(ReplyKind::Crc, Transport::Serial, 1, 1, reply);
    EXPECT_EQ(check.status, kStatusOk);
    // A controller whose clock was never set starts at a fixed moment, 20080101 and 000000,
    // followed by one more digit. It does not take the host's time, so the whole body can be
    // compared.
    EXPECT_EQ(check.body, "200801010000001");
    ::close(fd);
}

TEST(DeviceSimulatorLine, AnswersOnTcpAndUdp)
{
    SimLine tcpLine;
    tcpLine.add(3, 12);
    // Port 0 asks for a free port, and the call writes the chosen one back into the variable.
    // Tests running side by side therefore do not compete for a port.
    int tcpPort = 0;
    ASSERT_TRUE(tcpLine.listenTcp(tcpPort)) << tcpLine.error();
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(tcpPort);
    ASSERT_EQ(::connect(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sendAll(tcp, *buildRequestFrame(3, 12, "ID", false, Transport::TcpClient));
    EXPECT_EQ(checkReply(ReplyKind::Crc, Transport::TcpClient, 3, 12, receive(tcp, ReplyKind::Crc, Transport::TcpClient)).body,
              "000000");
    ::close(tcp);

    SimLine udpLine;
    udpLine.add(101, 2);
    int udpPort = 0;
    ASSERT_TRUE(udpLine.listenUdp(udpPort)) << udpLine.error();
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    address = loopback(udpPort);
    // On a datagram socket connect sends nothing and only fixes the peer. After that plain write
    // and read work, so the same two helpers serve TCP and UDP.
    ASSERT_EQ(::connect(udp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sendAll(udp, *buildRequestFrame(101, 2, "DB", false, Transport::Udp));
    EXPECT_EQ(checkReply(ReplyKind::Module, Transport::Udp, 101, 2, receive(udp, ReplyKind::Module, Transport::Udp)).status,
              kStatusOk);
    ::close(udp);
}

namespace {

// Reads from fd until count replies ending in CR have come (or nothing comes for a generous
// while): each reply with its CR.
std::vector<std::string> receiveReplies(int fd, std::size_t count)
{
    std::vector<std::string> replies;
    // Holds the start of a reply whose carriage return has not come yet, and is kept from one read
    // to the next.
    std::string pending;
    char buffer[256];
    pollfd wait{fd, POLLIN, 0};
    // The wait of 5000 ms is for each read. A read that brings several replies may take the list
    // above count, and the callers check its size for that reason.
    while (replies.size() < count && ::poll(&wait, 1, 5000) > 0) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read <= 0)
            break;
        pending.append(buffer, std::size_t(read));
        // Cuts off one whole reply per turn. With "\nA\r\nB\r\nC" pending, the list gains "\nA\r"
        // and "\nB\r", and "\nC" stays for the next read.
        for (std::size_t end; (end = pending.find('\r')) != std::string::npos;) {
            replies.push_back(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
    }
    return replies;
}

} // namespace

// A type-2 controller leaves as many version requests unanswered, and answers as many late, as
// it is asked to: a late reply comes just before the line's answer to the next request.
TEST(DeviceSimulatorLine, LosesOrDelaysVersionRepliesAsAsked)
{
    SimLine line;
    // The reference is still used after the second controller has been added, so the line must not
    // move its controllers in memory when it gains one.
    SimController& spoilt = line.add(2, 1);
    line.add(2, 2).setModelText("KM-V5");
    spoilt.setModelText("KM-V5");
    // With one lost and one late, the three version requests to this controller go through all
    // stages: the first gets no reply, the second a late one and the third a normal one.
    spoilt.faults.lostVersionReplies = 1;
    spoilt.faults.lateVersionReplies = 1;
    int port = 0;
    ASSERT_TRUE(line.listenTcp(port)) << line.error();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto frame = [](int deviceId, const char* command) {
        return *buildRequestFrame(2, deviceId, command, false, Transport::TcpClient);
    };
    // Gives the body of a good reply and otherwise a text such as "status 3", so that a failed
    // comparison shows what went wrong. The device number is the one expected to have answered; a
    // reply from the other controller does not pass.
    const auto body = [](int deviceId, const std::string& reply) {
        const ReplyCheck check = checkReply(ReplyKind::Crc, Transport::TcpClient, 2, deviceId, reply);
        return check.status == kStatusOk ? check.body : "status " + std::to_string(check.status);
    };

    // Lost: the next reply on the line is the other controller's.
    sendAll(fd, frame(1, "DB") + frame(2, "DB"));
    // Only one reply is waited for. Had controller 1 answered after all, its reply would come
    // first and fail the check against address 2.
    std::vector<std::string> replies = receiveReplies(fd, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(body(2, replies[0]), "KM-V5");
    // Late: held back until the next request, whose answer follows it.
    sendAll(fd, frame(1, "DB"));
    sendAll(fd, frame(2, "AB"));
    replies = receiveReplies(fd, 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(body(1, replies[0]), "KM-V5");
    // Only the length is checked, 15 characters as in the clock reply of the serial test; a model
    // text would be shorter.
    EXPECT_EQ(body(2, replies[1]).size(), 15u) << "the clock";
    // Then answered as usual.
    sendAll(fd, frame(1, "DB"));
    replies = receiveReplies(fd, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(body(1, replies[0]), "KM-V5");
    ::close(fd);
}

// A share of requests is answered late: in order, the controller's later replies wait behind a
// late one; out of order, they go out at once and the late ones follow. Spoilt, the late replies
// carry a wrong checksum and the others a right one.
TEST(DeviceSimulatorLine, AnswersAShareOfRequestsLateInOrderOrNotAndSpoiltOrNot)
{
    // The three combinations tested; spoilt replies are tried only in order.
    const struct {
        bool inOrder;
        bool spoilt;
    } variants[] = {{true, false}, {false, false}, {true, true}};
    for (const auto [inOrder, spoilt] : variants) {
        SCOPED_TRACE(std::string(inOrder ? "in order" : "out of order") + (spoilt ? ", spoilt" : ""));
        SimLine line;
        SimController& sim = line.add(3, 1);
        // One stored record gives the "IA" request below something to answer with.
        sim.addEvent(qz::devsim::family3Record(1, kWhen, 12345, 11, 0));
        sim.faults.lateShare = 50; // requests 2 and 4
        sim.faults.lateMs = 200;
        sim.faults.lateInOrder = inOrder;
        sim.faults.lateSpoilt = spoilt;
        int port = 0;
        ASSERT_TRUE(line.listenTcp(port)) << line.error();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::string frames;
        // Four commands with different first letters, so that a reply can be matched to its
        // request by the echo. They are joined and sent in one write, so the controller has later
        // requests waiting while a late one is held back.
        for (const char* command : {"AB", "ID", "IA", "IF000001"})
            frames += *buildRequestFrame(3, 1, command, false, Transport::TcpClient);
        // Taken before the write, so the time measured can only be longer than the delay in the
        // simulator, never shorter.
        const auto start = std::chrono::steady_clock::now();
        sendAll(fd, frames);
        std::vector<std::string> echoes;
        std::vector<long long> after;
        for (const std::string& reply : receiveReplies(fd, 4)) {
            // In a type-3 frame the two letters of the command are echoed from position 5 on. The
            // offset belongs to this type's frame and does not have to hold for others.
            const std::string echo = reply.substr(5, 2);
            echoes.push_back(echo);
            // The loop body runs only after receiveReplies has returned, so these times are all
            // taken once the whole set is in. The check below uses the last of them.
            after.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                                .count());
            // With a share of 50 the second and fourth requests are late, and these are "ID" and
            // "IF".
            const bool late = echo == "ID" || echo == "IF";
            EXPECT_EQ(checkReply(ReplyKind::Crc, Transport::TcpClient, 3, 1, reply).status,
                      spoilt && late ? kStatusCrc : kStatusOk)
                << reply;
        }
        ASSERT_EQ(echoes.size(), 4u);
        // In order, "IA" has to wait behind the late "ID". Out of order, "AB" and "IA" come first,
        // and the order of the two late replies is left open.
        if (inOrder)
            EXPECT_EQ(echoes, (std::vector<std::string>{"AB", "ID", "IA", "IF"}));
        else
            EXPECT_EQ(std::vector<std::string>(echoes.begin(), echoes.begin() + 2), (std::vector<std::string>{"AB", "IA"}));
        EXPECT_GE(after.back(), 200) << "the late replies come 200 ms or more after their requests";
        ::close(fd);
    }
}

// A read answered only after the line has taken more frames: the record it holds is the one that
// was the oldest when it was asked.
TEST(DeviceSimulatorLine, HoldsAReadsReplyForTheFramesAsked)
{
    SimLine line;
    SimController& sim = line.add(3, 1);
    // Card 111 is added first and is therefore the oldest record, the one a read answers until it
    // is removed.
    for (const std::uint32_t card : {111u, 222u})
        sim.addEvent(qz::devsim::family3Record(1, kWhen, card, 11, 0));
    // One read is held until three more frames have come. Here these are the second "IA", the "IB"
    // and the third "IA", so the held reply goes out with the answer to the third.
    sim.faults.lateReads = 1;
    sim.faults.lateReadFrames = 3;
    int port = 0;
    ASSERT_TRUE(line.listenTcp(port)) << line.error();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The echo and body of every reply the line sends for the frame: read once the line has taken
    // the frame in and has nothing left to do, however long the host makes it take.
    const auto ask = [&](const char* command) {
        sendAll(fd, *buildRequestFrame(3, 1, command, false, Transport::TcpClient));
        // Waits for the line to be idle instead of for a fixed time. An empty result then means
        // that the reply is being held and not that the host is slow.
        while (line.busy())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::string> bodies;
        std::string pending;
        char buffer[256];
        pollfd wait{fd, POLLIN, 0};
        // A timeout of 0 only collects what has already arrived, which is enough because the line
        // had finished its work before.
        while (::poll(&wait, 1, 0) > 0) {
            const ssize_t read = ::read(fd, buffer, sizeof buffer);
            if (read <= 0)
                break;
            pending.append(buffer, std::size_t(read));
            // The erase stands in the loop's step, so it runs after the body has used end and
            // before the next search gives it a new value.
            for (std::size_t end; (end = pending.find('\r')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string reply = pending.substr(0, end + 1);
                // Echo and body are joined, so a reply without data, such as the one to "IB",
                // appears as just "IB" and can still be told from no reply.
                bodies.push_back(reply.substr(5, 2) + checkReply(ReplyKind::Crc, Transport::TcpClient, 3, 1, reply).body);
            }
        }
        return bodies;
    };
    const std::string first = qz::devsim::family3Record(1, kWhen, 111, 11, 0);
    const std::string second = qz::devsim::family3Record(1, kWhen, 222, 11, 0);
    // The held reply was made now, with card 111 in it. The "IB" two steps later removes that
    // record, and yet the last request must still bring card 111 first and then 222.
    EXPECT_EQ(ask("IA"), std::vector<std::string>{}) << "held";
    EXPECT_EQ(ask("IA"), std::vector<std::string>{"IA" + first});
    EXPECT_EQ(ask("IB"), std::vector<std::string>{"IB"});
    EXPECT_EQ(ask("IA"), (std::vector<std::string>{"IA" + first, "IA" + second})) << "the held reply first";
    ::close(fd);
}

// "IB" removes the oldest record of every family but type 2 from version 5 on, whose records go
// only with "IN" and their sequence.
TEST(DeviceSimulatorRoundTrip, IBRemovesARecordOfType2OnlyBelowVersion5)
{
    for (const char* model : {"KM-V4", "KM-V5"}) {
        SimController sim(2, 1);
        sim.setModelText(model);
        // The version read back from the simulator picks the record layout, so the stored record
        // fits the model text set just before.
        sim.addEvent(sim.protocolVersion() >= 5 ? qz::devsim::type2ImRecord(1, kWhen, "0042", 'A', 0, 1, "S000001") + "X"
                                                : qz::devsim::type2IaRecord(1, kWhen, "0042", 'A', 0, 1) + "X");
        EXPECT_EQ(roundTrip(sim, "IB").status, kStatusOk) << model;
        // "IB" is answered with OK in both cases, so the status does not tell whether a record
        // went; only the event memory shows it.
        EXPECT_EQ(sim.events().size(), sim.protocolVersion() >= 5 ? 1u : 0u) << model;
    }
}

TEST(DeviceSimulatorLine, DialsATcpServerPortAndGivesItsLinkId)
{
    // Here the test is the server and the simulator dials in, the reverse of the other TCP tests.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    // Bound to port 0, the socket got its port from the system. This call puts it into address,
    // still in network byte order, which is why it is converted before dialling.
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

    SimLine line;
    line.add(2, 1).setModelText("KM-V5");
    // The server must already be listening, but it need not have accepted: the system completes
    // the connection and queues it until accept is called. 42 is the link id that the simulator
    // has to give later.
    ASSERT_TRUE(line.dialTcp("127.0.0.1", ntohs(address.sin_port), 42)) << line.error();
    const int link = ::accept(server, nullptr, nullptr);
    ASSERT_GE(link, 0);
    // A server cannot tell from the connection alone which link has dialled in, so it asks for the
    // link id before any command.
    sendAll(link, linkQuery());
    std::string answer;
    char buffer[32];
    pollfd wait{link, POLLIN, 0};
    // The answer is collected until 11 bytes are there, because a stream may deliver it in several
    // pieces.
    while (answer.size() < 11 && ::poll(&wait, 1, 5000) > 0) {
        const ssize_t count = ::read(link, buffer, sizeof buffer);
        if (count <= 0)
            break;
        answer.append(buffer, std::size_t(count));
    }
    EXPECT_EQ(linkIdOfAnswer(answer), 42);
    // The same connection carries ordinary requests once the link id has been given, now framed
    // for the TcpServer transport.
    sendAll(link, *buildRequestFrame(2, 1, "DB", false, Transport::TcpServer));
    EXPECT_EQ(checkReply(ReplyKind::Crc, Transport::TcpServer, 2, 1, receive(link, ReplyKind::Crc, Transport::TcpServer)).body,
              "KM-V5");
    line.close();
    ::close(link);
    ::close(server);
}

namespace {

// How long the simulator program is waited for at most to start, answer or end: a slow or busy
// host (or a sanitizer build) may take many seconds.
constexpr int kProgramWaitMs = 60000;

// One request over a TCP link to a simulated controller of family 1 or 3, framed and checked
// by the library's codec; the reply body, or nothing when the exchange failed.
std::optional<std::string> ask(int fd, int type, int address, const std::string& command)
{
    const std::optional<std::string> frame = buildRequestFrame(type, address, command, false, Transport::TcpClient);
    // MSG_NOSIGNAL turns a write to a closed link into an error. Without it the signal SIGPIPE
    // would end the whole test program.
    if (!frame || ::send(fd, frame->data(), frame->size(), MSG_NOSIGNAL) != ssize_t(frame->size()))
        return std::nullopt;
    ReplyAssembler assembler(*replyKindOf(type), Transport::TcpClient);
    while (assembler.state() == ReplyAssembler::State::Collecting) {
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        // Timeout and poll error are turned into -1, so that they and a closed link take the same
        // way out below.
        const ssize_t n = ::poll(&p, 1, kProgramWaitMs) == 1 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (n <= 0)
            return std::nullopt;
        assembler.add(std::string_view(buffer, std::size_t(n)));
    }
    const ReplyCheck check = checkReply(*replyKindOf(type), Transport::TcpClient, type, address, assembler.reply());
    // An empty body is a successful answer and differs from no value. The loops that read events
    // depend on this, as an empty body tells them that the memory is empty.
    return check.status == kStatusOk ? std::optional(check.body) : std::nullopt;
}

} // namespace

TEST(DeviceSimulatorProgram, ListsItsFamiliesAndStartsWithControllersHoldingPunches)
{
    QProcess list;
    // QZ_DEVSIM_PROGRAM has to be defined by the build as a string literal, since QStringLiteral
    // accepts nothing else.
    list.start(QStringLiteral(QZ_DEVSIM_PROGRAM), {QStringLiteral("--list-families")});
    ASSERT_TRUE(list.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(list.exitCode(), 0);
    const QString families = QString::fromUtf8(list.readAllStandardOutput());
    for (const char* family : {"family 1", "family 2", "family 3", "type 5", "type 31", "modules"})
        EXPECT_TRUE(families.contains(QLatin1String(family))) << family << "\n" << families.toStdString();

    // Controller 3:1 holds three punches by the cards of a list in turn; controller 1:2 the
    // records of a file (a comment and a blank line in it).
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("events.txt"));
    {
        // The inner block closes the file at its end and so writes out what is buffered. This must
        // happen before the program is started, or it could read an incomplete file.
        QFile records(file);
        ASSERT_TRUE(records.open(QIODevice::WriteOnly));
        records.write(("# family 1 records\n" + qz::devsim::family1Record(kWhen, 4321, 11) + "\n\n"
                       + qz::devsim::family1Record(kWhen, 4322, 12) + "\n")
                          .c_str());
    }
    QProcess sim;
    // "1:3:12345,777" means address 1, three records and the cards in turn, which gives 12345, 777
    // and 12345 again. The records file is tied to address 2 in the same way. The program finds a
    // free port itself and prints it.
    sim.start(QStringLiteral(QZ_DEVSIM_PROGRAM),
              {QStringLiteral("--device"), QStringLiteral("3:1"), QStringLiteral("--device"), QStringLiteral("1:2"),
               QStringLiteral("--events"), QStringLiteral("1:3:12345,777"), QStringLiteral("--events-file"),
               QStringLiteral("2:") + file, QStringLiteral("--tcp-listen"), QStringLiteral("0")});
    int port = 0;
    QString shown;
    // Output may arrive in any portions, so it is gathered and searched from the start each time.
    // The loop ends with port still 0 when the program exits or stays silent for the whole wait.
    while (port == 0 && sim.waitForReadyRead(kProgramWaitMs)) {
        shown += QString::fromUtf8(sim.readAllStandardOutput());
        for (const QString& text : shown.split(QLatin1Char('\n')))
            if (text.startsWith(QStringLiteral("tcp ")))
                port = text.mid(4).toInt();
    }
    ASSERT_GT(port, 0) << shown.toStdString() << sim.readAllStandardError().toStdString();
    // The text read up to the port line is all that is searched, so the program has to report its
    // controllers before it reports the port.
    EXPECT_TRUE(shown.contains(QStringLiteral("controller 3:1 holds 3 events"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("controller 1:2 holds 2 events"))) << shown.toStdString();

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::uint32_t> cards;
    // Reads the oldest record and removes it until the body is empty. A failed exchange ends the
    // loop too, and then the comparison after it fails because cards are missing.
    for (std::optional<std::string> body = ask(fd, 3, 1, "IA"); body && !body->empty(); body = ask(fd, 3, 1, "IA")) {
        const std::optional<EventRecord> record = decodeEvent({3, 0, false}, EventRead::Remove, *body);
        ASSERT_TRUE(record) << *body;
        EXPECT_EQ(record->event, 11);
        cards.push_back(record->card);
        // Without the removal the next "IA" would bring the same record again.
        ASSERT_TRUE(ask(fd, 3, 1, "IB"));
        // A limit well above the three records expected, so that a simulator that does not remove
        // them fails the test instead of keeping it in the loop.
        ASSERT_LT(cards.size(), 10u);
    }
    EXPECT_EQ(cards, (std::vector<std::uint32_t>{12345, 777, 12345}));
    std::vector<int> fromFile;
    for (std::optional<std::string> body = ask(fd, 1, 2, "IA"); body && !body->empty(); body = ask(fd, 1, 2, "IA")) {
        const std::optional<EventRecord> record = decodeEvent({1, 0, false}, EventRead::Remove, *body);
        ASSERT_TRUE(record) << *body;
        fromFile.push_back(int(record->card));
        ASSERT_TRUE(ask(fd, 1, 2, "IB"));
        ASSERT_LT(fromFile.size(), 10u);
    }
    // Exactly two records, in the order of the file: its comment and blank line must neither
    // become records nor end the reading.
    EXPECT_EQ(fromFile, (std::vector<int>{4321, 4322}));
    ::close(fd);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(kProgramWaitMs));
}

namespace {

// Starts the program listening on a free TCP port; the port, or 0 when it did not start (with
// what it printed).
int startSimulator(QProcess& sim, const QStringList& arguments, QString& shown)
{
    // The option for the port is added after the caller's arguments, so callers leave it out
    // unless they want to give a wrong one as well.
    sim.start(QStringLiteral(QZ_DEVSIM_PROGRAM), arguments + QStringList{QStringLiteral("--tcp-listen"), QStringLiteral("0")});
    int port = 0;
    // When the program refuses its arguments it ends without a port line, the wait returns false
    // and 0 is the result. The refusal tests rely on this.
    while (port == 0 && sim.waitForReadyRead(kProgramWaitMs)) {
        shown += QString::fromUtf8(sim.readAllStandardOutput());
        for (const QString& text : shown.split(QLatin1Char('\n')))
            if (text.startsWith(QStringLiteral("tcp ")))
                port = text.mid(4).toInt();
    }
    return port;
}

// A new TCP connection to the program on this host, or -1 when it is refused; the caller closes
// it.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

} // namespace

// What a controller of the type cannot hold, and every malformed line of a records file, is
// refused with a message that names it; the program then starts no line.
TEST(DeviceSimulatorProgram, RefusesWhatAControllerCannotHoldAndNamesIt)
{
    QTemporaryDir dir;
    // Writes the content to a file in the temporary folder and returns its path. The file is
    // closed on return, so it is complete before a program reads it.
    const auto file = [&](const QString& name, const QByteArray& content) {
        QFile records(dir.filePath(name));
        EXPECT_TRUE(records.open(QIODevice::WriteOnly));
        records.write(content);
        return records.fileName();
    };
    // A correct type-3 record of 29 characters, from which the broken lines are made by cutting,
    // lengthening or changing it.
    const QByteArray good = QByteArray::fromStdString(qz::devsim::family3Record(1, kWhen, 12345, 11, 0));
    // A copy, so good stays as it is. Index 4 is character 5 in the message, which counts from 1.
    QByteArray withNul = good;
    withNul[4] = '\0';
    QByteArray notUtf8 = good;
    // 0xC3 opens a two-byte UTF-8 character and needs a byte from 0x80 to 0xBF after it. 0x28 is
    // not one, so the message has to name character 5 and the byte 0xC3.
    notUtf8[4] = char(0xC3);
    notUtf8[5] = char(0x28);
    const QString family3 = QStringLiteral("3:1");
    // Each case breaks one rule. The count 4294967297 is 2^32 + 1 and would become 1 in 32 bits.
    // The line in card.txt joins 16 and 13 characters to the full 29, so it passes the length
    // check and is refused for its card.
    const struct {
        const char* name;
        // Options for one run. An option may be repeated and then adds up: 100000 records and 1
        // more for the same controller exceed the limit, though neither does so alone.
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"a card of five digits on family 1", {"--device", "1:2", "--events", "2:40:4321,12345"},
         "card 12345 does not fit a controller of type 1 (0 to 9999)"},
        {"a family-3 card above 32 bits", {"--device", family3, "--events", "1:2:9999999999"},
         "card 9999999999 does not fit a controller of type 3 (0 to 4294967295)"},
        {"a card of eleven digits", {"--device", family3, "--events", "1:2:12345678901"}, "the card \"12345678901\""},
        {"a card that is not a number", {"--device", family3, "--events", "1:2:12a"}, "the card \"12a\""},
        {"a count that would exhaust memory", {"--device", family3, "--events", "1:99999999999"},
         "the count \"99999999999\" is not a number of 0 to 100000"},
        {"a count that would wrap to one", {"--device", family3, "--events", "1:4294967297"},
         "the count \"4294967297\" is not a number of 0 to 100000"},
        {"a count above the memory", {"--device", family3, "--events", "1:100000", "--events", "1:1"},
         "controller 1 would hold more than 100000 records"},
        {"a short line", {"--device", family3, "--events-file", "1:" + file("short.txt", good + "\n" + good.left(11) + "\n")},
         "short.txt line 2: a record of 11 characters; a controller of type 3 reports 29"},
        {"an over-long line", {"--device", family3, "--events-file", "1:" + file("long.txt", "# punches\n" + good + "0\n")},
         "long.txt line 2: a record of 30 characters"},
        {"a line beyond any record", {"--device", family3, "--events-file", "1:" + file("huge.txt", QByteArray(5000, '1'))},
         "huge.txt line 1: longer than 1024 characters"},
        {"a NUL", {"--device", family3, "--events-file", "1:" + file("nul.txt", withNul + "\n")},
         "nul.txt line 1: character 5 is the byte 0x00"},
        {"invalid UTF-8", {"--device", family3, "--events-file", "1:" + file("utf8.txt", notUtf8 + "\n")},
         "utf8.txt line 1: character 5 is the byte 0xC3"},
        {"month 13",
         {"--device", family3, "--events-file",
          "1:" + file("month.txt", QByteArray::fromStdString(qz::devsim::family3Record(1, {2024, 13, 5, 8, 0, 0}, 1, 11, 0)))},
         "month.txt line 1: the date and time (characters 3-16) name no such month 13"},
        {"the 30th of February",
         {"--device", "1:2", "--events-file",
          "2:" + file("day.txt", QByteArray::fromStdString(qz::devsim::family1Record({2024, 2, 30, 8, 0, 0}, 1, 11)))},
         "day.txt line 1: the date and time (characters 1-14) name no such day 30 of month 2"},
        {"a card field that is not a number",
         {"--device", family3, "--events-file", "1:" + file("card.txt", good.left(16) + "12345678x9110\n")},
         "card.txt line 1: the card (characters 17-26) is not a number"},
        {"a type-2 record of a V4 length on a V5 model",
         {"--device", "2:5", "--events-file",
          "5:" + file("v4.txt", QByteArray::fromStdString(qz::devsim::type2IaRecord(1, kWhen, "0012", 'A', 0, 1)))},
         "v4.txt line 1: a record of 24 characters; a controller of type 2 reports \"IM\" records of 31 or 34"},
        {"a folder given as the file", {"--device", family3, "--events-file", "1:" + dir.path()}, "is a folder"},
        {"a file that is not there", {"--device", family3, "--events-file", "1:" + dir.filePath("none.txt")},
         "cannot be read"},
        {"records for a type that keeps none", {"--device", "31:1", "--events", "1:3"},
         "a controller of type 31 keeps no events"},
        {"an address its frame cannot carry", {"--device", "1:1000"}, "address 1000 does not fit a controller of type 1 (0 to 999)"},
        {"a type the simulator does not speak", {"--device", "77:1"}, "type 77 is not a type the simulator speaks"},
        {"a device that is not two numbers", {"--device", "3:1x"}, "not TYPE:ADDRESS"},
    };
    for (const auto& c : cases) {
        QProcess sim;
        QString shown;
        EXPECT_EQ(startSimulator(sim, c.arguments, shown), 0) << c.name << ": it started\n" << shown.toStdString();
        // The check is needed because waitForFinished also returns false for a process that has
        // already ended.
        if (sim.state() != QProcess::NotRunning) {
            ASSERT_TRUE(sim.waitForFinished(kProgramWaitMs)) << c.name;
        }
        // The exit code tells a calling script of the refusal; the message alone would not.
        EXPECT_NE(sim.exitCode(), 0) << c.name;
        const QString message = QString::fromUtf8(sim.readAllStandardError());
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.name << ":\n" << message.toStdString();
    }
}

// A host that drops its link while the simulator answers it (here with a reset, the answers
// still to come) ends nothing: the program goes on and answers the next host, whose request
// (the fourth) is one of the three of ten answered late.
TEST(DeviceSimulatorProgram, OutlivesAHostThatDropsItsLinkWhileItAnswers)
{
    QProcess sim;
    QString shown;
    // The two faults together keep answers outstanding for a while, so the link can be dropped
    // with some still to be sent.
    const int port = startSimulator(sim, {"--device", "3:1", "--fault", "slow", "--fault", "late-unordered"}, shown);
    ASSERT_GT(port, 0) << shown.toStdString() << sim.readAllStandardError().toStdString();
    const int dropped = connectTo(port);
    ASSERT_GE(dropped, 0);
    std::string frames;
    for (int i = 0; i < 3; ++i)
        frames += *buildRequestFrame(3, 1, "AB", false, Transport::TcpClient);
    ASSERT_EQ(::send(dropped, frames.data(), frames.size(), MSG_NOSIGNAL), ssize_t(frames.size()));
    // Lingering switched on with a time of 0 makes close discard the connection with a reset
    // instead of ending it in the usual orderly way.
    const linger reset{1, 0};
    ::setsockopt(dropped, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(dropped);
    // A false result is the good one: the program is still running after two seconds. The wait
    // also gives outstanding answers time to meet the dropped link.
    EXPECT_FALSE(sim.waitForFinished(2000)) << "exit code " << sim.exitCode();

    const int next = connectTo(port);
    ASSERT_GE(next, 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(ask(next, 3, 1, "AB")) << "the next host is answered";
    // Three requests went over the dropped link and this is the fourth. It is late only if the
    // controller goes on counting from one link to the next.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000)) << "late";
    ::close(next);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(kProgramWaitMs));
}

// A port that is not one and two controllers at one address are refused with a message, as
// what a controller cannot hold is; the program then starts no line.
TEST(DeviceSimulatorProgram, RefusesPortsThatAreNoneAndTwoControllersAtOneAddress)
{
    // Valid arguments by themselves, so that a refusal can only come from the option added in each
    // case.
    const QStringList family3{QStringLiteral("--device"), QStringLiteral("3:1")};
    // An address belongs to the whole line and not to a type, so 2:1 clashes with 3:1 just as a
    // second 3:1 does. Port 0 is accepted for listening, but a port to dial starts at 1.
    const struct {
        const char* name;
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"a TCP port above 65535", family3 + QStringList{"--tcp-listen", "70000"},
         "--tcp-listen 70000: not a port number of 0 to 65535"},
        {"a negative TCP port", family3 + QStringList{"--tcp-listen", "-1"}, "--tcp-listen -1: not a port number"},
        {"a TCP port that is not a number", family3 + QStringList{"--tcp-listen", "abc"},
         "--tcp-listen abc: not a port number"},
        {"a UDP port above 65535", family3 + QStringList{"--udp", "65536"}, "--udp 65536: not a port number"},
        {"a port to dial above 65535", family3 + QStringList{"--tcp-dial", "127.0.0.1:70000:1"},
         "the port is not a number of 1 to 65535"},
        {"a link id of five digits", family3 + QStringList{"--tcp-dial", "127.0.0.1:7001:12345"},
         "the link id is not a number of 0 to 9999"},
        {"two controllers at one address", family3 + QStringList{"--device", "3:1"},
         "--device 3:1: address 1 is taken by --device 3:1"},
        {"two controllers of two types at one address", family3 + QStringList{"--device", "2:1"},
         "--device 2:1: address 1 is taken by --device 3:1"},
    };
    for (const auto& c : cases) {
        QProcess sim;
        QString shown;
        // The helper appends a valid listening port after the case's own options. A wrong
        // "--tcp-listen" must still be refused and not simply be replaced by the later one.
        const int port = startSimulator(sim, c.arguments, shown);
        EXPECT_EQ(port, 0) << c.name << ": it started\n" << shown.toStdString();
        // A program that did start would run on for ever. It is ended here, and the exit code and
        // message are skipped so that the remaining cases are still tried.
        if (port != 0) {
            sim.kill();
            sim.waitForFinished(kProgramWaitMs);
            continue;
        }
        if (sim.state() != QProcess::NotRunning) {
            ASSERT_TRUE(sim.waitForFinished(kProgramWaitMs)) << c.name;
        }
        EXPECT_NE(sim.exitCode(), 0) << c.name;
        const QString message = QString::fromUtf8(sim.readAllStandardError());
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.name << ":\n" << message.toStdString();
    }
}

// The largest card each family carries is stored as it was given, neither cut nor wrapped.
TEST(DeviceSimulatorProgram, TakesTheLargestCardsEachFamilyCarries)
{
    QProcess sim;
    QString shown;
    // Each "--events" names the address, the count and the cards. Address 4 gets two records from
    // one option, card 1234567 first and then 12.
    const int port = startSimulator(sim,
                                    {"--device", "1:2", "--device", "3:3", "--device", "2:4", "--device", "5:5", "--events",
                                     "2:1:9999", "--events", "3:1:4294967295", "--events", "4:2:1234567,12", "--events",
                                     "5:1:999999"},
                                    shown);
    ASSERT_GT(port, 0) << shown.toStdString() << sim.readAllStandardError().toStdString();
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    // What must be read back, in the order of reading. Controller 4 stands here twice, and its
    // second row is right only after the first record has been removed.
    const struct {
        int type;
        int address;
        // Has to match the controllers the program creates. Type 2 is read as version 5 although
        // no model is given on the command line.
        DeviceProfile profile;
        std::uint32_t card;
        const char* command;
    } held[] = {
        {1, 2, {1, 0, false}, 9999, "IA"},
        {3, 3, {3, 0, false}, 4294967295u, "IA"},
        {2, 4, {2, 5, false}, 1234567, "IM"},
        {2, 4, {2, 5, false}, 12, "IM"},
        {5, 5, {5, 0, false}, 999999, "IA"},
    };
    for (const auto& h : held) {
        const std::optional<std::string> body = ask(fd, h.type, h.address, h.command);
        ASSERT_TRUE(body) << h.card;
        // The mode must fit the command sent: "IM" replies of type 2 are decoded in the Keep mode
        // and "IA" replies in the Remove mode.
        const std::optional<EventRecord> record =
            decodeEvent(h.profile, h.type == 2 ? EventRead::Keep : EventRead::Remove, *body);
        ASSERT_TRUE(record) << *body;
        EXPECT_EQ(record->card, h.card) << *body;
        // A type-2 controller of version 5 ignores "IB", so its record is removed by its own
        // sequence. Otherwise the next read would bring 1234567 again where 12 is expected.
        ASSERT_TRUE(ask(fd, h.type, h.address, h.type == 2 ? "IN" + record->sequence : "IB"));
    }
    ::close(fd);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(kProgramWaitMs));
}
