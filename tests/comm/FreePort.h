#pragma once
// A port number nobody uses at the moment, for the tests that start the library's TCP server and
// UDP transports (they bind the same number for both, on every address) or dial a port where
// nothing listens.
//
// The number lies below the kernel's ephemeral range: a number in that range may be handed, after
// the pick and before the library binds it, to any socket bound to port 0 (the simulated
// controllers' own ports, in this test or in another run on the machine) or to any outgoing
// connection; then the library's UDP transport cannot open and its controllers never answer.
// Below the range only an explicit bind takes a number, and the pick is free for TCP and UDP alike.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace qztest {

namespace detail {

// Whether the port binds for the socket type on every address (where the library binds it) now.
// A bind of its own: the drain benchmark includes this too, and it loads the library without
// linking its engine (whose openLocalPort the tests could call).
inline bool bindable(int type, int port)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(std::uint16_t(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

inline int ephemeralLow()
{
    int low = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    if (!(range >> low) || low < 2048)
        low = 32768;
    return low;
}

} // namespace detail

inline int freePort()
{
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> pick(1024, detail::ephemeralLow() - 1);
    for (;;) {
        const int port = pick(random);
        if (detail::bindable(SOCK_STREAM, port) && detail::bindable(SOCK_DGRAM, port))
            return port;
    }
}

} // namespace qztest
