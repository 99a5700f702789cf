#pragma once
// Request dispatch: a command for a device goes into the ring of the transport that serves the
// device's port; the caller polls its slot until the transport completes it, retrying when
// the request is refused or not completed within four times its time-out. A request still
// waiting in the ring then is taken back, so that the line spends no time on it; one the line
// has sent already is waited for until its answer or its own time-out. The time-out is a
// property of each request, never a value shared between callers.
#include "Clock.h"
#include "DeviceTables.h"
#include "RequestRing.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace qz::com {

// Whether a request that ended without a reply was the device's own failure or the port's.
enum class Delivery {
    Served,   // the transport served the request: its status is the device's answer
    LineDown, // no ring took it: the line or link is down, or the port has no transport
    PortBusy, // it never went out because the port was busy: its ring was full, dropped it, still
              // held it when the caller gave up (and took it back), or passed it over because its
              // controller still owed the answer to an earlier request while others waited
};

// How often a request may go out.
enum class SendMode {
    Retry,     // attempts up to the retry count while no status comes back
    // An acknowledgement: a request that may have reached the device is not sent again, and one
    // goes out even while its controller owes an answer its reply could be taken for (Request)
    AtMostOnce
};

class Dispatcher {
public:
    // The ring serving a device in the engine's current configuration, or none.
    using RingLookup = std::function<RequestRing*(int deviceNo)>;

    Dispatcher(EngineTables& tables, Clock& clock, RingLookup rings);

    // While the ports are closed every request is "not done" (0).
    void setPortsOpen(bool open) { m_portsOpen = open; }
    bool portsOpen() const { return m_portsOpen; }
    void setRetryCount(int count) { m_retryCount = count; }
    int retryCount() const { return m_retryCount; }
    // Run while a caller waits, so that the host's thread keeps handling its messages.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Places a request: the slot index 0..999, or -1 when it cannot be placed.
    int post(int deviceNo, std::string_view command, bool raw, int timeoutMs);
    // The status of a posted request (0 while not completed); on 1 the reply.
    int read(int deviceNo, int slot, std::string& reply);
    // Sends a request and waits for its outcome: the communication status code, the reply on 1.
    // A request whose slot the transport cleared, or that is taken back after four times its
    // time-out, ends the attempt with a time-out (5); with AtMostOnce no further attempt follows
    // a request that was placed. delivery, when given, tells whether a failure was the device's
    // or the port's.
    int sendAndWait(int deviceNo, std::string_view command, bool raw, int timeoutMs, std::string& reply,
                    SendMode mode = SendMode::Retry, Delivery* delivery = nullptr);

    // Requests that ended with a status above 1.
    double failedRequests() const { return m_failed; }
    void resetFailedRequests() { m_failed = 0; }

private:
    // A placed request: its ring, slot and generation; slot -1 when it was not placed.
    struct Placed {
        RequestRing* ring = nullptr;
        Reservation reservation;
    };
    Placed place(int deviceNo, std::string_view command, bool raw, int timeoutMs, SendMode mode);
    bool deviceLoaded(int deviceNo) const;
    void countFailed();
    void pump();

    EngineTables& m_tables;
    Clock& m_clock;
    RingLookup m_rings;
    std::function<void()> m_pump;
    std::atomic<bool> m_portsOpen{false};
    std::atomic<int> m_retryCount{0};
    std::atomic<double> m_failed{0};
};

} // namespace qz::com
