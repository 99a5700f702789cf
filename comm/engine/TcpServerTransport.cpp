/*
 * Takes in the links that controllers dial, asks each for its link id and sends a port's requests
 * over the link that announced that port's id. keepLineUp accepts links and reads announcements;
 * for a request, selectDestination sets m_current, on which sendFrame, readSome and
 * lineFailureLimit then work. Entries in m_links are reused rather than removed: an fd of -1 marks
 * a free one, and m_linkCount never shrinks. m_linkMutex guards changes to the table against
 * links(), which other threads may call.
 */
#include "TcpServerTransport.h"

#include "PortValue.h"
#include "SocketUtil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::com {

namespace {

constexpr int kSendWaitMs = 1000;

} // namespace

// openLocalPort writes its reason into m_openError, so that member must stay declared before
// m_listener; otherwise the string would be constructed after it was written.
TcpServerTransport::TcpServerTransport(TransportContext context, RequestRing& ring, int localPort)
    : Transport(context, ring, device::Transport::TcpServer)
    , m_listener(openLocalPort(SOCK_STREAM, localPort, m_openError))
{
}

TcpServerTransport::~TcpServerTransport()
{
    stop();
    for (Link& link : m_links)
        free(link);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool TcpServerTransport::linkMayServe(const std::string& portHost, const std::string& peerAddress)
{
    in_addr address{};
    // Only a numeric host restricts the peer; a host name lets any peer pass. The comparison is by
    // text, not by the parsed address.
    return inet_pton(AF_INET, portHost.c_str(), &address) != 1 || portHost == peerAddress;
}

bool TcpServerTransport::mayServe(const Link& link, int portNo) const
{
    // The range is checked before the number is used to look up the port table.
    if (portNo < 1 || portNo > kMaxPorts)
        return false;
    const PortEntry& port = m_context.tables.port(portNo);
    // Requiring an id of at least 1 keeps a port whose linkId is 0 from matching links that have
    // not announced themselves, which also hold 0.
    return link.fd >= 0 && link.linkId >= 1 && port.type == kPortTcpServer && port.linkId == link.linkId
        && linkMayServe(port.host, link.peer);
}

void TcpServerTransport::free(Link& link)
{
    // The mutex is not recursive, so callers must not hold it.
    std::lock_guard lock(m_linkMutex);
    if (link.fd >= 0)
        ::close(link.fd);
    // Resets the id, the results and the failure count for the next user of the entry. An
    // m_current that points here stays a valid pointer; its users test fd.
    link = Link{};
}

std::vector<ServerLinkView> TcpServerTransport::links() const
{
    std::lock_guard lock(m_linkMutex);
    std::vector<ServerLinkView> views;
    views.reserve(std::size_t(m_linkCount));
    for (int i = 0; i < m_linkCount; ++i) {
        const Link& link = m_links[i];
        // Freed entries are listed too, as not connected, so a view's position matches its place
        // in the table.
        views.push_back({link.fd >= 0, link.linkId, link.peer, link.lastStatus, link.lastReply});
    }
    return views;
}

void TcpServerTransport::keepLineUp()
{
    acceptLinks();
    readAnswers();
}

void TcpServerTransport::acceptLinks()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // The listener is non-blocking, so this ends the loop once no more links are waiting.
        if (fd < 0)
            return;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        Link* entry = nullptr;
        {
            std::lock_guard lock(m_linkMutex);
            for (int i = 0; i < m_linkCount && !entry; ++i) {
                // A freed entry is taken before the table grows, so the limit applies to links
                // held at once, not to all ever accepted.
                if (m_links[i].fd < 0)
                    entry = &m_links[i];
            }
            if (!entry && m_linkCount < kMaxServerLinks)
                entry = &m_links[m_linkCount++];
            if (entry)
                *entry = Link{fd, 0, -1, text, 0, {}};
        }
        if (!entry) {
            ::close(fd); // the table is full: the link stays unregistered
            continue;
        }
        const std::string query = device::linkQuery();
        // Sent outside the lock, as the send may wait up to kSendWaitMs for a full socket and
        // would hold up links(), and as free() takes the lock itself.
        if (!sendAll(fd, query.data(), query.size(), kSendWaitMs))
            free(*entry);
    }
}

