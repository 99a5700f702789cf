#pragma once
// A clock for tests: time moves only when somebody sleeps, and every sleep can run a step of a
// fake transport, so that dispatch and link timings are tested without waiting.
#include "Clock.h"

#include <functional>

namespace qztest {

class FakeClock final : public qz::com::Clock {
public:
    std::int64_t nowMs() const override { return m_now; }
    void sleepMs(int milliseconds) override
    {
        m_now += milliseconds;
        if (onSleep)
            onSleep();
    }
    void advance(std::int64_t milliseconds) { m_now += milliseconds; }

    std::function<void()> onSleep;

private:
    std::int64_t m_now = 1'000'000;
};

} // namespace qztest
