#pragma once
// The request ring of one transport: 1000 slots through which callers hand commands to the
// transport and read its answers back. Callers reserve a slot and fill it; the transport takes
// the filled slot at its read index, serves it and completes it with a status and a reply.
// The engine owns every ring for as long as the library is loaded, so a caller still polling
// a slot after its transport stopped reads a slot that is merely not completed.
#include <array>
#include <atomic>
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

// A request as a caller posts it.
struct Request {
    int deviceNo = 0;
    bool raw = false;
    int portNo = 0;
    int timeoutMs = 0;
    std::string command;
};

// What a caller reads back from its slot: status 0 while the slot is not completed.
struct RequestResult {
    int status = 0;
    std::string reply;
};

class RequestRing {
public:
    RequestRing() = default;
    RequestRing(const RequestRing&) = delete;
    RequestRing& operator=(const RequestRing&) = delete;

    // ---- Callers
    // Reserves the next slot: its index, or -1 while the ring does not accept requests or
    // holds kRingBacklogLimit of them.
    int reserve();
    // Fills a reserved slot; the transport sees it only once every field is written.
    void fill(int slot, const Request& request);
    // The status of a slot and, once it is 1, its reply.
    RequestResult result(int slot) const;

    // ---- The transport
    // Whether the transport takes requests now (running and its line usable).
    void setAccepting(bool accepting) { m_accepting = accepting; }
    bool accepting() const { return m_accepting; }
    // The filled slot at the read index, when there is one. With portNo above 0 only a slot of
    // that port is taken. The slot 200 places behind is cleared, so abandoned slots go.
    std::optional<Request> takeNext(int portNo = 0);
    // Completes the slot at the read index and moves on to the next.
    void complete(int status, std::string_view reply);
    // Pending requests as the reservation rule counts them.
    int backlog() const;
    // Drops every request: slots emptied, write index -1, read index 0.
    void clear();

    int readIndex() const;
    int writeIndex() const;

private:
    struct Slot {
        int deviceNo = 0; // 0: the slot holds no request
        bool raw = false;
        int portNo = 0;
        int timeoutMs = 0;
        int status = 0;
        std::size_t replyLength = 0;
        std::size_t commandLength = 0;
        std::array<char, kSlotTextMax + 1> command{};
        std::array<char, kSlotTextMax + 1> reply{};
    };

    int backlogLocked() const;

    mutable std::mutex m_mutex;
    std::array<Slot, kRingSlots> m_slots{};
    int m_write = -1;
    int m_read = 0;
    std::atomic<bool> m_accepting{false};
};

} // namespace qz::com
