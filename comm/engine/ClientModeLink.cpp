/*
 * Keeps one outgoing TCP connection to a host and serves device requests over it in text
 * envelopes. keepLineUp moves the connection one step per call without waiting, from idle to
 * connecting to connected, and has to be called again and again. serveOnLine sends a request and
 * waits in receiveEnvelope for the answer. Event records starting with "IA-" arrive on the same
 * stream, so both the idle reads and the wait for a framed type's answer pass them to m_inout. A
 * failed read or send ends in dropConnection, and keepLineUp later connects anew.
 */
#include "ClientModeLink.h"

#include "LinkHealth.h"
#include "PortValue.h"
#include "SocketUtil.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::com {

namespace {

constexpr std::int64_t kAttemptEveryMs = 90'000;
constexpr std::int64_t kAbandonAfterMs = 60'000;
constexpr int kSendWaitMs = 1000;
constexpr std::size_t kRecordLength = 39;
// A record is followed by one separator byte.
constexpr std::size_t kRecordStep = 40;

// These are the types with a CRC frame in the codec; isModuleType likewise matches the types that
// have a module letter there.
bool isFramedType(int typeNo)
{
    return (typeNo >= 1 && typeNo <= 9) || typeNo == 51 || typeNo == 81;
}

bool isModuleType(int typeNo)
{
    return (typeNo >= 101 && typeNo <= 107) || (typeNo >= 201 && typeNo <= 203);
}

} // namespace

// Sequence 7, device 12 and timeout 500 give "PC-000700120500" before the command. The remainders
// hold each field to four digits, so the command starts at a fixed place.
std::string requestEnvelope(bool raw, int sequence, int deviceNo, int timeoutMs, std::string_view command)
{
    char head[32];
    std::snprintf(head, sizeof head, "%s%04d%04d%04d", raw ? "PD-" : "PC-", sequence % 10000, deviceNo % 10000,
                  timeoutMs % 10000);
    return head + std::string(command);
}

// Reads a record by fixed columns and gives nothing if a field is not a number. The columns add up
// to 39: three for "IA-", 18 for device and time, four for the door, ten for the card and two each
// for extra and status.
std::optional<InoutEvent> pushedEvent(std::string_view record)
{
    if (record.size() < kRecordLength || record.substr(0, 3) != "IA-")
        return std::nullopt;
    const auto field = [&](std::size_t from, std::size_t length) { return toNumber(record.substr(from - 1, length)); };
    // Positions from 1: DeviceNo, year, month, day, hour, minute, second, door, card, extra, status.
    const std::optional<int> deviceNo = field(4, 4), year = field(8, 4), month = field(12, 2), day = field(14, 2),
                             hour = field(16, 2), minute = field(18, 2), second = field(20, 2), door = field(22, 4),
                             extra = field(36, 2), status = field(38, 2);
    const std::string_view cardDigits = record.substr(25, 10);
    // Ten digits can exceed 32 bits, so the sum needs the wider type. Only the low 32 bits go into
    // the event, and a card above 2147483647 shows as a negative int: 4294967295 becomes -1.
    unsigned long long card = 0;
    for (char c : cardDigits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        card = card * 10 + unsigned(c - '0');
    }
    if (!deviceNo || !year || !month || !day || !hour || !minute || !second || !door || !extra || !status)
        return std::nullopt;
    // The values go in by position, and status stands before extra here, the reverse of their
    // order in the record.
    return InoutEvent{*deviceNo, *door, int(std::uint32_t(card)), *year, *month, *day,
                      *hour,     *minute, *second, *status, *extra};
}

// Sets the last attempt just over 90 seconds back, so that the first keepLineUp connects at once.
ClientModeLink::ClientModeLink(TransportContext context, RequestRing& ring, InoutBuffer& inout, std::string host,
                               int port)
    : Transport(context, ring, device::Transport::TcpClient)
    , m_inout(inout)
    , m_host(std::move(host))
    , m_port(port)
    , m_attemptStart(context.clock.nowMs() - kAttemptEveryMs - 1)
{
}

ClientModeLink::~ClientModeLink()
{
    // Called here because the base class is destroyed only after this class's members are gone.
    stop();
    dropConnection();
}

// May be called in any state, even twice: with m_fd at -1 nothing is closed, so a descriptor
// number reused elsewhere is not hit. It leaves m_attemptStart alone, which still paces the next
// attempt.
void ClientModeLink::dropConnection()
{
    m_connected = false;
    m_connecting = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ClientModeLink::keepLineUp()
{
    const std::int64_t now = m_context.clock.nowMs();
    if (m_connected) {
        char buffer[1024];
        const int count = readStream(m_context.clock, m_fd, buffer, int(sizeof buffer), 0);
        if (count < 0)
            dropConnection();
        else if (count > 0)
            takeRecords(std::string_view(buffer, std::size_t(count)));
        // Renewed while the line is up, so after a loss the 90 seconds count from the last call
        // that saw it connected.
        m_attemptStart = now;
        return;
    }
    if (m_connecting) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            // The socket also becomes ready when connecting failed; only SO_ERROR tells the two
            // apart.
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                m_connecting = false;
                m_connected = true;
                m_attemptStart = now;
                return;
            }
            dropConnection();
        } else if (now - m_attemptStart > kAbandonAfterMs) {
            // The wait counts from the start of the attempt: one given up after 60 seconds is
            // followed by the next about 30 seconds later.
            dropConnection();
        }
        return;
    }
    if (now - m_attemptStart <= kAttemptEveryMs)
        return;
    // Set before the steps that can fail, so that an unresolved host or a refused connect also
    // waits the full interval.
    m_attemptStart = now;
    sockaddr_in address{};
    if (!resolveIPv4(m_host, m_port, address))
        return;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // The socket is non-blocking, so EINPROGRESS is the normal result. An immediate success also
    // goes through m_connecting and is confirmed by the next call.
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        dropConnection();
        return;
    }
    m_connecting = true;
}