void TcpServerTransport::readAnswers()
{
    for (int i = 0; i < m_linkCount; ++i) {
        Link& link = m_links[i];
        if (link.fd < 0)
            continue;
        if (link.linkId >= 1) {
            // Replies on announced links belong to the request being served; a link the
            // controller closed is freed.
            if (!peerStillThere(link.fd))
                free(link);
            continue;
        }
        char buffer[1024];
        // A wait of 0 keeps a silent link from delaying the others.
        const int count = readStream(m_context.clock, link.fd, buffer, int(sizeof buffer), 0);
        if (count < 0) {
            free(link);
            continue;
        }
        if (count == 0)
            continue;
        // A text without an id leaves linkId at 0, so the link is read again on the next pass.
        if (const std::optional<int> id = device::linkIdOfAnswer(std::string_view(buffer, std::size_t(count))))
            announce(link, *id);
    }
}

void TcpServerTransport::announce(Link& link, int linkId)
{
    {
        std::lock_guard lock(m_linkMutex);
        // Stored before any port is found: a link whose id matches no port stays open, and
        // mayServe tests it anew for each request.
        link.linkId = linkId;
    }
    EngineTables& tables = m_context.tables;
    for (int p = 1; p <= tables.portCount; ++p) {
        const PortEntry& port = tables.port(p);
        if (port.type != kPortTcpServer || port.linkId != linkId)
            continue;
        if (!linkMayServe(port.host, link.peer))
            return; // announced from an address the port does not name: it serves nothing
        {
            std::lock_guard lock(m_linkMutex);
            link.servedPort = p;
        }
        // A later announcement of the same id replaces the earlier link.
        for (int i = 0; i < m_linkCount; ++i) {
            // The address test spares the new link itself. The older one has to go because
            // selectDestination takes the first match in table order and could keep choosing it.
            if (&m_links[i] != &link && m_links[i].linkId == linkId)
                free(m_links[i]);
        }
        if (m_context.portUsable)
            m_context.portUsable(p);
        return;
    }
}

bool TcpServerTransport::selectDestination(const Request& request)
{
    // Cleared first, so that a request without a link cannot go out on the one used before.
    m_current = nullptr;
    for (int i = 0; i < m_linkCount && !m_current; ++i) {
        if (mayServe(m_links[i], request.portNo))
            m_current = &m_links[i];
    }
    return m_current != nullptr;
}

int TcpServerTransport::serveOnLine(const Request& request, DeviceEntry& device, std::string& reply)
{
    // Runs without the lock, because free() needs it when the link fails during the exchange.
    const int status = Transport::serveOnLine(request, device, reply);
    std::lock_guard lock(m_linkMutex);
    // A link freed during the request has fd -1; writing its result would put old data into an
    // entry that is already blank.
    if (status >= 0 && m_current && m_current->fd >= 0) {
        m_current->lastStatus = status;
        m_current->lastReply = reply;
    }
    return status;
}

int TcpServerTransport::sendFrame(const std::string& frame)
{
    if (!m_current || m_current->fd < 0)
        return 6;
    // Late bytes of an earlier reply are thrown away first, so they are not taken for the answer
    // to this frame; the same call notices a peer that has closed.
    if (!discardWaiting(m_current->fd) || !sendAll(m_current->fd, frame.data(), frame.size(), kSendWaitMs)) {
        free(*m_current);
        return 6;
    }
    return 1;
}

int TcpServerTransport::readSome(char* buffer, int size, int waitMs)
{
    if (!m_current || m_current->fd < 0)
        return -1;
    const int count = readStream(m_context.clock, m_current->fd, buffer, size, waitMs);
    // The entry is freed at once, so later calls for this request see fd below 0 and fail without
    // touching a closed descriptor.
    if (count < 0)
        free(*m_current);
    return count;
}

void TcpServerTransport::lineFailureLimit()
{
    // The controller has to dial in and announce itself again.
    if (m_current)
        free(*m_current);
}

} // namespace qz::com
