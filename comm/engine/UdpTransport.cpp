#include "UdpTransport.h"

#include "SocketUtil.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::com {

UdpTransport::UdpTransport(TransportContext context, RequestRing& ring, int localPort)
    : Transport(context, ring, device::Transport::Udp)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(std::uint16_t(localPort));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

UdpTransport::~UdpTransport()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpTransport::selectDestination(const Request& request)
{
    EngineTables& tables = m_context.tables;
    if (request.portNo < 1 || request.portNo > kMaxPorts)
        return false;
    const PortEntry& port = tables.port(request.portNo);
    for (int i = 0; i < tables.peerCount; ++i) {
        const UdpPeer& peer = (*tables.peers)[i];
        if (peer.host == port.host && peer.remotePort == port.remotePort) {
            return resolveIPv4(peer.host, peer.remotePort, m_peer);
        }
    }
    return false;
}

void UdpTransport::dropWaiting()
{
    char buffer[1024];
    while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

int UdpTransport::sendFrame(const std::string& frame)
{
    dropWaiting();
    const ssize_t n = ::sendto(m_fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&m_peer),
                               sizeof m_peer);
    return n == ssize_t(frame.size()) ? 1 : 6;
}

int UdpTransport::readSome(char* buffer, int size, int waitMs)
{
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return 0;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(m_fd, buffer, std::size_t(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                                 &length);
    // Datagrams of anybody but the peer asked are dropped.
    if (n <= 0 || sender.sin_addr.s_addr != m_peer.sin_addr.s_addr || sender.sin_port != m_peer.sin_port)
        return 0;
    return int(n);
}

} // namespace qz::com
