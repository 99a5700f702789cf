#pragma once
// The request ring of one transport: 1000 slots through which callers hand commands to the
// transport and read its answers back. Callers reserve a slot and fill it; the transport takes
// the filled slot at its read index, serves it and completes it with a status and a reply.
// The engine owns every ring for as long as the library is loaded, so a caller still polling
// a slot after its transport stopped reads a slot that is merely not completed.
//
// Every reservation stamps its slot with a generation number of its own. The transport clears
// the whole ring now and then (the hourly reset, a line opened again) and hands the slots out
// again from 0, and drops a full backlog of requests it has not sent; a caller who gives up takes
// its request back unless it went out. So a caller reads its slot by index and generation: a
// slot that was cleared, or taken by a later request, reads as dropped, never as another
// request's reply.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qz::com {

inline constexpr int kRingSlots = 1000;
// Requests a ring takes before it refuses further ones.
inline constexpr int kRingBacklogLimit = 10;
// Longest command or reply text of a slot.
inline constexpr std::size_t kSlotTextMax = 1024;
// Beyond its time-out, what a request that went out may take: the frame's bytes on a slow line
// and the transport's pause after sending. A caller waits as long for a request that went out.
inline constexpr int kSendingSlackMs = 2000;

// A request as a caller posts it.
struct Request {
    int deviceNo = 0;
    bool raw = false;
    int portNo = 0;
    int timeoutMs = 0;
    std::string command;
    // An acknowledgement, whose effect its caller checks by reading again: it goes out even while
    // its controller owes an answer its reply could be taken for, and no reply is then taken for
    // its own (Transport).
    bool acknowledgement = false;
    std::uint64_t generation = 0; // set by the ring when the transport takes the request
};

// What a caller reads back from its slot: status 0 while the slot is not completed.
struct RequestResult {
    int status = 0;
    std::string reply;
    // The slot no longer holds the caller's request: it was cleared with the ring (or behind
    // the read index) before the caller read it. Its outcome is unknown.
    bool dropped = false;
    // The transport has completed the slot (with status 0 when a type-31 reply was incomplete
    // at its time-out).
    bool finished = false;
};

// What became of a request whose caller gives up waiting for it.
enum class Withdrawal {
    NotSent,  // taken out of the ring before the transport took it (or dropped with the ring)
    Sending,  // the transport has sent it and waits for the answer, at most its time-out
    Finished, // the transport has completed it
};

// A reservation: the slot and its generation, or slot -1 when the ring refused.
struct Reservation {
    int slot = -1;
    std::uint64_t generation = 0;
    bool full = false; // refused because kRingBacklogLimit requests wait, not because the line is down
};

class RequestRing {
public:
    RequestRing();
    ~RequestRing();
    RequestRing(const RequestRing&) = delete;
    RequestRing& operator=(const RequestRing&) = delete;

    // ---- Callers
    // Reserves the next slot, or refuses while the ring does not accept requests or holds
    // kRingBacklogLimit of them.
    Reservation reserveSlot();
    // The index of reserveSlot(), -1 when refused.
    int reserve() { return reserveSlot().slot; }
    // Fills a reserved slot; the transport sees it only once every field is written. With a
    // generation, false (and nothing written) when the ring was cleared since the reservation.
    bool fill(int slot, const Request& request, std::uint64_t generation = 0);
    // The status of a slot and, once it is 1, its reply. With a generation, a slot that no
    // longer belongs to that reservation reads as dropped.
    RequestResult result(int slot, std::uint64_t generation = 0) const;
    // Takes back a request its caller no longer waits for, unless the transport has taken it
    // already: a withdrawn request is passed over, so the line spends no time on it.
    Withdrawal withdraw(int slot, std::uint64_t generation);

    // ---- The transport
    // Whether the transport takes requests now (running and its line usable).
    void setAccepting(bool accepting) { m_accepting = accepting; }
    bool accepting() const { return m_accepting; }
    // The filled slot at the read index, when there is one, after the withdrawn ones there.
    // With portNo above 0 only a slot of that port is taken. The slot 200 places behind is
    // cleared, so old slots go.
    std::optional<Request> takeNext(int portNo = 0);
    // Completes the slot at the read index and moves on to the next; nothing happens when the
    // slot was cleared since takeNext() gave it out.
    void complete(int status, std::string_view reply);
    // The request takeNext() gave out was not sent: its slot is emptied, so that its caller reads
    // it as dropped (and may place it again), and the transport moves on to the next.
    void passOver();
    // Pending requests as the reservation rule counts them.
    int backlog() const;
    // Whether the slot at the read index is filled.
    bool hasWork() const;
    // A descriptor that turns readable when a request is filled or wake() is called, so that an
    // idle transport waits on it instead of looking every millisecond; takeWake() clears it.
    int wakeHandle() const { return m_wakeFd; }
    void wake();
    void takeWake();
    // Drops every request: slots emptied, write index -1, read index 0.
    void clear();
    // Drops every request the transport has not taken yet (their callers read them as dropped)
    // and goes on after the last one reserved; the answers of completed requests stay for their
    // callers to read.
    void dropPending();

    int readIndex() const;
    int writeIndex() const;

private:
    struct Slot {
        std::uint64_t generation = 0; // 0: reserved by nobody since the last clear
        int deviceNo = 0; // 0: the slot holds no request
        bool raw = false;
        int portNo = 0;
        int timeoutMs = 0;
        bool acknowledgement = false;
        int status = 0;
        bool taken = false;     // the transport has taken it (it went out, or is going out)
        bool finished = false;  // the transport has completed it
        bool withdrawn = false; // its caller took it back before the transport took it
        std::size_t replyLength = 0;
        std::size_t commandLength = 0;
        std::array<char, kSlotTextMax + 1> command{};
        std::array<char, kSlotTextMax + 1> reply{};
    };

    int backlogLocked() const;
    // Whether a slot is reserved at the read index or after it.
    bool pendingLocked() const;
    // Moves the read index past withdrawn slots.
    void passWithdrawnLocked();

    mutable std::mutex m_mutex;
    std::array<Slot, kRingSlots> m_slots{};
    int m_write = -1;
    int m_read = 0;
    std::uint64_t m_lastGeneration = 0; // never reset, so no two reservations share one
    std::uint64_t m_serving = 0;        // generation of the slot takeNext() gave out
    std::atomic<bool> m_accepting{false};
    int m_wakeFd = -1;
};

} // namespace qz::com
