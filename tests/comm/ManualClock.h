#pragma once
// A clock for threads that wait on it: time moves only when the test advances it, and the test
// can wait until every thread is asleep with nothing due, so that what the threads do at each
// moment is done before time moves on. Long waits (start-up, re-arm, poll periods) pass without
// waiting for real.
#include "Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace qztest {

class ManualClock final : public qz::com::Clock {
public:
    std::int64_t nowMs() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleepMs(int milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        if (m_free) {
            m_now += milliseconds;
            return;
        }
        const auto due = m_sleepers.insert(m_now + milliseconds);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_free || m_now >= *due; });
        m_sleepers.erase(due);
        m_changed.notify_all();
    }
    void advance(std::int64_t milliseconds)
    {
        std::lock_guard lock(m_mutex);
        m_now += milliseconds;
        m_changed.notify_all();
    }
    // Waits until `threads` threads sleep and none of them is due; false after ten minutes of
    // real time, a thread that never comes back (what the threads do meanwhile, such as reading
    // a controller's every record, takes its time on a slow or busy host).
    bool waitQuiet(std::size_t threads)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(10), [&] {
            return m_sleepers.size() >= threads && *m_sleepers.begin() > m_now;
        });
    }
    // From now on every sleep returns at once (before the threads are stopped).
    void runFreely()
    {
        std::lock_guard lock(m_mutex);
        m_free = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multiset<std::int64_t> m_sleepers;
    std::int64_t m_now = 1'000'000;
    bool m_free = false;
};

} // namespace qztest
