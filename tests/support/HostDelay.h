#pragma once
// How long the host kept a thread from running although it was ready to: the time the kernel
// counts it waited on a run queue (/proc/thread-self/schedstat, second field). A test that bounds
// how long something takes on the wall clock takes this off, so that a machine busy with other
// work does not make the program look slow; what the program itself waited (a time-out, a held
// request) still counts in full.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qztest {

// Milliseconds the calling thread has waited for a CPU since it started; 0 where the kernel does
// not keep the figure.
inline std::int64_t runQueueWaitMs(const std::string& schedstat = "/proc/thread-self/schedstat")
{
    std::ifstream stat(schedstat);
    unsigned long long runNs = 0;
    unsigned long long waitNs = 0;
    if (!(stat >> runNs >> waitNs))
        return 0;
    return std::int64_t(waitNs / 1'000'000);
}

// The same, summed over the threads the process has now: for work that passes through several
// threads (a caller, a library's transport, a simulated controller), any of which the host may
// keep waiting. Take the difference of two readings while the same threads live.
inline std::int64_t processRunQueueWaitMs()
{
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        total += runQueueWaitMs(task.path().string() + "/schedstat");
    return total;
}

} // namespace qztest
