#include "TcpClientTransport.h"

#include "SocketUtil.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::com {

namespace {

constexpr int kSendWaitMs = 1000;

} // namespace

TcpClientTransport::TcpClientTransport(TransportContext context, RequestRing& ring, int portNo, std::string host,
                                       int remotePort)
    : Transport(context, ring, device::Transport::TcpClient)
    , m_portNo(portNo)
    , m_host(std::move(host))
    , m_remotePort(remotePort)
    , m_random(std::random_device{}())
{
}

TcpClientTransport::~TcpClientTransport()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TcpClientTransport::prepareLine()
{
    m_schedule = DialSchedule(m_context.clock.nowMs());
    dial();
}

void TcpClientTransport::dial()
{
    Clock& clock = m_context.clock;
    m_schedule.attemptStarted(clock.nowMs(), int(m_random() % 30));
    dropLink();
    sockaddr_in address{};
    if (!resolveIPv4(m_host, m_remotePort, address)) {
        dialFailed();
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        dialFailed();
        return;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        dialFailed();
        return;
    }
    // Wait for the connection, for its failure or for the attempt's time limit; a stop ends it.
    while (!stopRequested() && !m_schedule.attemptExpired(clock.nowMs())) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            break;
        m_fd = fd;
        m_connected = true;
        m_failedDials = 0;
        m_schedule.connected(clock.nowMs());
        ring().clear();
        if (m_context.portUsable)
            m_context.portUsable(m_portNo);
        return;
    }
    ::close(fd);
    if (!stopRequested())
        dialFailed();
}

void TcpClientTransport::dialFailed()
{
    ++m_failedDials;
    m_schedule.lost(m_context.clock.nowMs());
}

void TcpClientTransport::dropLink()
{
    m_connected = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        m_schedule.lost(m_context.clock.nowMs());
    }
}

void TcpClientTransport::keepLineUp()
{
    const std::int64_t now = m_context.clock.nowMs();
    if (m_connected) {
        // A peer that closed the link shows as readable with nothing to read. Bytes that come
        // between requests (a reply given up on, noise) are thrown away here, as before every
        // send, so that they do not end every idle wait at once; while a controller may still
        // send an answer it owes, they are kept for the next request to take in.
        if (lateRepliesAwaited() ? peerStillThere(m_fd) : discardWaiting(m_fd))
            m_schedule.connected(now);
        else
            dropLink();
        return;
    }
    if (m_schedule.attemptDue(now, int(m_random())))
        dial();
}

int TcpClientTransport::sendFrame(const std::string& frame)
{
    if (!m_connected)
        return 6;
    if (!discardWaiting(m_fd) || !sendAll(m_fd, frame.data(), frame.size(), kSendWaitMs)) {
        dropLink();
        return 6;
    }
    return 1;
}

int TcpClientTransport::readSome(char* buffer, int size, int waitMs)
{
    if (!m_connected)
        return -1;
    const int count = readStream(m_context.clock, m_fd, buffer, size, waitMs);
    if (count < 0)
        dropLink();
    return count;
}

} // namespace qz::com
