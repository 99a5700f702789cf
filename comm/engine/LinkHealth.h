#pragma once
// How the transports count a device's failures and move its link state, and when they open or
// redial a line again. Pure rules over a device entry and clock readings, shared by every
// transport.
#include "DeviceTables.h"

#include <cstdint>

namespace qz::com {

// Counts the outcome of a served request for its device. Success clears the failure count (a
// device reported offline comes back online); a time-out counts towards 3 x E, any other
// failure towards E, where a device still online goes offline. True when the device has E or
// more failures that were not time-outs: the transport then closes its line or link if the line
// itself fails too (countLineOutcome).
bool countOutcome(DeviceEntry& device, int status, int errorCount);

// Counts the outcome of a served request for the line (or link) that carried it: failures in a
// row that were not time-outs, with no good answer from any device between. The count after it.
int countLineOutcome(int& lineFailures, int status);

// A request that went out to the device and got no answer of its own: its answer may still come
// until four times its time-out after it went out (as long as the dispatcher waits for an
// attempt); one that comes later still is taken for one that never comes.
void noteUnanswered(DeviceEntry& device, std::int64_t sentAtMs, int timeoutMs);
// Whether an answer to an earlier request of the device may still come now, and so be taken for
// the answer to a new request of the same command.
bool lateRepliesPossible(const DeviceEntry& device, std::int64_t nowMs);

// A request that could not be served because the line is down: once the transport has run
// for a minute the device's failure count climbs to E, where the device goes offline.
void countUnserved(DeviceEntry& device, int errorCount, bool afterFirstMinute);

// Seconds of back-off before redialling a link that has been down for the given minutes; the
// random value spreads attempts of many links. At most 609 seconds.
int reconnectBackoffSeconds(std::int64_t minutesDown, int randomValue);

// The TCP client's dialling schedule: a new attempt once 750 seconds + spread + back-off have
// passed since the last one began (a lost link moves that start 600 seconds back, so it is
// redialled 150 seconds + spread + back-off later); an attempt that has not connected in 600
// seconds is abandoned.
class DialSchedule {
public:
    static constexpr std::int64_t kAttemptLimitMs = 600'000;
    static constexpr std::int64_t kCycleMs = 750'000;

    explicit DialSchedule(std::int64_t nowMs);

    // A new attempt begins now; spread is 0..29 seconds.
    void attemptStarted(std::int64_t nowMs, int spreadSeconds);
    // The link connected, or was lost: the next attempt follows the shorter way.
    void connected(std::int64_t nowMs);
    void lost(std::int64_t nowMs);
    // Whether a new attempt is due, given the back-off random value.
    bool attemptDue(std::int64_t nowMs, int randomValue) const;
    // Whether the pending attempt has run out of time.
    bool attemptExpired(std::int64_t nowMs) const { return nowMs - m_attemptStart >= kAttemptLimitMs; }
    std::int64_t lastSeenConnected() const { return m_lastSeen; }

private:
    std::int64_t m_attemptStart;
    std::int64_t m_lastSeen;
    int m_spreadSeconds = 0;
};

// A serial line that is not usable is opened again at most once every 180 seconds after its
// last activity.
inline constexpr std::int64_t kSerialReopenMs = 180'000;

} // namespace qz::com
