/*
 * Passes requests from calling threads to one transport and keeps the answers until the callers
 * read them. A request goes through reserveSlot(), fill(), takeNext() and then complete() or
 * passOver(), while its caller polls result() or gives up with withdraw(). One mutex guards the
 * slots and both indices; m_write is the last slot reserved and m_read the next to serve, so slots
 * are served in the order of reservation. Emptying a slot sets its generation to 0, which tells a
 * caller holding the old generation that its request is gone.
 */
#include "RequestRing.h"

#include <algorithm>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace qz::com {

namespace {

// Slots this far behind the read index are cleared as the transport moves on.
constexpr int kClearBehind = 200;

int nextIndex(int index)
{
    return index < 0 || index >= kRingSlots - 1 ? 0 : index + 1;
}

} // namespace

// The descriptor is non-blocking, so takeWake() returns at once when no wake is pending. If it
// cannot be created it stays negative and both wake calls do nothing.
RequestRing::RequestRing()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

RequestRing::~RequestRing()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void RequestRing::wake()
{
    // A write that fails leaves the counter full: the wake is pending all the same.
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0)
        return;
}

// One read resets the counter however many wakes were added, so a single wake may stand for
// several filled slots.
void RequestRing::takeWake()
{
    // Nothing to read (EAGAIN) simply means no wake was pending.
    std::uint64_t count = 0;
    if (m_wakeFd >= 0 && ::read(m_wakeFd, &count, sizeof count) < 0)
        return;
}

bool RequestRing::pendingLocked() const
{
    // The read index one past the write index means nothing is left: with write 5, read 6 is empty
    // and read 5 has one slot pending.
    return m_write >= 0 && m_read != nextIndex(m_write);
}

bool RequestRing::hasWork() const
{
    std::lock_guard lock(m_mutex);
    // A slot that is reserved but not yet filled has deviceNo 0 and is no work yet.
    return pendingLocked() && m_slots[m_read].deviceNo != 0;
}

int RequestRing::backlogLocked() const
{
    // These cases must be caught first: with read one past write, the formula below would give 999
    // and every reservation would be refused.
    if (m_write < 0 || m_write >= kRingSlots || m_read == m_write || m_read == m_write + 1
        || (m_write == kRingSlots - 1 && m_read == 0))
        return 0;
    // Counts the slots behind the one at the read index: read 998 and write 2 give 4.
    return (m_write - m_read + kRingSlots) % kRingSlots;
}

int RequestRing::backlog() const
{
    std::lock_guard lock(m_mutex);
    return backlogLocked();
}

Reservation RequestRing::reserveSlot()
{
    std::lock_guard lock(m_mutex);
    Reservation reservation;
    if (!m_accepting)
        return reservation;
    if (backlogLocked() >= kRingBacklogLimit) {
        reservation.full = true;
        return reservation;
    }
    m_write = nextIndex(m_write);
    // Whatever the slot held belongs to a request given up long ago (or cleared): it is empty
    // now and belongs to this reservation.
    Slot& s = m_slots[m_write];
    // With deviceNo 0 the transport stops at this slot until fill() is called, and later slots
    // wait behind it; a caller must therefore fill or withdraw what it reserved.
    s.deviceNo = 0;
    s.status = 0;
    s.taken = false;
    s.finished = false;
    s.withdrawn = false;
    s.generation = ++m_lastGeneration;
    reservation.slot = m_write;
    reservation.generation = s.generation;
    return reservation;
}

bool RequestRing::fill(int slot, const Request& request, std::uint64_t generation)
{
    if (slot < 0 || slot >= kRingSlots)
        return false;
    std::lock_guard lock(m_mutex);
    Slot& s = m_slots[slot];
    if (generation != 0 && s.generation != generation)
        return false;
    s.raw = request.raw;
    s.portNo = request.portNo;
    s.timeoutMs = request.timeoutMs;
    s.acknowledgement = request.acknowledgement;
    s.status = 0;
    s.taken = false;
    s.finished = false;
    s.withdrawn = false;
    s.replyLength = 0;
    s.reply.fill(0);
    // A longer command is cut to 1024 characters; the arrays have one more byte for the closing
    // zero.
    s.commandLength = std::min(request.command.size(), kSlotTextMax);
    std::memcpy(s.command.data(), request.command.data(), s.commandLength);
    s.command[s.commandLength] = 0;
    s.deviceNo = request.deviceNo;
    wake();
    return true;
}

