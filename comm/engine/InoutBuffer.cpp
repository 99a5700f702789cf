/*
 * Fans each event out to independent readers by copying it into one circular ring per subscriber.
 * A reader gets a handle from open(), drains its ring with take() and gives it back with close(),
 * while add() fills the rings. A ring is empty when read equals write, so setting both to 0
 * discards its events without touching the entries.
 */
#include "InoutBuffer.h"

namespace qz::com {

// One ring more than kInoutRings, so that a handle is its own index; ring 0 is never opened.
InoutBuffer::InoutBuffer()
    : m_rings(std::make_unique<std::array<Ring, kInoutRings + 1>>())
{
}

int InoutBuffer::open()
{
    std::lock_guard lock(m_mutex);
    int opened = 0;
    for (int h = 1; h <= kInoutRings && opened == 0; ++h) {
        Ring& ring = (*m_rings)[h];
        if (!ring.open) {
            ring.open = true;
            ring.paused = false;
            ring.noIO = false;
            ring.read = ring.write = 0;
            opened = h;
        }
    }
    // Worked out afresh because close() leaves it as it was; a mark that is too high only makes
    // add() skip closed rings.
    m_highestOpen = 0;
    for (int h = 1; h <= kInoutRings; ++h) {
        Ring& ring = (*m_rings)[h];
        if (ring.open)
            m_highestOpen = h;
        if (ring.paused)
            ring.read = ring.write = 0;
    }
    return opened;
}

int InoutBuffer::pause(int handle, int value)
{
    if (!validHandle(handle))
        return 0;
    std::lock_guard lock(m_mutex);
    Ring& ring = (*m_rings)[handle];
    ring.paused = value == 1;
    ring.read = ring.write = 0;
    return 1;
}

int InoutBuffer::setNoIO(int handle, int value)
{
    if (!validHandle(handle))
        return 0;
    std::lock_guard lock(m_mutex);
    (*m_rings)[handle].noIO = value == 1;
    return 1;
}

void InoutBuffer::add(const InoutEvent& event, bool toPausedRings)
{
    std::lock_guard lock(m_mutex);
    const int last = toPausedRings ? kInoutRings : m_highestOpen;
    for (int h = 1; h <= last; ++h) {
        Ring& ring = (*m_rings)[h];
        if (!ring.open || (ring.paused && !toPausedRings))
            continue;
        ring.entries[ring.write] = event;
        ring.write = (ring.write + 1) % kInoutEntries;
        // Equal indexes would read as empty, so the oldest event gives way: with read 0 and write
        // 999, the event fills entry 999, write wraps to 0 and read moves to 1.
        if (ring.write == ring.read)
            ring.read = (ring.read + 1) % kInoutEntries;
    }
}

bool InoutBuffer::take(int handle, InoutEvent& event)
{
    if (!validHandle(handle))
        return false;
    std::lock_guard lock(m_mutex);
    Ring& ring = (*m_rings)[handle];
    if (!ring.open || ring.read == ring.write)
        return false;
    event = ring.entries[ring.read];
    ring.read = (ring.read + 1) % kInoutEntries;
    return true;
}

int InoutBuffer::close(int handle)
{
    if (!validHandle(handle))
        return 0;
    std::lock_guard lock(m_mutex);
    Ring& ring = (*m_rings)[handle];
    if (!ring.open)
        return 0;
    ring.open = false;
    return 1;
}

void InoutBuffer::emptyAll()
{
    std::lock_guard lock(m_mutex);
    for (Ring& ring : *m_rings)
        ring.read = ring.write = 0;
}

void InoutBuffer::resetAll()
{
    std::lock_guard lock(m_mutex);
    for (Ring& ring : *m_rings) {
        ring.open = false;
        ring.paused = false;
        ring.noIO = false;
        ring.read = ring.write = 0;
    }
    m_highestOpen = 0;
}

} // namespace qz::com
