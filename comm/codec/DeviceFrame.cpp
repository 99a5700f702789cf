/*
 * Builds the request frames of a device type and takes the replies apart. The type number decides
 * the reply kind and the address format, and with them the start byte and the checksum.
 * buildRequestFrame joins address, command, checksum and CR; ReplyAssembler gathers received bytes
 * until a CR ends a long enough reply. replyOwner can then tell whose answer it is, and checkReply
 * verifies it and cuts out the body. The CRC functions share crcFrameStatus, so they agree on what
 * a sound frame is. Only the assembler keeps state, and it needs a reset before its next reply.
 */
#include "DeviceFrame.h"

#include <array>

namespace qz::device {

namespace {

struct CrcTables {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> low{};
};

// The 256-entry table of the reflected polynomial 0xA001, split into high and low bytes.
constexpr CrcTables makeCrcTables()
{
    CrcTables tables;
    for (unsigned index = 0; index < 256; ++index) {
        // Each entry is the CRC of one byte, worked out by eight shifts: index 1 goes through
        // 0xA001, 0xF001 and so on to 0xC0C1, stored as high 0xC0 and low 0xC1.
        unsigned value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
        tables.high[index] = static_cast<std::uint8_t>(value >> 8);
        tables.low[index] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return tables;
}

constexpr CrcTables kCrcTables = makeCrcTables();

// Number of address digits in the frames of a CRC type. The 0 for other types doubles as a test:
// addressText, replyKindOf and crcFrameStatus take it to mean that the type has no CRC frame.
int familyAddressWidth(int deviceTypeNo)
{
    switch (deviceTypeNo) {
    case 1: case 9:
        return 3;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 51: case 81:
        return 4;
    default:
        return 0;
    }
}

// The letter before the two address digits of a module type; 0 means that the type is not a
// module, which addressText and replyKindOf test for.
char moduleLetter(int deviceTypeNo)
{
    switch (deviceTypeNo) {
    case 101: case 102: case 103: case 104:
        return 'A';
    case 105:
        return 'H';
    case 106:
        return 'J';
    case 107:
        return 'I';
    case 201: case 202:
        return 'B';
    case 203:
        return 'E';
    default:
        return 0;
    }
}

// The width is a minimum: 7 at width 3 gives "007", while a longer number keeps all its digits, so
// addressText checks the range first.
std::string zeroPadded(int value, int width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < std::size_t(width))
        digits.insert(0, std::size_t(width) - digits.size(), '0');
    return digits;
}

// Address characters of a reply as a decimal number; anything but digits counts as 0.
int addressNumber(std::string_view characters)
{
    // The callers pass at most four characters, so the value stays within 9999 and cannot
    // overflow.
    int value = 0;
    for (char c : characters) {
        // An unreadable address becomes 0, which no id accepted by addressText equals, since those
        // start at 1.
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

ReplyCheck failed(int status)
{
    return ReplyCheck{status, {}};
}

// The status of a CRC reply's frame, CRC and length (1 when they are right), and its address
// width.
int crcFrameStatus(int deviceTypeNo, std::string_view reply, std::size_t& width)
{
    const std::size_t length = reply.size();
    // The last six characters are EOT, four CRC digits and CR. The length test must come first, or
    // length - 6 would wrap around.
    if (length < 6 || reply.front() != kETX || reply[length - 6] != kEOT)
        return kStatusFraming;
    // The CRC covers everything from ETX up to and including the first EOT. The test above found
    // an EOT, so find cannot fail here.
    const std::size_t eot = reply.find(kEOT);
    const std::string_view covered = reply.substr(0, eot + 1);
    if (reply.substr(eot + 1, 4) != hexWord(crc16Arc(covered)))
        return kStatusCrc;
    // The width is set only after the CRC matched, so callers may use it only when the status is
    // kStatusOk.
    width = std::size_t(familyAddressWidth(deviceTypeNo));
    if (width == 0 || length < width + 9) // ETX, address, echo, EOT, CRC, CR
        return kStatusFraming;
    return kStatusOk;
}

ReplyCheck checkCrcReply(int deviceTypeNo, int deviceId, std::string_view reply)
{
    std::size_t width = 0;
    if (const int status = crcFrameStatus(deviceTypeNo, reply, width); status != kStatusOk)
        return failed(status);
    if (addressNumber(reply.substr(1, width)) != deviceId)
        return failed(kStatusFraming);
    // The body lies between the two echo characters and EOT. With width 3 and a 14-character reply
    // it starts at 6 and is 14 - 3 - 9 = 2 long, ending just before the EOT at 8.
    return ReplyCheck{kStatusOk, std::string(reply.substr(width + 3, reply.size() - width - 9))};
}

// Compares the two digits before the final character with the XOR of all that precedes them, start
// byte included. Seed 0 gives the same result as a request checksum seeded with its start byte.
bool xorDigitsMatch(std::string_view reply)
{
    const std::size_t length = reply.size();
    if (length < 3)
        return false;
    return reply.substr(length - 3, 2) == hexByte(xorChecksum(0, reply.substr(0, length - 3)));
}

ReplyCheck checkModuleReply(Transport transport, int deviceId, std::string_view reply)
{
    const bool serial = transport == Transport::Serial;
    // On the TCP server and UDP transports every failure of a module reply reads as status 2.
    const int xorStatus = serial || transport == Transport::TcpClient ? kStatusXor : kStatusFraming;
    if (reply.empty() || reply.front() != kLF)
        return failed(kStatusFraming);
    if (!xorDigitsMatch(reply))
        return failed(xorStatus);
    // Around a serial body stand LF, letter, two address digits, two XOR digits and CR, seven in
    // all. On the other transports two more characters before the XOR digits are left out of the
    // body.
    const std::size_t overhead = serial ? 7 : 9;
    // The minimum keeps size - overhead from wrapping around. It asks for at least one body
    // character on serial, while a 9-character reply on the other transports gives an empty body.
    if (reply.size() < (serial ? 8u : 9u))
        return failed(kStatusFraming);
    if (addressNumber(reply.substr(2, 2)) != deviceId)
        return failed(kStatusFraming);
    return ReplyCheck{kStatusOk, std::string(reply.substr(4, reply.size() - overhead))};
}

ReplyCheck checkType31Reply(std::string_view reply)
{
    if (reply.empty() || reply.front() != kSTX)
        return failed(kStatusFraming);
    if (!xorDigitsMatch(reply))
        return failed(kStatusXor);
    if (reply.size() < 5)
        return failed(kStatusFraming);
    // The four characters left out are STX, two XOR digits and CR; the size test above ensures a
    // body of at least one. A type 31 reply carries no address to compare.
    return ReplyCheck{kStatusOk, std::string(reply.substr(1, reply.size() - 4))};
}

} // namespace

std::uint16_t crc16Arc(std::string_view bytes)
{
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    for (char c : bytes) {
        // The running CRC is kept as two bytes. The low one selects the table entry and the old
        // high one moves down into the new low one, which is the usual shift by eight. For the
        // single byte 0x01 the result is table entry 1, 0xC0C1.
        const std::uint8_t index = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ low);
        low = static_cast<std::uint8_t>(kCrcTables.low[index] ^ high);
        high = kCrcTables.high[index];
    }
    return static_cast<std::uint16_t>((high << 8) | low);
}

// The seed lets a caller include a start byte that is not part of the text, as buildRequestFrame
// does with TAB and SOH.
std::uint8_t xorChecksum(std::uint8_t seed, std::string_view bytes)
{
    for (char c : bytes)
        seed = static_cast<std::uint8_t>(seed ^ static_cast<std::uint8_t>(c));
    return seed;
}

std::string hexByte(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::string hexWord(std::uint16_t value)
{
    return hexByte(static_cast<std::uint8_t>(value >> 8)) + hexByte(static_cast<std::uint8_t>(value & 0xFF));
}

// Id 7 gives "007" for type 1, "0007" for type 2 and "H07" for type 105. An id outside the range
// is refused, because a longer number would shift the rest of the frame.
std::optional<std::string> addressText(int deviceTypeNo, int deviceId)
{
    if (const int width = familyAddressWidth(deviceTypeNo); width > 0) {
        const int highest = width == 3 ? 999 : 9999;
        if (deviceId < 1 || deviceId > highest)
            return std::nullopt;
        return zeroPadded(deviceId, width);
    }
    if (deviceTypeNo == 31) {
        if (deviceId < 1 || deviceId > 9999)
            return std::nullopt;
        // An empty text still counts as success: the id was in range, but the frame does not carry
        // it.
        return std::string();
    }
    if (const char letter = moduleLetter(deviceTypeNo)) {
        if (deviceId < 1 || deviceId > 99)
            return std::nullopt;
        return letter + zeroPadded(deviceId, 2);
    }
    return std::nullopt;
}

std::optional<ReplyKind> replyKindOf(int deviceTypeNo)
{
    if (familyAddressWidth(deviceTypeNo) > 0)
        return ReplyKind::Crc;
    if (deviceTypeNo == 31)
        return ReplyKind::Type31;
    if (moduleLetter(deviceTypeNo))
        return ReplyKind::Module;
    return std::nullopt;
}

bool isListenOnly(std::string_view command)
{
    return command.find_first_not_of(' ') == std::string_view::npos;
}

bool isFrameText(std::string_view text)
{
    for (char c : text) {
        // The cast matters where char is signed: without it bytes from 0x80 up would be negative
        // and be refused as control bytes.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::optional<std::string> buildRequestFrame(int deviceTypeNo, int deviceId, std::string_view command,
                                             bool raw, Transport transport)
{
    std::string frame;
    // A raw command needs neither a known type nor a valid address; only the size limit below
    // applies to it.
    if (raw) {
        frame.append(command);
        frame += kCR;
    } else {
        const std::optional<std::string> address = addressText(deviceTypeNo, deviceId);
        const std::optional<ReplyKind> kind = replyKindOf(deviceTypeNo);
        if (!address || !kind)
            return std::nullopt;
        const std::string request = *address + std::string(command);
        switch (*kind) {
        case ReplyKind::Crc:
            frame = kSOH + request + kSTX;
            // The CRC is taken while the frame holds SOH, address, command and STX, so it covers
            // both control bytes. Type 1, id 7 and command "RD" give 1 + 5 + 1 + 4 digits, and 12
            // bytes with the CR.
            frame += hexWord(crc16Arc(frame));
            break;
        case ReplyKind::Module:
            // The request text lacks the TAB, so it enters the checksum as the seed.
            frame = kTAB + request + hexByte(xorChecksum(std::uint8_t(kTAB), request));
            break;
        case ReplyKind::Type31:
            if (transport == Transport::TcpServer || transport == Transport::Udp)
                return std::nullopt;
            frame = kSOH + std::string(command) + hexByte(xorChecksum(std::uint8_t(kSOH), command));
            break;
        // replyKindOf does not return Raw; the case completes the switch.
        case ReplyKind::Raw:
            return std::nullopt;
        }
        frame += kCR;
    }
    // A frame longer than the buffer it is built in is refused rather than cut.
    if (frame.size() > kFrameBufferSize)
        return std::nullopt;
    return frame;
}

ReplyAssembler::ReplyAssembler(ReplyKind kind, Transport transport)
    : m_kind(kind)
    , m_transport(transport)
{
}

// Needed before the next reply, since add ignores bytes once the state has left Collecting.
void ReplyAssembler::reset()
{
    m_buffer.clear();
    m_state = State::Collecting;
}

std::size_t ReplyAssembler::minimumLength() const
{
    switch (m_kind) {
    case ReplyKind::Crc:
        return 10;
    case ReplyKind::Module:
        return m_transport == Transport::Serial ? 7 : 6;
    case ReplyKind::Type31:
        return 5;
    case ReplyKind::Raw:
        return 1;
    }
    return 1;
}

ReplyAssembler::State ReplyAssembler::add(char byte)
{
    if (m_state != State::Collecting)
        return m_state;
    // A start byte in the middle of a reply also discards what was collected, so noise or a broken
    // reply before it does not spoil the next one.
    const bool restarts = (m_kind == ReplyKind::Crc && byte == kETX) || (m_kind == ReplyKind::Module && byte == kLF)
        || (m_kind == ReplyKind::Type31 && byte == kSTX);
    if (restarts)
        m_buffer.clear();
    else if (m_kind == ReplyKind::Type31 && m_buffer.empty())
        return m_state; // bytes before the STX of a type-31 reply are dropped
    m_buffer += byte;
    // A CR that comes too early is kept as content. The CR test goes before the size test, so a
    // reply whose CR is byte 1024 is complete and not an overflow.
    if (byte == kCR && m_buffer.size() >= minimumLength())
        m_state = State::Complete;
    else if (m_buffer.size() >= kFrameBufferSize)
        m_state = State::Overflow;
    return m_state;
}

ReplyAssembler::State ReplyAssembler::add(std::string_view bytes)
{
    for (char byte : bytes) {
        // Stops at the byte that ends the reply; whatever follows it in the same chunk is not
        // kept.
        if (add(byte) != State::Collecting)
            break;
    }
    return m_state;
}

ReplyCheck checkReply(ReplyKind kind, Transport transport, int deviceTypeNo, int deviceId, std::string_view reply)
{
    if (reply.size() > kFrameBufferSize)
        return failed(kStatusFraming);
    switch (kind) {
    case ReplyKind::Crc:
        return checkCrcReply(deviceTypeNo, deviceId, reply);
    case ReplyKind::Module:
        return checkModuleReply(transport, deviceId, reply);
    case ReplyKind::Type31:
        return checkType31Reply(reply);
    case ReplyKind::Raw:
        if (reply.empty() || (transport == Transport::Serial && reply.front() != kLF))
            return failed(kStatusFraming);
        return ReplyCheck{kStatusOk, std::string(reply)};
    }
    return failed(kStatusFraming);
}

int replyEcho(ReplyKind kind, std::string_view command)
{
    if (kind != ReplyKind::Crc || command.size() < 2 || isListenOnly(command))
        return 0;
    // "RD" gives 82 * 256 + 68 = 21060. The casts keep characters from 0x80 up from counting as
    // negative.
    return static_cast<unsigned char>(command[0]) * 256 + static_cast<unsigned char>(command[1]);
}

int replyEchoOf(ReplyKind kind, int deviceTypeNo, std::string_view reply)
{
    std::size_t width = 0;
    if (kind != ReplyKind::Crc || crcFrameStatus(deviceTypeNo, reply, width) != kStatusOk)
        return 0;
    return replyEcho(kind, reply.substr(1 + width, 2));
}

ReplyOwner replyOwner(ReplyKind kind, int deviceTypeNo, int deviceId, std::string_view command, std::string_view reply)
{
    std::size_t width = 0;
    // A damaged reply is left to the request, so that checkReply can report its framing or CRC
    // status.
    if (kind != ReplyKind::Crc || crcFrameStatus(deviceTypeNo, reply, width) != kStatusOk)
        return ReplyOwner::Request;
    // The address is compared before the echo, as an echo only says something about this
    // controller's own requests.
    if (addressNumber(reply.substr(1, width)) != deviceId)
        return ReplyOwner::OtherDevice;
    const int echo = replyEcho(kind, command);
    if (echo != 0 && replyEchoOf(kind, deviceTypeNo, reply) != echo)
        return ReplyOwner::EarlierRequest;
    return ReplyOwner::Request;
}

std::optional<int> replyAddress(ReplyKind kind, int deviceTypeNo, std::string_view reply)
{
    std::size_t width = 0;
    if (kind == ReplyKind::Crc && crcFrameStatus(deviceTypeNo, reply, width) == kStatusOk)
        return addressNumber(reply.substr(1, width));
    // Seven characters are LF, letter, two digits, two XOR digits and CR, so the address cannot
    // overlap the checksum.
    if (kind == ReplyKind::Module && reply.size() >= 7 && reply.front() == kLF && xorDigitsMatch(reply))
        return addressNumber(reply.substr(2, 2));
    return std::nullopt;
}

std::string linkQuery()
{
    // The string must be built first: adding a char to a literal would move the pointer instead of
    // joining text. The checksum covers SI and "T01" but not the prefix, and comes to "5A".
    const std::string tagged = std::string(1, kSI) + "T01";
    return "QZC" + tagged + hexByte(xorChecksum(0, tagged)) + kCR;
}

std::optional<int> linkIdOfAnswer(std::string_view answer)
{
    if (answer.size() != 11 || answer.substr(1, 3) != "t01")
        return std::nullopt;
    const std::string_view digits = answer.substr(4, 4);
    // Tested here because addressNumber turns other characters into 0, which could not be told
    // from the id "0000".
    if (digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return addressNumber(digits);
}

} // namespace qz::device
