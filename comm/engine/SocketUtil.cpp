/*
 * Wraps the socket calls so that no send or receive blocks by itself: each passes MSG_DONTWAIT,
 * and waiting is done by polling with a time limit. The receiving helpers share one reading of the
 * result: 0 bytes means the peer closed, while EAGAIN means an intact link with nothing waiting.
 * The other two prepare a listening or datagram socket and a remote address.
 */
#include "SocketUtil.h"

#include "Clock.h"
#include "PortValue.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace qz::com {

bool sendAll(int fd, const char* data, std::size_t size, int timeoutMs)
{
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // The limit applies to each wait, not to the whole transfer, and starts afresh after
            // any progress. On false, part of the data may already have gone out.
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool discardWaiting(int fd)
{
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n != 0 && (n > 0 || errno == EAGAIN || errno == EWOULDBLOCK);
}

bool peerStillThere(int fd)
{
    char probe;
    // The peeked byte stays queued for the next reader. While unread bytes wait, a close behind
    // them is not seen yet.
    const ssize_t n = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

int readStream(Clock& clock, int fd, char* buffer, int size, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (clock.waitForInput(&p, 1, waitMs) <= 0)
        return 0;
    const ssize_t n = ::recv(fd, buffer, std::size_t(size), MSG_DONTWAIT);
    if (n > 0)
        return int(n);
    // The poll can report a socket on which nothing is left to read; that is no loss.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    // Reached on an orderly close (0 bytes) as well as on errors. The size must be above 0, since
    // an empty receive would look like a close.
    return -1;
}

int openLocalPort(int type, int localPort, std::string& why)
{
    // Checked before the cast to 16 bits below: 65536 would wrap to 0, which asks the system for
    // any free port.
    if (!isPortNumber(localPort)) {
        why = "no port number of 1 to 65535";
        return -1;
    }
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::system_category().message(errno);
        return -1;
    }
    if (type == SOCK_STREAM) {
        // Lets a restarted listener bind while old connections on the port are still in TIME_WAIT.
        const int reuse = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(std::uint16_t(localPort));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || (type == SOCK_STREAM && ::listen(fd, 64) != 0)) {
        // The reason is taken before the close, which may change errno.
        why = std::system_category().message(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool resolveIPv4(const std::string& host, int port, sockaddr_in& address)
{
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    // A dotted address is done here, without a name lookup that could block.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Only the first address found is used; the port set above stays.
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace qz::com
