#pragma once
// A transport: one thread that serves the request ring of a line (a serial port, a TCP link,
// the UDP socket), one request at a time. It frames each command for its device, sends it,
// assembles and checks the reply, completes the slot and counts the outcome for the device.
// A reply that answers another request (another controller's, or an earlier one's that comes
// late) is passed over while the request waits for its own. A request that went out and got no
// sound answer of its own leaves its device owing that answer until it comes or its window closes
// (OwedAnswers). A controller may answer late and out of order, so a debt ends only with a sound
// answer that echoes the owed command: neither the answer to another request nor a reply whose
// frame or checksum is spoilt ends it. A next request whose reply could be taken for an owed
// answer (one that echoes the same command, or whose reply kind echoes none) goes out only after
// that answer has come (and been thrown away) or can no longer come, so that no request is ever
// answered by the reply of another. However many echoes a controller owes, each debt stays apart:
// a request of an echo not owed yet waits while the controller owes as many answers as the table
// keeps (OwedAnswers::kMaxDebts). A request of another echo goes out at once; as a controller
// that answers in order sends its reply after the answers it owes, the request waits for its
// reply as long as those may take (within the time its caller waits for an attempt). While other
// requests wait for the line, a request held so is not sent: it is passed over as a busy port
// passes over a request, and costs its controller nothing. An acknowledgement (a record's
// removal, whose effect the caller sees in its next read) is not held: it goes out, and while an
// answer of its echo is owed, a reply of that echo settles the owed answer and is not taken for
// the acknowledgement's own (it ends with 5).
// The line itself (opening, sending, reading, redialling) is what the subclasses add.
#include "Clock.h"
#include "DeviceFrame.h"
#include "DeviceTables.h"
#include "RequestRing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qz::com {

// What a transport needs of the engine.
struct TransportContext {
    EngineTables& tables;
    const std::atomic<int>& errorCount; // CommunicationErrorCount
    Clock& clock;
    // Told the port's number when a line or link of a port works again (empty: nobody listens).
    std::function<void(int portNo)> portUsable;
};

// Live counters of a transport, for display.
struct TransportStats {
    std::atomic<double> requests{0};
    std::atomic<double> failures{0};
    std::atomic<int> lastStatus{0};
    std::atomic<int> lastLength{0}; // length of the last reply
};

class Transport {
public:
    Transport(TransportContext context, RequestRing& ring, device::Transport kind);
    virtual ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Starts the thread; stop() asks it to end and waits for it. A subclass stops the thread in
    // its own destructor, before its line goes.
    void start();
    void stop();
    // Asks the thread to end without waiting, so that several transports stop side by side.
    void requestStop();

    RequestRing& ring() { return m_ring; }
    const TransportStats& stats() const { return m_stats; }
    // Requests waiting in the ring.
    int waiting() const { return m_ring.backlog(); }
    // When the thread started serving, or last reset its counters (every hour).
    std::int64_t serviceStart() const { return m_serviceStart; }

protected:
    // Milliseconds after the thread's start (or its hourly reset) before it serves requests
    // while its line is down.
    virtual std::int64_t startDelayMs() const { return 1000; }
    // Runs once in the thread before the loop (a TCP client dials here).
    virtual void prepareLine() {}
    // Whether requests can go out now; the ring accepts reservations only then.
    virtual bool lineUsable() const = 0;
    // Opens or redials a line that is down; runs at the start of every service turn.
    virtual void keepLineUp() = 0;
    // The port whose slots this transport takes (0: any port).
    virtual int servedPort() const { return 0; }
    // Chooses where a request goes (a UDP peer); false when it can go nowhere.
    virtual bool selectDestination(const Request&) { return true; }
    // Sends a frame: status 1 when the line took every byte, else 6.
    virtual int sendFrame(const std::string& frame) = 0;
    // Reads what is waiting, waiting up to waitMs for a first byte: the count read, 0 when
    // nothing came, -1 when the line failed.
    virtual int readSome(char* buffer, int size, int waitMs) = 0;
    // Called when the line itself fails: a device reaches E failures that were not time-outs and
    // the line brought no good answer from any device during its last E such failures. The
    // transport closes the line (or link) and opens it again later. A device that fails while the
    // others of its line answer is only taken offline.
    virtual void lineFailureLimit() = 0;
    // The failures in a row of the line (the link) that carries the current request
    // (countLineOutcome).
    virtual int& lineFailures() { return m_lineFailures; }
    // Whether every read begins a new reply (TCP server links, UDP) rather than adding to it.
    virtual bool eachReadStartsReply() const { return false; }
    // Whether the transport takes the next request now; requests wait in the ring meanwhile.
    virtual bool readyToServe() const { return true; }
    // Whether the thread, with no request waiting, may wait for the next one (or for input on
    // idleHandle(), or a stop) instead of looking every millisecond. Transports that must look
    // at their line every turn (accepting links, taking pushed records) keep the 1-ms turn.
    virtual bool waitsWhenIdle() const { return false; }
    // The descriptor whose input or closing ends an idle wait; -1: none.
    virtual int idleHandle() const { return -1; }
    // Serves one request on a usable line: its status, kStopped when a stop ended the turn, or
    // kNotSent when it was not sent (passed over, see settle()). By default the command goes out
    // in the device frame and the reply is checked as the device's reply kind.
    virtual int serveOnLine(const Request& request, DeviceEntry& device, std::string& reply);
    static constexpr int kStopped = -1;
    static constexpr int kNotSent = -2;

    void countRequest() { m_stats.requests = m_stats.requests + 1; }
    void countFailure() { m_stats.failures = m_stats.failures + 1; }

    bool stopRequested() const { return m_stop; }
    // A reply that came in from the line of other ports than the current request's (a UDP
    // peer's datagram): the controller of those ports that owes it no longer does.
    void takeAnswerOfPorts(const std::vector<int>& ports, std::string_view bytes);
    // Whether a device this transport serves may still send the answer it owes (see settle()):
    // input that waits on the line is then kept for the next request to look at.
    bool lateRepliesAwaited() const;
    TransportContext m_context;

private:
    void run();
    void serveOne();
    // answered: the request's own answer came: a sound reply of its own, or a spoilt one while
    // its device owed nothing else.
    int receive(const Request& request, device::ReplyKind kind, int typeNo, int deviceId, std::string& reply,
                bool& answered);
    enum class Settled { Ready, StillOwed, Stopped };
    // Before a request goes out: takes in the replies waiting on the line, which may be answers
    // devices owe, and, while the request's device still owes one that its reply (echo: what it
    // echoes of the command, device::replyEcho) could be taken for, waits for it until it comes
    // or can no longer come. StillOwed when the device owes it still and other requests wait
    // meanwhile: the request is then not sent, and its caller reads it as one the port dropped.
    Settled settle(const Request& request, DeviceEntry& device, int echo);
    // A complete reply taken in while settling or passed over while receiving: the controller of
    // the port that it names no longer owes the answer it is (settleWithReply). True when that
    // controller is the request's own.
    bool takeOwedAnswer(const Request& request, DeviceEntry& device, device::ReplyKind kind, std::string_view reply);
    void updateAccepting();
    // The pause at the end of a turn: 1 ms, or an idle wait (waitsWhenIdle()).
    void pauseTurn();

    RequestRing& m_ring;
    device::Transport m_kind;
    TransportStats m_stats;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<std::int64_t> m_serviceStart{0};
    int m_lineFailures = 0;
    // The latest time until which a device of this transport may still send an owed answer.
    std::int64_t m_owedUntilMs = 0;
};

} // namespace qz::com