RequestResult RequestRing::result(int slot, std::uint64_t generation) const
{
    RequestResult out;
    if (slot < 0 || slot >= kRingSlots)
        return out;
    std::lock_guard lock(m_mutex);
    const Slot& s = m_slots[slot];
    if (generation != 0 && s.generation != generation) {
        out.dropped = true;
        return out;
    }
    out.status = s.status;
    out.finished = s.finished;
    // Reading does not release the slot, so a caller may ask again until the slot is cleared or
    // reserved anew.
    if (s.status == 1)
        out.reply.assign(s.reply.data(), s.replyLength);
    return out;
}

Withdrawal RequestRing::withdraw(int slot, std::uint64_t generation)
{
    if (slot < 0 || slot >= kRingSlots)
        return Withdrawal::NotSent;
    std::lock_guard lock(m_mutex);
    Slot& s = m_slots[slot];
    if (s.generation != generation)
        return Withdrawal::NotSent; // dropped with the ring before the transport took it
    // Tested before taken, which stays set after completion; the other order would report a
    // completed request as still being sent.
    if (s.finished)
        return Withdrawal::Finished;
    if (s.taken)
        return Withdrawal::Sending;
    // The slot may lie behind others still waiting, so it is only marked here and skipped once the
    // read index reaches it.
    s.withdrawn = true;
    passWithdrawnLocked();
    return Withdrawal::NotSent;
}

void RequestRing::passWithdrawnLocked()
{
    while (pendingLocked() && m_slots[m_read].withdrawn) {
        m_slots[m_read] = Slot{};
        m_read = nextIndex(m_read);
    }
}

std::optional<Request> RequestRing::takeNext(int portNo)
{
    std::lock_guard lock(m_mutex);
    passWithdrawnLocked();
    // Only a slot reserved since the read index last moved holds a request: the slots beyond the
    // last one reserved hold answers of earlier rounds (the read index may have jumped past the
    // slots that clearing behind it would have emptied).
    if (!pendingLocked())
        return std::nullopt;
    Slot& s = m_slots[m_read];
    // A request for another port stays at the read index and is not skipped.
    if (s.deviceNo == 0 || (portNo > 0 && s.portNo != portNo))
        return std::nullopt;
    // At read index 5 this clears slot 805. Adding kRingSlots keeps the index from going negative,
    // and the backlog limit keeps pending requests far from the cleared slot.
    m_slots[(m_read + kRingSlots - kClearBehind) % kRingSlots] = Slot{};
    Request request;
    request.deviceNo = s.deviceNo;
    request.raw = s.raw;
    request.portNo = s.portNo;
    request.timeoutMs = s.timeoutMs;
    request.acknowledgement = s.acknowledgement;
    request.command.assign(s.command.data(), s.commandLength);
    request.generation = s.generation;
    // The read index does not move here: until complete() or passOver() is called, another
    // takeNext() would give out the same request.
    s.taken = true;
    m_serving = s.generation;
    return request;
}

void RequestRing::complete(int status, std::string_view reply)
{
    std::lock_guard lock(m_mutex);
    Slot& s = m_slots[m_read];
    // After a clear() the slot at the read index may be empty or hold a newer request, which must
    // not receive this reply. The deviceNo test covers the time before the first takeNext(), when
    // both generations are 0.
    if (s.generation != m_serving || s.deviceNo == 0)
        return;
    const std::size_t length = status == 1 ? std::min(reply.size(), kSlotTextMax) : 0;
    std::memcpy(s.reply.data(), reply.data(), length);
    s.reply[length] = 0;
    s.replyLength = length;
    s.status = status;
    s.finished = true;
    m_read = nextIndex(m_read);
}

void RequestRing::passOver()
{
    std::lock_guard lock(m_mutex);
    if (m_slots[m_read].generation != m_serving || m_slots[m_read].deviceNo == 0)
        return;
    m_slots[m_read] = Slot{};
    m_read = nextIndex(m_read);
}

void RequestRing::clear()
{
    std::lock_guard lock(m_mutex);
    m_slots.fill(Slot{});
    // The next reservation gets slot 0 again, and the read index already waits there.
    m_write = -1;
    m_read = 0;
}

void RequestRing::dropPending()
{
    std::lock_guard lock(m_mutex);
    if (!pendingLocked())
        return;
    // Runs through the write index inclusive, across the wrap: read 998 and write 1 empty 998,
    // 999, 0 and 1, and reading goes on at 2. The pending check above guarantees that the loop
    // meets m_write.
    for (int index = m_read;; index = nextIndex(index)) {
        m_slots[index] = Slot{};
        if (index == m_write)
            break;
    }
    m_read = nextIndex(m_write);
}

int RequestRing::readIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_read;
}

int RequestRing::writeIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_write;
}

} // namespace qz::com