void ClientModeLink::takeRecords(std::string_view bytes)
{
    std::size_t at = 0;
    // The last record needs no separator after it: 79 bytes hold two records, at 0 and 40. Where
    // no record starts, the scan moves on by one byte until it finds one.
    while (at + kRecordLength <= bytes.size()) {
        if (bytes.substr(at, 3) != "IA-") {
            ++at;
            continue;
        }
        if (const std::optional<InoutEvent> event = pushedEvent(bytes.substr(at, kRecordLength)))
            m_inout.add(*event, true);
        at += kRecordStep;
    }
}

int ClientModeLink::sendFrame(const std::string& frame)
{
    if (!m_connected || !sendAll(m_fd, frame.data(), frame.size(), kSendWaitMs)) {
        dropConnection();
        return 6;
    }
    return 1;
}

// A negative result means that there is no connection any more; 0 means that nothing came within
// waitMs.
int ClientModeLink::readSome(char* buffer, int size, int waitMs)
{
    if (!m_connected)
        return -1;
    const int count = readStream(m_context.clock, m_fd, buffer, size, waitMs);
    if (count < 0)
        dropConnection();
    return count;
}

int ClientModeLink::serveOnLine(const Request& request, DeviceEntry& device, std::string& reply)
{
    countRequest();
    const int errorCount = m_context.errorCount;
    if (!m_connected) {
        countUnserved(device, errorCount, true);
        countFailure();
        return 6;
    }
    const int typeNo = device.typeNo;
    const bool framed = !request.raw && isFramedType(typeNo);
    // Stays 6 for a type that is neither framed nor a module, unless the request is raw; nothing
    // is then sent or awaited.
    int status = 6;
    if (request.raw || framed || isModuleType(typeNo)) {
        status = 1;
        // A listen-only command keeps status 1 without sending, goes straight to the wait and uses
        // up no sequence number.
        if (!device::isListenOnly(request.command)) {
            status = sendFrame(requestEnvelope(request.raw, m_sequence, request.deviceNo, request.timeoutMs,
                                               request.command));
            m_sequence = (m_sequence + 1) % 10000;
        }
    }
    m_context.clock.sleepMs(10);
    // A request cut off by the stop returns -1 and is not counted as a failure of the device.
    if (stopRequested())
        return -1;
    if (status == 1)
        status = receiveEnvelope(request.raw ? "PD-" : "PC-", framed, request.timeoutMs, reply);
    if (stopRequested())
        return -1;
    if (status > 1)
        countFailure();
    countOutcome(device, status, errorCount); // the link is never closed for a device's failures
    // receiveEnvelope may have filled the reply along with an error status.
    if (status != 1)
        reply.clear();
    return status;
}

// Other than framed types, an answer must start a read, and its body follows the first eight
// bytes. For framed types the whole read is searched, since event records may surround the answer.
int ClientModeLink::receiveEnvelope(const char* prefix, bool framed, int timeoutMs, std::string& body)
{
    Clock& clock = m_context.clock;
    const std::int64_t start = clock.nowMs();
    const std::string_view expected(prefix, 3);
    char buffer[1024];
    while (!stopRequested()) {
        const int count = readSome(buffer, int(sizeof buffer), 1);
        // Must come before the cast below, which would turn a negative count into a huge length.
        if (count < 0)
            return 6;
        const std::string_view read(buffer, std::size_t(count));
        if (!framed && read.size() >= 3 && read.substr(0, 3) == expected) {
            body = read.size() > 8 ? std::string(read.substr(8)) : std::string();
            return 1;
        }
        if (framed) {
            std::size_t at = 0;
            int status = 6;
            while (at < read.size()) {
                const std::string_view rest = read.substr(at);
                if (rest.size() >= kRecordLength && rest.substr(0, 3) == "IA-") {
                    takeRecords(rest.substr(0, kRecordLength));
                    at += kRecordStep;
                } else if (rest.size() >= 8 && rest.substr(0, 3) == "PC-") {
                    // An event record may follow in the same read, so the body ends where the next
                    // "IA-" begins.
                    const std::size_t end = rest.find("IA-", 8);
                    body = std::string(rest.substr(8, end == std::string_view::npos ? rest.npos : end - 8));
                    const char digit = rest[7];
                    // The eighth character carries the status: "PC-00011ABC" gives status 1 and
                    // body "ABC". Anything but a digit counts as 1.
                    status = digit >= '0' && digit <= '9' ? digit - '0' : 1;
                    at += 8 + body.size() + 1;
                } else {
                    ++at;
                }
            }
            if (status != 6)
                return status;
        }
        // Checked after the read, so even a timeout of 0 looks at the stream once.
        if (clock.nowMs() - start >= timeoutMs)
            return 5;
    }
    return 6;
}

} // namespace qz::com
