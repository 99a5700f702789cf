#pragma once
// The UDP transport: one socket bound to the local port (the TCP server port) serves every UDP
// port. Each request goes out as one datagram to its port's peer; only datagrams from that
// peer's address and port are taken as its reply, each one scanned as a whole reply. A datagram
// from the peer of another port asked before is that port's controller's answer, late: it
// settles the answer that controller owes (Transport), whichever request is being served.
// Datagrams from anybody else are dropped.
#include "Transport.h"

#include <utility>
#include <vector>

#include <netinet/in.h>

namespace qz::com {

class UdpTransport final : public Transport {
public:
    UdpTransport(TransportContext context, RequestRing& ring, int localPort);
    ~UdpTransport() override;

    // Whether the socket could be bound to the local port, and why not.
    bool bound() const { return m_fd >= 0; }
    const std::string& openError() const { return m_openError; }

protected:
    bool lineUsable() const override { return m_fd >= 0; }
    void keepLineUp() override {}
    bool selectDestination(const Request& request) override;
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override {}
    bool eachReadStartsReply() const override { return true; }

private:
    // Reads one waiting datagram into buffer, without waiting: its size, 0 when none waits or it
    // came from anybody but the current peer (another port's peer's datagram is taken in as that
    // port's answer).
    int takeDatagram(char* buffer, int size);
    // Takes in what waits: the answers of other ports' peers; the rest is dropped.
    void takeWaiting();

    std::string m_openError;
    int m_fd = -1;
    sockaddr_in m_peer{};
    // The peers asked so far, each with the ports it serves (two ports may name one peer).
    std::vector<std::pair<sockaddr_in, std::vector<int>>> m_askedPeers;
};

} // namespace qz::com
