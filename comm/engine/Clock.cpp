/*
 * Supplies the steady clock shared through systemClock() and the waiting rule that another clock
 * inherits. The inherited wait looks at the descriptors without blocking and then advances that
 * clock by one step, whereas the system clock blocks in poll() itself.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

#include <poll.h>

namespace qz::com {

int Clock::waitForInput(pollfd* fds, int count, int milliseconds)
{
    const int ready = ::poll(fds, nfds_t(count), 0);
    if (ready == 0 && milliseconds > 0)
        sleepMs(1);
    return ready;
}

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    int waitForInput(pollfd* fds, int count, int milliseconds) override
    {
        return ::poll(fds, nfds_t(count), milliseconds);
    }
    bool isSystem() const override { return true; }
};

} // namespace

Clock& systemClock()
{
    // Built on the first call, which the language keeps to one thread.
    static SystemClock clock;
    return clock;
}

} // namespace qz::com
