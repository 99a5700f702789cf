/*
 * Turns request results and clock readings into failure counts, link states and redial times.
 * Status 0 or 1 counts as a good answer and 5 as a time-out. The functions keep no state of their
 * own: counts live with the caller, and DialSchedule remembers only two times and a spread.
 */
#include "LinkHealth.h"

namespace qz::com {

bool countOutcome(DeviceEntry& device, int status, int errorCount)
{
    if (status == 1 || status == 0) {
        device.failureCount = 0;
        if (device.linkState == kLinkOfflineReported)
            device.linkState = kLinkNewlyOnline;
        return false;
    }
    // With errorCount 5, a device goes offline at 15 time-outs or 5 other failures; both kinds
    // share one count.
    const int limit = status == 5 ? 3 * errorCount : errorCount;
    if (device.failureCount < limit)
        ++device.failureCount;
    if (device.failureCount >= limit && device.linkState == kLinkOnline)
        device.linkState = kLinkNewlyOffline;
    return status != 5 && device.failureCount >= errorCount;
}

int countLineOutcome(int& lineFailures, int status)
{
    if (status == 1 || status == 0)
        lineFailures = 0;
    else if (status != 5)
        ++lineFailures;
    return lineFailures;
}

void noteUnanswered(DeviceEntry& device, std::int64_t sentAtMs, int timeoutMs)
{
    const std::int64_t until = sentAtMs + 4LL * timeoutMs;
    std::int64_t known = device.lateRepliesUntilMs;
    // Only ever moves the deadline later: a failed exchange reloads known, and the loop ends once
    // another thread has stored a deadline at least as late.
    while (known < until && !device.lateRepliesUntilMs.compare_exchange_weak(known, until)) {
    }
}

bool lateRepliesPossible(const DeviceEntry& device, std::int64_t nowMs)
{
    return nowMs < device.lateRepliesUntilMs;
}

void countUnserved(DeviceEntry& device, int errorCount, bool afterFirstMinute)
{
    if (!afterFirstMinute || device.failureCount >= errorCount)
        return;
    if (++device.failureCount == errorCount)
        device.linkState = kLinkNewlyOffline;
}

int reconnectBackoffSeconds(std::int64_t minutesDown, int randomValue)
{
    const int r = randomValue < 0 ? -randomValue : randomValue;
    if (minutesDown <= 30)
        return 0;
    if (minutesDown <= 45)
        return 180 + r % 3;
    if (minutesDown <= 60)
        return 240 + r % 4;
    if (minutesDown <= 90)
        return 360 + r % 6;
    if (minutesDown <= 120)
        return 420 + r % 7;
    return 600 + r % 10;
}

DialSchedule::DialSchedule(std::int64_t nowMs)
    : m_attemptStart(nowMs)
    , m_lastSeen(nowMs)
{
}

void DialSchedule::attemptStarted(std::int64_t nowMs, int spreadSeconds)
{
    m_attemptStart = nowMs;
    m_spreadSeconds = spreadSeconds;
}

void DialSchedule::connected(std::int64_t nowMs)
{
    m_lastSeen = nowMs;
    // Dated back so that 150 of the 750 seconds remain.
    m_attemptStart = nowMs - kAttemptLimitMs;
}

void DialSchedule::lost(std::int64_t nowMs)
{
    m_attemptStart = nowMs - kAttemptLimitMs;
}

bool DialSchedule::attemptDue(std::int64_t nowMs, int randomValue) const
{
    const std::int64_t backoffMs = 1000LL * reconnectBackoffSeconds((nowMs - m_lastSeen) / 60'000, randomValue);
    // With spread 10, 40 minutes since the last connected() and random value 4, the back-off is
    // 180 + 1 seconds, so an attempt is due after more than 941 seconds.
    return nowMs - m_attemptStart > kCycleMs + 1000LL * m_spreadSeconds + backoffMs;
}

} // namespace qz::com
