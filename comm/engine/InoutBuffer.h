#pragma once
// The in/out fan-out buffer: up to 1000 subscriber rings, each receiving a copy of every event
// added while it is open and not paused, read oldest first; a ring nobody reads keeps its
// newest 999 events. One lock makes every ring operation atomic.
#include <array>
#include <memory>
#include <mutex>

namespace qz::com {

inline constexpr int kInoutRings = 1000;
inline constexpr int kInoutEntries = 1000;

// DeviceNo, door or unit, card, year, month, day, hour, minute, second, event status, extra.
using InoutEvent = std::array<int, 11>;

class InoutBuffer {
public:
    InoutBuffer();

    // Handle 1..1000 of the ring opened, 0 when all are open. Empties every paused ring.
    int open();
    // 1; pauses (value 1) or resumes the ring and empties it; 0 for a bad handle.
    int pause(int handle, int value);
    // 1; sets (value 1) or clears the ring's no-IO mark; 0 for a bad handle.
    int setNoIO(int handle, int value);
    // Copies the event into every open ring that is not paused (with toPausedRings, into every
    // open ring).
    void add(const InoutEvent& event, bool toPausedRings = false);
    // The oldest event of an open ring; nothing for a bad handle, a closed or an empty ring.
    bool take(int handle, InoutEvent& event);
    // 1 when the ring was open and is now closed, else 0.
    int close(int handle);

    // Empties every ring, keeping its marks.
    void emptyAll();
    // Every ring closed, not paused, no-IO clear, empty; highest open ring 0.
    void resetAll();

private:
    struct Ring {
        bool open = false;
        bool paused = false;
        bool noIO = false;
        int read = 0;
        int write = 0;
        std::array<InoutEvent, kInoutEntries> entries{};
    };

    static bool validHandle(int handle) { return handle >= 1 && handle <= kInoutRings; }

    mutable std::mutex m_mutex;
    std::unique_ptr<std::array<Ring, kInoutRings + 1>> m_rings;
    int m_highestOpen = 0;
};

} // namespace qz::com
