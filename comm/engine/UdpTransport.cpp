/*
 * Carries requests over one datagram socket shared by many ports. For each request the base
 * class's thread first calls selectDestination(), which sets m_peer; sendFrame() then sends there,
 * and readSome() accepts only what comes from there. Addresses asked earlier stay in m_askedPeers,
 * so a late answer from one of them can still be credited to its ports.
 */
#include "UdpTransport.h"

#include "SocketUtil.h"

#include <algorithm>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::com {

// m_openError is passed to openLocalPort() while m_fd is initialised, so it must stay declared
// before m_fd.
UdpTransport::UdpTransport(TransportContext context, RequestRing& ring, int localPort)
    : Transport(context, ring, device::Transport::Udp)
    , m_fd(openLocalPort(SOCK_DGRAM, localPort, m_openError))
{
}

UdpTransport::~UdpTransport()
{
    // The thread calls this class's overrides and uses m_fd, so it must end before either goes;
    // the base destructor's stop() would come too late.
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

} // namespace

bool UdpTransport::selectDestination(const Request& request)
{
    EngineTables& tables = m_context.tables;
    if (request.portNo < 1 || request.portNo > kMaxPorts)
        return false;
    const PortEntry& port = tables.port(request.portNo);
    for (int i = 0; i < tables.peerCount; ++i) {
        const UdpPeer& peer = (*tables.peers)[i];
        if (peer.host != port.host || peer.remotePort != port.remotePort)
            continue;
        // Resolved anew for each request: if the host's address changes, a second entry is added
        // below and the old one still matches late answers.
        if (!resolveIPv4(peer.host, peer.remotePort, m_peer))
            return false;
        const auto asked = std::find_if(m_askedPeers.begin(), m_askedPeers.end(),
                                        [&](const auto& known) { return sameAddress(known.first, m_peer); });
        if (asked == m_askedPeers.end())
            m_askedPeers.push_back({m_peer, {request.portNo}});
        else if (std::find(asked->second.begin(), asked->second.end(), request.portNo) == asked->second.end())
            asked->second.push_back(request.portNo);
        return true;
    }
    return false;
}

int UdpTransport::takeDatagram(char* buffer, int size)
{
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(m_fd, buffer, std::size_t(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                                 &length);
    // An empty datagram, an empty queue and a socket error all count as nothing read, so
    // readSome() never reports -1.
    if (n <= 0)
        return 0;
    if (sameAddress(sender, m_peer))
        return int(n);
    for (const auto& [address, ports] : m_askedPeers) {
        if (sameAddress(sender, address)) {
            takeAnswerOfPorts(ports, std::string_view(buffer, std::size_t(n)));
            break;
        }
    }
    return 0;
}

void UdpTransport::takeWaiting()
{
    char buffer[device::kFrameBufferSize];
    pollfd p{m_fd, POLLIN, 0};
    // The result is ignored: a datagram from m_peer that came before the send is discarded here
    // and cannot pass for the new frame's reply.
    while (::poll(&p, 1, 0) > 0)
        takeDatagram(buffer, int(sizeof buffer));
}

int UdpTransport::sendFrame(const std::string& frame)
{
    takeWaiting();
    const ssize_t n = ::sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&m_peer),
                               sizeof m_peer);
    return n == ssize_t(frame.size()) ? 1 : 6;
}

int UdpTransport::readSome(char* buffer, int size, int waitMs)
{
    // Another port's answer that comes meanwhile is taken in, and the wait goes on.
    Clock& clock = m_context.clock;
    // The end is fixed once: with waitMs 5 and another port's answer after 2 ms, 3 ms remain.
    // Later waits are clamped at 0, as poll() takes a negative time-out as endless.
    const std::int64_t until = clock.nowMs() + waitMs;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (clock.waitForInput(&p, 1, int(std::max<std::int64_t>(0, until - clock.nowMs()))) <= 0)
            return 0;
        const int count = takeDatagram(buffer, size);
        if (count > 0)
            return count;
    }
}

} // namespace qz::com
