#pragma once
// The bytes between the library and a controller: request frames for every device type, the
// CRC-16/ARC and XOR checksums, the assembly of a reply from received bytes, and the checks a
// reply must pass before its body is handed to the caller. Pure code without any I/O, shared by
// the transports and their tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::device {

// Communication status codes of a request.
inline constexpr int kStatusNotDone = 0;
inline constexpr int kStatusOk = 1;
inline constexpr int kStatusFraming = 2;
inline constexpr int kStatusCrc = 3;
inline constexpr int kStatusXor = 4;
inline constexpr int kStatusTimeout = 5;
inline constexpr int kStatusSend = 6;

// Size of the buffer a reply is collected in, and of the buffer a request frame is built in.
inline constexpr std::size_t kFrameBufferSize = 1024;

inline constexpr char kSOH = 0x01;
inline constexpr char kSTX = 0x02;
inline constexpr char kETX = 0x03;
inline constexpr char kEOT = 0x04;
inline constexpr char kTAB = 0x09;
inline constexpr char kLF = 0x0A;
inline constexpr char kSI = 0x0F;
inline constexpr char kCR = 0x0D;

enum class ReplyKind { Crc, Module, Type31, Raw };
enum class Transport { Serial, TcpClient, TcpServer, Udp };

// CRC-16/ARC over bytes (reflected 0x8005, initial 0, no final XOR).
std::uint16_t crc16Arc(std::string_view bytes);
// XOR of seed and every byte.
std::uint8_t xorChecksum(std::uint8_t seed, std::string_view bytes);
// Upper-case hexadecimal digits, high nibble first: two for a byte, four for a word.
std::string hexByte(std::uint8_t value);
std::string hexWord(std::uint16_t value);

// The address text a device's requests start with ("%03d", "%04d", "A%02d", ...; empty for
// type 31), or nothing when the type has no frame kind or the address is out of its range.
std::optional<std::string> addressText(int deviceTypeNo, int deviceId);
// The reply kind of a device type; nothing for a type without a frame kind.
std::optional<ReplyKind> replyKindOf(int deviceTypeNo);

// A command of only blanks (or none) is not sent: the request only listens for a reply.
bool isListenOnly(std::string_view command);
// Whether a text may go into a request frame: no byte below 0x20, so that no control byte of
// the frame (SOH, STX, TAB, CR) can end the frame early or start a frame of its own inside it.
bool isFrameText(std::string_view text);

// The request frame for a command to a device, or nothing (status 6) when the type has no
// frame kind on this transport, the address is out of range or the frame would not fit the
// frame buffer. With raw set the command goes out unchanged followed by CR.
std::optional<std::string> buildRequestFrame(int deviceTypeNo, int deviceId, std::string_view command,
                                             bool raw, Transport transport);

// Collects received bytes into a reply of one kind: the kind's start byte restarts the buffer,
// the reply is complete at a CR once it holds the kind's minimum length, and a buffer that
// fills before that overflows (status 2).
class ReplyAssembler {
public:
    enum class State { Collecting, Complete, Overflow };

    ReplyAssembler(ReplyKind kind, Transport transport);

    // Adds one byte; once complete or overflowed further bytes are ignored.
    State add(char byte);
    State add(std::string_view bytes);
    State state() const { return m_state; }
    bool hasBytes() const { return !m_buffer.empty(); }
    const std::string& reply() const { return m_buffer; }
    void reset();

private:
    std::size_t minimumLength() const;

    ReplyKind m_kind;
    Transport m_transport;
    std::string m_buffer;
    State m_state = State::Collecting;
};

struct ReplyCheck {
    int status = kStatusFraming;
    std::string body; // the reply body, only with status 1
};

// Checks a complete reply (CR included) for a device and extracts its body.
ReplyCheck checkReply(ReplyKind kind, Transport transport, int deviceTypeNo, int deviceId,
                      std::string_view reply);

// Whose answer a complete reply is. A CRC reply names its controller's address and echoes the
// first two characters of the command it answers, so a sound one (frame and CRC right) that
// names another address, or echoes another command, answers another request: one of another
// controller, or an earlier one of this controller whose answer comes late. Any other reply is
// the request's own, to be checked with checkReply. An empty, one-character or listen-only
// command has no echo to compare.
enum class ReplyOwner { Request, OtherDevice, EarlierRequest };
ReplyOwner replyOwner(ReplyKind kind, int deviceTypeNo, int deviceId, std::string_view command,
                      std::string_view reply);

// The two characters a reply of the kind to the command echoes, as one number (first * 256 +
// second); 0 when there is no echo to compare: replies of the kind echo nothing (module, type 31,
// raw), or the command is listen-only or shorter than two characters. Replies to two commands of
// different echoes are never taken for each other (replyOwner).
int replyEcho(ReplyKind kind, std::string_view command);

// What a sound CRC reply (frame and CRC right) echoes of the command it answers, as replyEcho
// gives it for that command; 0 for any other reply.
int replyEchoOf(ReplyKind kind, int deviceTypeNo, std::string_view reply);

// The controller a sound reply names: the address of a CRC reply whose frame and CRC are right,
// or of a module reply whose checksum is right; nothing for other replies and kinds without an
// address.
std::optional<int> replyAddress(ReplyKind kind, int deviceTypeNo, std::string_view reply);

// The link query a TCP server sends a newly accepted link, and the link id of its answer
// (nothing when the answer is not one).
std::string linkQuery();
std::optional<int> linkIdOfAnswer(std::string_view answer);

} // namespace qz::device
