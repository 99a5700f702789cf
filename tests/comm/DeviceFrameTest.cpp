// The device frame codec: request frames of every frame kind and address width, the
// checksums, reply assembly and the status every kind of faulty reply yields.
#include "DeviceFrame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace qz::device;

namespace {

// Takes ints so that control bytes and printable characters can be listed side by side as hex in
// the expected frames; the cast keeps the low eight bits of each.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += char(value);
    return text;
}

// A CRC reply as a controller sends it: ETX, the text (address, echo, body), EOT, CRC, CR.
std::string crcReply(const std::string& text)
{
    // The CRC covers ETX through EOT, both included, but neither its own digits nor the closing
    // CR. For the text 001AB that makes 1 + 5 + 1 + 4 + 1 = 12 bytes, the CRC's high byte written
    // first.
    const std::string covered = std::string(1, kETX) + text + kEOT;
    return covered + hexWord(crc16Arc(covered)) + kCR;
}

// A module or type-31 reply: start byte, the text, the XOR of both as two digits, CR.
std::string xorReply(char start, const std::string& text)
{
    // The start byte is part of the checksum here, with a seed of 0. The request cases below get
    // the same effect by seeding xorChecksum with the start byte 0x09 and passing only the text.
    const std::string covered = start + text;
    return covered + hexByte(xorChecksum(0, covered)) + kCR;
}

} // namespace

TEST(DeviceFrameChecksum, Crc16ArcHasItsStandardCheckValue)
{
    // The reply helpers above compute their checksums with the codec's own functions, so they
    // would agree with a wrong CRC. This fixed value, and the frames spelled out in hex below, tie
    // the CRC to something outside the codec.
    EXPECT_EQ(crc16Arc("123456789"), 0xBB3D);
    EXPECT_EQ(hexWord(0xBB3D), "BB3D");
    EXPECT_EQ(hexByte(0x4F), "4F");
}

