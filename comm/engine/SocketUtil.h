#pragma once
// Small helpers over POSIX sockets shared by the network transports.
#include <string>

#include <netinet/in.h>

namespace qz::com {

class Clock;

// Writes every byte to a socket, waiting while it is full; false when it fails.
bool sendAll(int fd, const char* data, std::size_t size, int timeoutMs);
// Reads and throws away what is waiting (up to 1024 bytes); false when the peer has gone.
bool discardWaiting(int fd);
// Whether the peer of a stream socket still holds the link (nothing is read).
bool peerStillThere(int fd);
// Reads what is waiting, waiting up to waitMs on the clock: the count read, 0 when nothing came,
// -1 when the connection is gone.
int readStream(Clock& clock, int fd, char* buffer, int size, int waitMs);
// The IPv4 address and port of a host name or dotted address; false when the host has none.
bool resolveIPv4(const std::string& host, int port, sockaddr_in& address);
// A non-blocking socket of the type (SOCK_STREAM or SOCK_DGRAM) bound to a local port on every
// address; a stream socket also listens. -1 when it cannot be opened, with why in words (the
// system's reason, or that the number is no port number).
int openLocalPort(int type, int localPort, std::string& why);

} // namespace qz::com
