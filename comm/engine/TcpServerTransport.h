#pragma once
// The TCP server transport: controllers (or their network converters) dial the library on the
// TCP server port. Every accepted link is asked for its link id; a link that announces the
// link id of a TCP server port carries the requests of that port's devices, provided that it
// comes from the port's address when the port names one. One thread accepts, registers and
// serves every link, one request at a time.
#include "Transport.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace qz::com {

inline constexpr int kMaxServerLinks = 1000;

// A server link as the communication monitor shows it.
struct ServerLinkView {
    bool connected = false;
    int linkId = 0;
    std::string peer;
    int lastStatus = 0;     // of the last request served on the link
    std::string lastReply;  // the last reply it gave
};

class TcpServerTransport final : public Transport {
public:
    TcpServerTransport(TransportContext context, RequestRing& ring, int localPort);
    ~TcpServerTransport() override;

    // Whether the port could be opened for listening, and why not.
    bool listening() const { return m_listener >= 0; }
    const std::string& openError() const { return m_openError; }

    // Whether a link from peerAddress that announced a port's link id may serve that port: a
    // port whose host text is a numeric address accepts its links only from that address.
    static bool linkMayServe(const std::string& portHost, const std::string& peerAddress);

    // The link entries used so far, in table order; safe to call while the thread runs.
    std::vector<ServerLinkView> links() const;

protected:
    bool lineUsable() const override { return m_listener >= 0; }
    void keepLineUp() override;
    bool selectDestination(const Request& request) override;
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override;
    int& lineFailures() override { return m_current ? m_current->lineFailures : Transport::lineFailures(); }
    bool eachReadStartsReply() const override { return true; }
    int serveOnLine(const Request& request, DeviceEntry& device, std::string& reply) override;

private:
    struct Link {
        int fd = -1;
        int linkId = 0; // 0 until announced; -1 when a later link announced the same id
        int servedPort = -1;
        std::string peer;
        int lastStatus = 0;
        std::string lastReply;
        int lineFailures = 0; // countLineOutcome
    };

    void acceptLinks();
    void readAnswers();
    void announce(Link& link, int linkId);
    void free(Link& link);
    bool mayServe(const Link& link, int portNo) const;

    std::string m_openError;
    int m_listener = -1;
    // Only the thread changes the link table, always under this lock, so links() reads it whole.
    mutable std::mutex m_linkMutex;
    std::array<Link, kMaxServerLinks> m_links;
    int m_linkCount = 0;
    Link* m_current = nullptr;
};

} // namespace qz::com
