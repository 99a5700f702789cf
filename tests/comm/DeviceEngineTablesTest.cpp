// The engine's plain pieces: port values of every type, serial settings and device paths, the
// in/out fan-out buffer and the table of answers a controller owes.
#include "DeviceCommands.h"
#include "DeviceFrame.h"
#include "DeviceTables.h"
#include "InoutBuffer.h"
#include "PortValue.h"
#include "SerialTransport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace qz::com;

TEST(PortValueTest, EveryPortTypeParsesAsTheEngineLoadsIt)
{
    struct Case {
        int type;
        const char* value;
        int comNumber;
        const char* settings;
        const char* host;
        int linkId;
        int remotePort;
        bool starts;
    };
    // The separators decide whether a transport starts: types 1 and 3 need the colon. A number
    // that cannot be read does not stop them but falls back, to COM 1 for "COMx" and to port 5001
    // for "port". Type 4 needs its full settings before the '#', or nothing is taken over. The
    // entries of types 2 and 5 start no transport.
    const std::vector<Case> cases = {
        {1, "COM3:9600,n,8,1", 3, "9600,n,8,1", "", 0, 5001, true},
        {1, "COMx:9600,n,8,1", 1, "9600,n,8,1", "", 0, 5001, true},
        {1, "COM3", 0, "", "", 0, 5001, false},
        {2, "ab#7", 0, "", "ab#7", 0, 5001, false},
        {2, "10.0.0.5#12", 0, "", "10.0.0.5", 12, 5001, false},
        {2, "10.0.0.5#x", 0, "", "10.0.0.5", 5001, 5001, false},
        {3, "10.0.0.9:4001", 0, "", "10.0.0.9", 0, 4001, true},
        {3, "10.0.0.9", 0, "", "10.0.0.9", 0, 5001, false},
        {3, "10.0.0.9:port", 0, "", "10.0.0.9", 0, 5001, true},
        {4, "COM2:9600,n,8,1#5", 2, "9600,n,8,1", "5", 0, 5001, true},
        {4, "COM2:9600#5", 0, "", "", 0, 5001, false},
        {5, "192.168.1.20:5005", 0, "", "192.168.1.20", 0, 5005, false},
    };
    for (const Case& c : cases) {
        const ParsedPort port = parsePortValue(c.type, c.value, 5001);
        EXPECT_EQ(port.type, c.type) << c.value;
        EXPECT_EQ(port.comNumber, c.comNumber) << c.value;
        EXPECT_EQ(port.settings, c.settings) << c.value;
        EXPECT_EQ(port.host, c.host) << c.value;
        EXPECT_EQ(port.linkId, c.linkId) << c.value;
        EXPECT_EQ(port.remotePort, c.remotePort) << c.value;
        EXPECT_EQ(port.startsTransport, c.starts) << c.value;
    }
    // A type outside the known ones yields a free port, whatever its value says.
    EXPECT_EQ(parsePortValue(7, "COM1:9600", 5001).type, kPortFree);
}

