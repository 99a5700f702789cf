#pragma once
// The millisecond clock the dispatcher and the transports read, injectable so that time-outs,
// failure counting and reconnect timings are tested without waiting.
#include <cstdint>

struct pollfd;

namespace qz::com {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a steady counter; only differences mean something.
    virtual std::int64_t nowMs() const = 0;
    // Lets the given milliseconds pass.
    virtual void sleepMs(int milliseconds) = 0;
    // Waits up to the given milliseconds for input on any of the descriptors (as poll() does):
    // the number ready, 0 when the time passed. A clock other than the system's looks once and
    // otherwise lets one millisecond pass (none for a wait of 0), so that threads waiting on it
    // move in small steps. The transports wait for their lines' input here.
    virtual int waitForInput(pollfd* fds, int count, int milliseconds);
    // Whether this is the system's clock (or hands every call to it): a thread may then wait on
    // it in one piece rather than in slices that read the clock.
    virtual bool isSystem() const { return false; }
};

// The steady clock of the system.
Clock& systemClock();

} // namespace qz::com
