#pragma once
// The TCP client transport: the controllers behind one network address that the library dials
// (a serial-to-network converter). A lost link, and an attempt that did not connect (refused,
// failed, or a host without an address), is redialled on the schedule of DialSchedule: about
// 150 to 180 seconds after the loss, later the longer it has been down (never more than
// about 23 minutes between attempts); an attempt that does not connect in 600 seconds is
// given up.
#include "LinkHealth.h"
#include "Transport.h"

#include <random>
#include <string>

namespace qz::com {

class TcpClientTransport final : public Transport {
public:
    TcpClientTransport(TransportContext context, RequestRing& ring, int portNo, std::string host, int remotePort);
    ~TcpClientTransport() override;

    // Attempts that did not connect since the link was last connected.
    int failedDials() const { return m_failedDials; }

protected:
    std::int64_t startDelayMs() const override { return 30'000; }
    void prepareLine() override;
    bool lineUsable() const override { return m_connected; }
    void keepLineUp() override;
    int servedPort() const override { return m_portNo; }
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override { dropLink(); }
    bool waitsWhenIdle() const override { return true; }
    int idleHandle() const override { return m_connected ? m_fd : -1; }

private:
    void dial();
    void dropLink();
    // An attempt that did not connect (refused, failed, timed out, or a host without an
    // address): the next one follows the shorter way, as after a lost link.
    void dialFailed();

    int m_portNo;
    std::string m_host;
    int m_remotePort;
    int m_fd = -1;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_failedDials{0};
    DialSchedule m_schedule{0};
    std::minstd_rand m_random;
};

} // namespace qz::com
