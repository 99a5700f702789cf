#pragma once
// The millisecond clock the dispatcher and the transports read, injectable so that time-outs,
// failure counting and reconnect timings are tested without waiting.
#include <cstdint>

namespace qz::com {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a steady counter; only differences mean something.
    virtual std::int64_t nowMs() const = 0;
    // Lets the given milliseconds pass.
    virtual void sleepMs(int milliseconds) = 0;
};

// The steady clock of the system.
Clock& systemClock();

} // namespace qz::com
