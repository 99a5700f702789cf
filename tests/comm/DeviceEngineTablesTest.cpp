// The engine's plain pieces: port values of every type, serial settings and device paths, and
// the in/out fan-out buffer.
#include "InoutBuffer.h"
#include "PortValue.h"
#include "SerialTransport.h"

#include <gtest/gtest.h>

#include <map>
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
    ASSERT_TRUE(full);
    EXPECT_EQ(full->baud, 19200);
    EXPECT_EQ(full->parity, 'e');
    EXPECT_EQ(full->dataBits, 7);
    EXPECT_EQ(full->stopBits, 2);
    EXPECT_TRUE(parseSerialSettings("9600"));
    for (const char* bad : {"", "9601,n,8,1", "9600,x,8,1", "9600,n,9,1", "9600,n,8,3", "9600,n,8,1,0"})
        EXPECT_FALSE(parseSerialSettings(bad)) << bad;
}

namespace {

InoutEvent event(int n)
{
    return {n, 1, 100 + n, 2026, 12, 13, 8, 0, 0, 1, 0};
}

} // namespace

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
    while (buffer.take(a, taken))
        seen.push_back(taken[0]);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST(InoutBufferTest, BadHandlesAndClosedRingsGiveNothing)
{
    InoutBuffer buffer;
    InoutEvent taken{};
    taken.fill(-1);
    for (int handle : {0, 1001, 1})
        EXPECT_FALSE(buffer.take(handle, taken)) << handle;
    EXPECT_EQ(taken[0], -1);
    EXPECT_EQ(buffer.pause(1001, 1), 0);
    EXPECT_EQ(buffer.setNoIO(0, 1), 0);
    EXPECT_EQ(buffer.close(1001), 0);

    const int h = buffer.open();
    buffer.add(event(1));
    buffer.emptyAll();
    EXPECT_FALSE(buffer.take(h, taken)) << "emptied but still open";
    buffer.add(event(2));
    EXPECT_TRUE(buffer.take(h, taken));
    buffer.resetAll();
    buffer.add(event(3));
    EXPECT_FALSE(buffer.take(h, taken)) << "closed by the reset";
}