struct FrameCase {
    const char* name;
    int typeNo;
    int deviceId;
    std::string command;
    bool raw;
    Transport transport;
    // No value means that buildRequestFrame must refuse the request.
    std::optional<std::string> frame;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceFrameBuild : public testing::TestWithParam<FrameCase> {};

TEST_P(DeviceFrameBuild, BuildsTheFrameOrRefusesIt)
{
    const FrameCase& c = GetParam();
    // Compares optionals, so one check covers both outcomes: the exact bytes, or a refusal where
    // the case holds nullopt.
    EXPECT_EQ(buildRequestFrame(c.typeNo, c.deviceId, c.command, c.raw, c.transport), c.frame) << c.name;
}

// Addresses take three digits for type 1, four for types 2 and 3, and a letter with two digits for
// 101, 105 and 203, hence the refusals at 1000 and 100. Type 31 sends no address, yet 10000 is
// still refused. For type 101 the XOR runs 09^41^30^31^44^42 = 4F. The oversized frame would be 1
// + 4 + 1020 + 1 + 4 + 1 = 1031 bytes. Literals such as "\x01" "A2" are split because a hex escape
// would otherwise swallow the A and the 2. Case names become test names, so they must be unique
// and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFrameBuild,
    testing::Values(
        FrameCase{"type1", 1, 1, "AB", false, Transport::Serial,
                  bytes({0x01, 0x30, 0x30, 0x31, 0x41, 0x42, 0x02, 0x42, 0x44, 0x42, 0x41, 0x0D})},
        FrameCase{"type2", 2, 1, "AB", false, Transport::TcpClient,
                  bytes({0x01, 0x30, 0x30, 0x30, 0x31, 0x41, 0x42, 0x02, 0x42, 0x32, 0x35, 0x42, 0x0D})},
        FrameCase{"type101", 101, 1, "DB", false, Transport::Serial,
                  bytes({0x09, 0x41, 0x30, 0x31, 0x44, 0x42, 0x34, 0x46, 0x0D})},
        FrameCase{"type105", 105, 7, "DB", false, Transport::Serial, std::string("\tH07DB") + hexByte(xorChecksum(0x09, "H07DB")) + "\r"},
        FrameCase{"type203", 203, 12, "X", false, Transport::Udp, std::string("\tE12X") + hexByte(xorChecksum(0x09, "E12X")) + "\r"},
        FrameCase{"type31", 31, 5, "A2", false, Transport::Serial, std::string("\x01" "A2") + hexByte(0x01 ^ 'A' ^ '2') + "\r"},
        FrameCase{"rawKeepsBlanks", 1, 1, " IA ", true, Transport::Serial, std::string(" IA \r")},
        FrameCase{"blanksInCommandKept", 3, 12, "JA 1", false, Transport::Serial,
                  std::string("\x01" "0012JA 1\x02") + hexWord(crc16Arc("\x01" "0012JA 1\x02")) + "\r"},
        FrameCase{"type105Address100", 105, 100, "DB", false, Transport::Serial, std::nullopt},
        FrameCase{"type1Address1000", 1, 1000, "AB", false, Transport::Serial, std::nullopt},
        FrameCase{"type2Address0", 2, 0, "AB", false, Transport::Serial, std::nullopt},
        FrameCase{"type31Address10000", 31, 10000, "A2", false, Transport::Serial, std::nullopt},
        FrameCase{"type31OnTcpServer", 31, 1, "A2", false, Transport::TcpServer, std::nullopt},
        FrameCase{"type31OnUdp", 31, 1, "A2", false, Transport::Udp, std::nullopt},
        FrameCase{"unknownType", 100, 1, "AB", false, Transport::Serial, std::nullopt},
        FrameCase{"frameAboveBuffer", 2, 1, std::string(1020, 'A'), false, Transport::Serial, std::nullopt}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// A command counts as listen-only when it is empty or all blanks; one leading blank before a real
// character does not make it so.
TEST(DeviceFrameBuild, BlankCommandsOnlyListen)
{
    EXPECT_TRUE(isListenOnly(""));
    EXPECT_TRUE(isListenOnly("   "));
    EXPECT_FALSE(isListenOnly(" C"));
}

struct ReplyCase {
    const char* name;
    ReplyKind kind;
    Transport transport;
    int typeNo;
    int deviceId;
    std::string reply;
    // 1 is a good reply, 2 a wrong shape, length or address, 3 a CRC mismatch and 4 an XOR
    // mismatch.
    int status;
    // Stays empty in every case whose status is not 1, so a rejected reply must not leak part of
    // its text.
    std::string body;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceFrameReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(DeviceFrameReply, ChecksTheReplyAndExtractsItsBody)
{
    const ReplyCase& c = GetParam();
    const ReplyCheck check = checkReply(c.kind, c.transport, c.typeNo, c.deviceId, c.reply);
    EXPECT_EQ(check.status, c.status) << c.name;
    EXPECT_EQ(check.body, c.body) << c.name;
}

namespace {

// Differs from crcReply only in the order of the CRC bytes: a CRC of 0x1234 goes out as 3412.
// Address and framing stay right, so the checksum is the sole reason for rejection.
std::string lowByteFirst(const std::string& text)
{
    const std::string covered = std::string(1, kETX) + text + kEOT;
    const std::uint16_t crc = crc16Arc(covered);
    return covered + hexByte(std::uint8_t(crc & 0xFF)) + hexByte(std::uint8_t(crc >> 8)) + kCR;
}

std::string withBadXor(std::string reply)
{
    // The last checksum digit sits just before the CR. Turning 0 into 1 and anything else into 0
    // guarantees a different digit that is still valid hex; the reply must have at least two
    // bytes.
    reply[reply.size() - 2] = reply[reply.size() - 2] == '0' ? '1' : '0';
    return reply;
}

} // namespace

// A CRC body starts after the address and the two-character echo, so 1234DBKM-V5.1 gives KM-V5.1.
// A module body over a TCP client link ends two characters earlier than over serial: A01XYZ gives
// X, while A01XY over serial gives XY. A bad module XOR is 4 on serial and TCP client, but 2 on
// TCP server and UDP. A raw reply comes back whole, LF and CR included, and only the serial case
// insists on the LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFrameReply,
    testing::Values(
        ReplyCase{"crcEmptyBody12Bytes", ReplyKind::Crc, Transport::Serial, 1, 1, crcReply("001AB"), 1, ""},
        ReplyCase{"crcType1Body", ReplyKind::Crc, Transport::Serial, 1, 7, crcReply("007AB200811240527371"), 1, "200811240527371"},
        ReplyCase{"crcType2Body", ReplyKind::Crc, Transport::TcpClient, 2, 1234, crcReply("1234DBKM-V5.1"), 1, "KM-V5.1"},
        ReplyCase{"crcLowByteFirst", ReplyKind::Crc, Transport::Serial, 1, 1, lowByteFirst("001AB"), 3, ""},
        ReplyCase{"crcWrongAddress", ReplyKind::Crc, Transport::Serial, 1, 2, crcReply("001AB"), 2, ""},
        ReplyCase{"crcAddressNotANumber", ReplyKind::Crc, Transport::Serial, 2, 1, crcReply("0x01AB"), 2, ""},
        ReplyCase{"crcType2TooShort", ReplyKind::Crc, Transport::Serial, 2, 1, crcReply("001AB"), 2, ""},
        ReplyCase{"crcNoEtx", ReplyKind::Crc, Transport::Serial, 1, 1, crcReply("001AB").substr(1), 2, ""},
        ReplyCase{"crcNoEot", ReplyKind::Crc, Transport::Serial, 1, 1, std::string("\x03" "001ABX1234\r"), 2, ""},
        ReplyCase{"crcLowerCaseDigits", ReplyKind::Crc, Transport::Serial, 1, 1, std::string("\x03" "001AB\x04" "bdba\r"), 3, ""},
        ReplyCase{"moduleSerial", ReplyKind::Module, Transport::Serial, 101, 1, xorReply(kLF, "A01XY"), 1, "XY"},
        ReplyCase{"moduleTcp", ReplyKind::Module, Transport::TcpClient, 101, 1, xorReply(kLF, "A01XYZ"), 1, "X"},
        ReplyCase{"moduleWrongAddress", ReplyKind::Module, Transport::Serial, 101, 1, xorReply(kLF, "A02XY"), 2, ""},
        ReplyCase{"moduleBadXorSerial", ReplyKind::Module, Transport::Serial, 101, 1, withBadXor(xorReply(kLF, "A01XY")), 4, ""},
        ReplyCase{"moduleBadXorTcpClient", ReplyKind::Module, Transport::TcpClient, 101, 1, withBadXor(xorReply(kLF, "A01XYZ")), 4, ""},
        ReplyCase{"moduleBadXorTcpServer", ReplyKind::Module, Transport::TcpServer, 101, 1, withBadXor(xorReply(kLF, "A01XYZ")), 2, ""},
        ReplyCase{"moduleBadXorUdp", ReplyKind::Module, Transport::Udp, 101, 1, withBadXor(xorReply(kLF, "A01XYZ")), 2, ""},
        ReplyCase{"moduleTooShortUdp", ReplyKind::Module, Transport::Udp, 101, 1, xorReply(kLF, "A01X"), 2, ""},
        ReplyCase{"moduleNoLf", ReplyKind::Module, Transport::Serial, 101, 1, xorReply('x', "A01XY"), 2, ""},
        ReplyCase{"type31", ReplyKind::Type31, Transport::Serial, 31, 9, xorReply(kSTX, "OK"), 1, "OK"},
        ReplyCase{"type31EmptyBody", ReplyKind::Type31, Transport::Serial, 31, 9, xorReply(kSTX, ""), 2, ""},
        ReplyCase{"type31BadXor", ReplyKind::Type31, Transport::Serial, 31, 9, withBadXor(xorReply(kSTX, "OK")), 4, ""},
        ReplyCase{"rawSerial", ReplyKind::Raw, Transport::Serial, 1, 1, std::string("\nABC\r"), 1, "\nABC\r"},
        ReplyCase{"rawSerialWithoutLf", ReplyKind::Raw, Transport::Serial, 1, 1, std::string("ABC\r"), 2, ""},
        ReplyCase{"rawTcpWithoutLf", ReplyKind::Raw, Transport::TcpClient, 1, 1, std::string("ABC\r"), 1, "ABC\r"},
        ReplyCase{"tooLong", ReplyKind::Raw, Transport::TcpServer, 1, 1, std::string(1025, 'x'), 2, ""}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(DeviceFrameAssembly, NoiseBeforeEtxIsDroppedAndAShortCrWaits)
{
    ReplyAssembler assembler(ReplyKind::Crc, Transport::Serial);
    // An earlier reply's tail and a CR before the minimum length count as data.
    EXPECT_EQ(assembler.add(std::string("\x03" "00\r")), ReplyAssembler::State::Collecting);
    EXPECT_EQ(assembler.add(std::string("garbage")), ReplyAssembler::State::Collecting);
    const std::string reply = crcReply("001AB");
    // The split falls inside the text, after ETX and 001A, so the assembler has to carry its state
    // from one call to the next.
    EXPECT_EQ(assembler.add(reply.substr(0, 5)), ReplyAssembler::State::Collecting);
    EXPECT_EQ(assembler.add(reply.substr(5)), ReplyAssembler::State::Complete);
    // Equality with the second reply alone shows that the first ETX and all that followed it were
    // discarded once a new ETX arrived.
    EXPECT_EQ(assembler.reply(), reply);
    EXPECT_EQ(checkReply(ReplyKind::Crc, Transport::Serial, 1, 1, assembler.reply()).status, kStatusOk);
}

TEST(DeviceFrameAssembly, MinimumLengthsByKindAndTransport)
{
    struct Case {
        ReplyKind kind;
        Transport transport;
        std::string shortReply;
        std::string fullReply;
    };
    // Each pair differs by one byte around the minimum: 10 bytes for Crc, 7 for Module on serial,
    // 6 for Module on UDP and 5 for Type31. Complete means only long enough and ended by CR; the
    // Crc row has no EOT, so checkReply still has to judge the content.
    const std::vector<Case> cases = {
        {ReplyKind::Crc, Transport::Serial, "\x03" "0123456\r", "\x03" "01234567\r"},
        {ReplyKind::Module, Transport::Serial, "\nA012\r", "\nA0123\r"},
        {ReplyKind::Module, Transport::Udp, "\nA01\r", "\nA012\r"},
        {ReplyKind::Type31, Transport::Serial, "\x02" "12\r", "\x02" "123\r"},
    };
    for (const Case& c : cases) {
        ReplyAssembler shortOne(c.kind, c.transport);
        EXPECT_EQ(shortOne.add(c.shortReply), ReplyAssembler::State::Collecting) << c.fullReply;
        // A fresh assembler is needed, since the first one still holds the short reply's bytes.
        ReplyAssembler fullOne(c.kind, c.transport);
        EXPECT_EQ(fullOne.add(c.fullReply), ReplyAssembler::State::Complete) << c.fullReply;
    }
}

TEST(DeviceFrameAssembly, BytesBeforeTheStxOfAType31ReplyAreDropped)
{
    ReplyAssembler assembler(ReplyKind::Type31, Transport::Serial);
    EXPECT_EQ(assembler.add(std::string("xy\r")), ReplyAssembler::State::Collecting);
    // Even the CR leaves nothing behind: until STX arrives, nothing is stored.
    EXPECT_FALSE(assembler.hasBytes());
    const std::string reply = xorReply(kSTX, "OK");
    EXPECT_EQ(assembler.add(reply), ReplyAssembler::State::Complete);
    EXPECT_EQ(assembler.reply(), reply);
}

TEST(DeviceFrameAssembly, AReplyThatDoesNotFitTheBufferOverflows)
{
    ReplyAssembler assembler(ReplyKind::Crc, Transport::Serial);
    assembler.add(kETX);
    // With the ETX these make exactly kFrameBufferSize bytes and no CR, so a full buffer already
    // counts as overflow.
    EXPECT_EQ(assembler.add(std::string(kFrameBufferSize - 1, 'A')), ReplyAssembler::State::Overflow);
    // Overflow is sticky: a closing CR cannot turn the truncated data into a reply, and only
    // reset() makes the assembler usable again.
    EXPECT_EQ(assembler.add(kCR), ReplyAssembler::State::Overflow);
    assembler.reset();
    EXPECT_EQ(assembler.add(crcReply("001AB")), ReplyAssembler::State::Complete);
}

// The address is compared first, then the echo with the command's first two characters, so
// IN0000012 matches the echo IN. Commands shorter than two characters have no echo to compare. A
// reply with a wrong CRC stays with the request even when it names another address, because its
// address cannot be relied on and the caller should see the checksum error.
TEST(DeviceFrameOwner, AReplyToAnotherControllerOrAnEarlierCommandAnswersAnotherRequest)
{
    const struct {
        const char* name;
        ReplyKind kind;
        int typeNo;
        int deviceId;
        std::string command;
        std::string reply;
        ReplyOwner owner;
    } cases[] = {
        {"its own", ReplyKind::Crc, 3, 7, "IA", crcReply("0007IA1234"), ReplyOwner::Request},
        {"its own, a command with arguments", ReplyKind::Crc, 2, 7, "IN0000012", crcReply("0007IN"), ReplyOwner::Request},
        {"another address", ReplyKind::Crc, 3, 7, "IA", crcReply("0008IA1234"), ReplyOwner::OtherDevice},
        {"an address that is not a number", ReplyKind::Crc, 1, 7, "IA", crcReply("0x7IA"), ReplyOwner::OtherDevice},
        {"an earlier command", ReplyKind::Crc, 2, 7, "DB", crcReply("0007IM1202403050830"), ReplyOwner::EarlierRequest},
        {"an earlier command, three-digit address", ReplyKind::Crc, 1, 7, "IB", crcReply("007IA1234"),
         ReplyOwner::EarlierRequest},
        {"a listen-only request has no echo", ReplyKind::Crc, 3, 7, "", crcReply("0007XY12"), ReplyOwner::Request},
        {"a one-character command has none", ReplyKind::Crc, 3, 7, "C", crcReply("0007XY12"), ReplyOwner::Request},
        {"a wrong CRC is the request's to report", ReplyKind::Crc, 3, 7, "IA", lowByteFirst("0008IA1234"),
         ReplyOwner::Request},
        {"a module reply carries no echo", ReplyKind::Module, 101, 1, "DB", xorReply(kLF, "A02XY"), ReplyOwner::Request},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyOwner(c.kind, c.typeNo, c.deviceId, c.command, c.reply), c.owner) << c.name;
}

TEST(DeviceFrameLink, QueryAndAnswer)
{
    EXPECT_EQ(linkQuery(), std::string("QZC\x0FT015A\r"));
    // The id is read from the digits just before the last three characters, here 0042. The cases
    // below show that the lower-case t, the full length and digits throughout the number are all
    // required.
    EXPECT_EQ(linkIdOfAnswer("Xt010042abc"), 42);
    EXPECT_EQ(linkIdOfAnswer("XT010042abc"), std::nullopt);
    EXPECT_EQ(linkIdOfAnswer("Xt010042ab"), std::nullopt);
    EXPECT_EQ(linkIdOfAnswer("Xt0100x2abc"), std::nullopt);
}
