#pragma once
// The client-mode link: instead of driving lines itself the library sends every request over
// one TCP connection to a communication server, wrapped in a request envelope ("PC-" framed,
// "PD-" raw, then sequence, DeviceNo and time-out as four digits each, then the command), and
// reads the reply envelope back. Event records that the server pushes unasked ("IA-" and 36
// digits) go into every open ring of the fan-out buffer. While the server cannot be reached a
// new connection is tried every 90 seconds and an attempt is given up after 60 seconds;
// requests wait in the ring meanwhile.
#include "InoutBuffer.h"
#include "Transport.h"

#include <optional>
#include <string>
#include <string_view>

namespace qz::com {

// The envelope of a request.
std::string requestEnvelope(bool raw, int sequence, int deviceNo, int timeoutMs, std::string_view command);
// A pushed event record of 39 characters (or more, of which the first 39 count), as the eleven
// values of a fan-out entry; nothing when a field is not a number.
std::optional<InoutEvent> pushedEvent(std::string_view record);

class ClientModeLink final : public Transport {
public:
    ClientModeLink(TransportContext context, RequestRing& ring, InoutBuffer& inout, std::string host, int port);
    ~ClientModeLink() override;

protected:
    bool lineUsable() const override { return true; }
    void keepLineUp() override;
    bool readyToServe() const override { return m_connected; }
    int serveOnLine(const Request& request, DeviceEntry& device, std::string& reply) override;
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override {}

private:
    // Takes the pushed event records of a read into the fan-out buffer.
    void takeRecords(std::string_view bytes);
    int receiveEnvelope(const char* prefix, bool framed, int timeoutMs, std::string& body);
    void dropConnection();

    InoutBuffer& m_inout;
    std::string m_host;
    int m_port;
    int m_fd = -1;
    bool m_connecting = false;
    std::atomic<bool> m_connected{false};
    std::int64_t m_attemptStart = 0;
    int m_sequence = 0;
};

} // namespace qz::com
