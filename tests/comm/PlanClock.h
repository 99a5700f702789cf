#pragma once
// The clock of the engine's requests and transports in tests with simulated lines: the system's
// steady time, except that it stands still while a watched line has work (a frame to take in, an
// answer to give) and never passes the moment a line's late answer is due before that answer is
// out. A reply then counts as late exactly where the simulator's plan makes it late, however long
// a busy host keeps the simulator, or the frames on their way to it, from running; the waits
// themselves take their real time.
#include "Clock.h"
#include "SimLine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace qztest {

class PlanClock final : public qz::com::Clock {
public:
    std::int64_t nowMs() const override
    {
        std::lock_guard lock(m_mutex);
        const std::int64_t real = qz::com::systemClock().nowMs();
        bool idle = true;
        std::int64_t due = std::numeric_limits<std::int64_t>::max();
        for (const qz::devsim::SimLine* line : m_lines) {
            idle = idle && !line->busy();
            const std::int64_t lineDue = line->nextDueUs();
            if (lineDue != std::numeric_limits<std::int64_t>::max())
                due = std::min(due, (lineDue + 999) / 1000);
        }
        // Real time passes on the plan between two readings that both found every line idle: a
        // frame is in a line's input from the moment it was sent until the line takes it in.
        if (idle && m_idle)
            m_now = std::max(m_now, std::min(m_now + (real - m_real), due));
        m_real = real;
        m_idle = idle;
        return m_now;
    }
    void sleepMs(int milliseconds) override { qz::com::systemClock().sleepMs(milliseconds); }
    int waitForInput(pollfd* fds, int count, int milliseconds) override
    {
        return qz::com::systemClock().waitForInput(fds, count, milliseconds);
    }

    // Keeps the line's plan on this clock and this clock on the line's work; before the line opens.
    void watch(qz::devsim::SimLine& line)
    {
        line.setTimeSource([this] { return nowMs() * 1000; });
        std::lock_guard lock(m_mutex);
        m_lines.push_back(&line);
    }
    // Before the lines go: their threads may read the clock until they are stopped.
    void forgetLines()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<const qz::devsim::SimLine*> m_lines;
    mutable std::int64_t m_now = 1'000'000;
    mutable std::int64_t m_real = qz::com::systemClock().nowMs();
    mutable bool m_idle = true;
};

} // namespace qztest
