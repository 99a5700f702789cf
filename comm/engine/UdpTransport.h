#pragma once
// The UDP transport: one socket bound to the local port (the TCP server port) serves every UDP
// port. Each request goes out as one datagram to its port's peer; only datagrams from that
// peer's address and port are taken as its reply, each one scanned as a whole reply.
#include "Transport.h"

#include <netinet/in.h>

namespace qz::com {

class UdpTransport final : public Transport {
public:
    UdpTransport(TransportContext context, RequestRing& ring, int localPort);
    ~UdpTransport() override;

    // Whether the socket could be bound to the local port.
    bool bound() const { return m_fd >= 0; }

protected:
    bool lineUsable() const override { return m_fd >= 0; }
    void keepLineUp() override {}
    bool selectDestination(const Request& request) override;
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override {}
    bool eachReadStartsReply() const override { return true; }

private:
    void dropWaiting();

    int m_fd = -1;
    sockaddr_in m_peer{};
};

} // namespace qz::com