// A value a network link cannot reach is named with the reason; host names and the values the
// engine parses as before pass.
TEST(PortValueTest, AValueThatNamesNoAddressOrNoPortNumberIsNamed)
{
    const struct {
        int type;
        const char* value;
        const char* fault;
    } cases[] = {
        {3, "127.0.0.300:5002", "127.0.0.300 is no address"},
        {5, "10.0.0.256:5002", "10.0.0.256 is no address"},
        {5, "1234:5002", "1234 is no address"},
        {2, "10.0.0.300#12", "10.0.0.300 is no address"},
        {3, "127.0.0.1:70000", "70000 is no port number of 1 to 65535"},
        {5, "127.0.0.1:0", "0 is no port number of 1 to 65535"},
        {5, "127.0.0.1:-5", "-5 is no port number of 1 to 65535"},
        {3, "127.0.0.1:65535", ""},
        {5, "192.168.1.20", ""},
        {3, "controller.site:4001", ""},
        {2, "ab#7", ""},
        {1, "COM3:9600,n,8,1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressFault(parsePortValue(c.type, c.value, 5001)), c.fault) << c.value;
}

TEST(PortValueTest, ComNumbersMapToDevicePathsThroughTheIniSection)
{
    // The blanks around the path are deliberate: they must be trimmed. COM1 has no entry, so the
    // empty text from the lookup leads to the built-in rule, number minus one: COM1 is ttyS0 and
    // COM3 is ttyS2. That rule also applies when there is no lookup at all.
    const std::map<std::string, std::string> section = {{"COM5", " /dev/ttyUSB0 "}};
    const auto lookup = [&section](const std::string& key) {
        const auto found = section.find(key);
        return found == section.end() ? std::string() : found->second;
    };
    EXPECT_EQ(serialDevicePath(1, lookup), "/dev/ttyS0");
    EXPECT_EQ(serialDevicePath(3, nullptr), "/dev/ttyS2");
    EXPECT_EQ(serialDevicePath(5, lookup), "/dev/ttyUSB0");
}

TEST(SerialSettingsTest, SettingsTextsAreAcceptedOrRefused)
{
    const std::optional<SerialSettings> full = parseSerialSettings("19200,E,7,2");
    // Four values that differ from the usual 9600,n,8,1, so a field left at a default would show.
    // The parity letter is accepted in upper case and stored in lower case.
    ASSERT_TRUE(full);
    EXPECT_EQ(full->baud, 19200);
    EXPECT_EQ(full->parity, 'e');
    EXPECT_EQ(full->dataBits, 7);
    EXPECT_EQ(full->stopBits, 2);
    EXPECT_TRUE(parseSerialSettings("9600"));
    // One fault each: no text, a baud rate that is not offered, an unknown parity, 9 data bits, 3
    // stop bits and a fifth field. Fields may be left out at the end, as "9600" shows, but not
    // added.
    for (const char* bad : {"", "9601,n,8,1", "9600,x,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8,1,0"})
        EXPECT_FALSE(parseSerialSettings(bad)) << bad;
}

namespace {

// The first element carries n, by which the tests recognise an event after it has been through the
// rings.
InoutEvent event(int n)
{
    return {n, 1, 100 + n, 2026, 12, 13, 8, 0, 0, 1, 0};
}

} // namespace

// Handles count from 1, which leaves 0 free to mean failure for both open() and close(). A closed
// handle is given out again before higher ones.
TEST(InoutBufferTest, RingsOpenLowestFirstAndRefuseWhenAllAreOpen)
{
    InoutBuffer buffer;
    EXPECT_EQ(buffer.open(), 1);
    EXPECT_EQ(buffer.open(), 2);
    EXPECT_EQ(buffer.close(1), 1);
    EXPECT_EQ(buffer.close(1), 0) << "already closed";
    EXPECT_EQ(buffer.open(), 1);
    for (int h = 3; h <= kInoutRings; ++h)
        ASSERT_EQ(buffer.open(), h);
    EXPECT_EQ(buffer.open(), 0);
}

TEST(InoutBufferTest, ARingNobodyReadsKeepsTheNewest999)
{
    InoutBuffer buffer;
    buffer.add(event(0)); // no ring open: nothing happens
    const int h = buffer.open();
    for (int n = 1; n <= 1000; ++n)
        buffer.add(event(n));
    InoutEvent taken{};
    int count = 0;
    ASSERT_TRUE(buffer.take(h, taken));
    EXPECT_EQ(taken[0], 2) << "the first event was dropped";
    ++count;
    // The take that ends this loop fails and leaves its output alone, so taken still holds the
    // last event, number 1000. Events 2 to 1000 make the 999.
    while (buffer.take(h, taken))
        ++count;
    EXPECT_EQ(count, 999);
    EXPECT_EQ(taken[0], 1000);
}

TEST(InoutBufferTest, PausedRingsReceiveNothingAndResumeEmpty)
{
    InoutBuffer buffer;
    const int a = buffer.open();
    const int b = buffer.open();
    buffer.add(event(1));
    // Ring b already holds event 1 when it is paused. That event is lost as well, not kept for
    // later.
    EXPECT_EQ(buffer.pause(b, 1), 1);
    buffer.add(event(2));
    InoutEvent taken{};
    EXPECT_FALSE(buffer.take(b, taken)) << "pausing empties the ring";
    buffer.add(event(3), true);
    buffer.open(); // opening a ring empties every paused one
    EXPECT_FALSE(buffer.take(b, taken));
    EXPECT_EQ(buffer.pause(b, 0), 1);
    buffer.add(event(4));
    ASSERT_TRUE(buffer.take(b, taken));
    EXPECT_EQ(taken[0], 4);
    std::vector<int> seen;
    // Ring a was open throughout and gets all four events in order, including the one added with
    // the flag set, so pausing b has no effect on it.
    while (buffer.take(a, taken))
        seen.push_back(taken[0]);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST(InoutBufferTest, BadHandlesAndClosedRingsGiveNothing)
{
    InoutBuffer buffer;
    InoutEvent taken{};
    // Filled with a value no event here carries, so the check after the loop shows that a failed
    // take writes nothing.
    taken.fill(-1);
    // Handles 0 and 1001 lie outside the range, while 1 is within it but has not been opened yet.
    for (int handle : {0, 1001, 1})
        EXPECT_FALSE(buffer.take(handle, taken)) << handle;
    EXPECT_EQ(taken[0], -1);
    EXPECT_EQ(buffer.pause(1001, 1), 0);
    EXPECT_EQ(buffer.setNoIO(0, 1), 0);
    EXPECT_EQ(buffer.close(1001), 0);

    const int h = buffer.open();
    buffer.add(event(1));
    // emptyAll() discards the events and leaves the handle usable, so event 2 arrives. resetAll()
    // below closes the ring too, so event 3 has nowhere to go.
    buffer.emptyAll();
    EXPECT_FALSE(buffer.take(h, taken)) << "emptied but still open";
    buffer.add(event(2));
    EXPECT_TRUE(buffer.take(h, taken));
    buffer.resetAll();
    buffer.add(event(3));
    EXPECT_FALSE(buffer.take(h, taken)) << "closed by the reset";
}

namespace {

// The echoes of every command the library sends to a controller: the host's commands and the
// poll threads' reads and removals.
std::set<int> echoesSentTo(const qz::device::DeviceProfile& profile)
{
    using namespace qz::device;
    const int type = profile.deviceTypeNo;
    // A builder gives no body when the controller type lacks the command, and such entries are
    // skipped below. A new command has to be added here as well, or the size of the debt table is
    // not checked against it.
    std::vector<std::optional<std::string>> bodies = {
        openDoorBody(type, 1, 5), setDoorBody(type, 1, 1), localDoorBody(type), outputBody(type, 1, 1),
        alarmBody(type, 1), setCardDataBody(profile, 5, "123", "Ada"),
        setCardDataAllBody(profile, 5, CardEntry{1, "123", "Ada", 1, 0, "12"}), getCardDataBody(profile, 5),
        setCardApbBody(profile, 0, 1), setCardApbBody(profile, 5, 1), setCardStatusBody(profile, 5, 1),
        setCardAppSetBody(profile, 5, 1), setAllCardApbBody(type, 1), cardDeleteBody(profile, 5),
        allCardDeleteBody(type), setClockBody(type, {2026, 12, 13, 8, 30, 0}), std::string(kReadClockBody),
        std::string(kVersionBody), readEventBody(profile, EventRead::Remove), readEventBody(profile, EventRead::Keep),
        acknowledgeEventBody(profile, "SEQ0001"), previousEventBody(type, 1), deleteOneEventBody(type),
        deleteAllEventsBody(type), eventCountBody(type)};
    for (const std::optional<CommandPair>& pair : {localAllBodies(type), emergencyBodies(type, 1, "1111111111111111", 1)})
        if (pair)
            bodies.insert(bodies.end(), {pair->first, pair->second});
    // A set, because commands that share an echo also share a debt; its size is the number of
    // separate debts one controller can run up.
    std::set<int> echoes;
    for (const std::optional<std::string>& body : bodies)
        if (body)
            echoes.insert(replyEcho(ReplyKind::Crc, *body));
    return echoes;
}

// A two-letter echo of its own for each n below 676.
int echoNumber(int n)
{
    // For example 29 gives "BD": 29 / 26 = 1 is B and the remainder 3 is D. The last pair, ZZ, is
    // 675.
    return qz::device::replyEcho(qz::device::ReplyKind::Crc, std::string{char('A' + n / 26), char('A' + n % 26)});
}

} // namespace

TEST(OwedAnswersTest, EveryEchoTheLibrarySendsIsOwedApartFromTheOthers)
{
    const std::vector<qz::device::DeviceProfile> profiles = {{1, 0, false}, {2, 4, false}, {2, 5, true}, {3, 0, false},
                                                             {5, 0, false}};
    for (const qz::device::DeviceProfile& profile : profiles) {
        SCOPED_TRACE("type " + std::to_string(profile.deviceTypeNo) + " version "
                     + std::to_string(profile.protocolVersion));
        const std::set<int> echoes = echoesSentTo(profile);
        // The two extra places are part of the requirement: a controller that owes an answer to
        // every command at once must still leave room for them.
        EXPECT_LE(int(echoes.size()) + 2, OwedAnswers::kMaxDebts) << "with a raw and an unechoed debt beside them";
        OwedAnswers owed;
        constexpr std::int64_t now = 1000;
        for (const int echo : echoes)
            owed.owe(echo, false, now + 100, now);
        // Each echo is settled once and must then be unknown, while those not yet visited have to
        // remain owed for their own turn. A table that mixed up two echoes would fail at the later
        // one.
        for (const int echo : echoes) {
            EXPECT_TRUE(owed.covers(echo, now)) << echo;
            EXPECT_TRUE(owed.settle(echo, now)) << echo << ": its own answer ends its debt";
            EXPECT_FALSE(owed.covers(echo, now)) << echo;
            EXPECT_FALSE(owed.settle(echo, now)) << echo << ": no answer of another echo stands for it";
        }
        EXPECT_FALSE(owed.any(now));
    }
}

TEST(OwedAnswersTest, ClosedWindowsGoBeforeADebtIsCountedAndAFullTableTakesNoNewEcho)
{
    OwedAnswers owed;
    // As many debts as the table keeps, owed until 2000.
    for (int n = 0; n < OwedAnswers::kMaxDebts; ++n)
        owed.owe(echoNumber(n), false, 2000, 1000);
    // The next number after those in the table, so its echo is new as long as the table keeps
    // fewer than 676 debts.
    const int fresh = echoNumber(OwedAnswers::kMaxDebts);
    EXPECT_FALSE(owed.hasRoom(fresh, false, 1500)) << "every debt still owed";
    EXPECT_TRUE(owed.hasRoom(echoNumber(3), false, 1500)) << "its echo is owed already";
    EXPECT_FALSE(owed.hasRoom(echoNumber(3), true, 1500)) << "a raw answer is owed apart";
    // A debt owed until 2000 has already ended at 2000, so the end of the window does not belong
    // to it.
    EXPECT_TRUE(owed.hasRoom(fresh, false, 2000)) << "the windows have closed";
    // The table was full of closed debts when this one came in. They must be removed before it is
    // counted, or it would find no place and covers(fresh) below would fail.
    owed.owe(fresh, false, 5000, 2000);
    for (int n = 0; n < OwedAnswers::kMaxDebts; ++n)
        EXPECT_FALSE(owed.covers(echoNumber(n), 2500)) << n;
    EXPECT_FALSE(owed.settle(echoNumber(0), 2500)) << "the new debt answers for no other echo";
    EXPECT_TRUE(owed.covers(fresh, 2500));
    EXPECT_TRUE(owed.settle(fresh, 2500));
    EXPECT_FALSE(owed.any(2500));
}
