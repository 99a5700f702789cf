#include "Dispatcher.h"

#include <cstdlib>

namespace qz::com {

namespace {

// Pauses of the caller: before the first look at its slot, between looks, after a refusal.
constexpr int kFirstLookMs = 10;
constexpr int kLookMs = 5;
constexpr int kRefusedMs = 20;

} // namespace

Dispatcher::Dispatcher(EngineTables& tables, Clock& clock, RingLookup rings)
    : m_tables(tables)
    , m_clock(clock)
    , m_rings(std::move(rings))
{
}

bool Dispatcher::deviceLoaded(int deviceNo) const
{
    return deviceNo >= 1 && deviceNo <= m_tables.deviceCount;
}

void Dispatcher::countFailed()
{
    double value = m_failed.load();
    while (!m_failed.compare_exchange_weak(value, value + 1)) {
    }
}

void Dispatcher::pump()
{
    if (m_pump)
        m_pump();
}

int Dispatcher::post(int deviceNo, std::string_view command, bool raw, int timeoutMs)
{
    if (!m_portsOpen || !deviceLoaded(deviceNo) || command.size() > kSlotTextMax)
        return -1;
    RequestRing* ring = m_rings(deviceNo);
    if (!ring)
        return -1;
    const int slot = ring->reserve();
    if (slot < 0)
        return -1;
    Request request;
    request.deviceNo = deviceNo;
    request.raw = raw;
    request.portNo = m_tables.device(deviceNo).portNo;
    request.timeoutMs = timeoutMs;
    request.command = std::string(command);
    ring->fill(slot, request);
    return slot;
}

int Dispatcher::read(int deviceNo, int slot, std::string& reply)
{
    if (!m_portsOpen || slot < 0 || slot >= kRingSlots || deviceNo < 1 || deviceNo > kMaxDevices)
        return 0;
    RequestRing* ring = m_rings(deviceNo);
    if (!ring)
        return 0;
    RequestResult result = ring->result(slot);
    if (result.status == 1)
        reply = std::move(result.reply);
    return result.status;
}

int Dispatcher::sendAndWait(int deviceNo, std::string_view command, bool raw, int timeoutMs, std::string& reply)
{
    if (!m_portsOpen || !deviceLoaded(deviceNo))
        return 0;
    int result = 0;
    int slot = -1;
    std::string answer;
    const int attempts = m_retryCount;
    for (int attempt = 0; attempt < attempts && deviceLoaded(deviceNo); ++attempt) {
        result = 0;
        const std::int64_t start = m_clock.nowMs();
        slot = post(deviceNo, command, raw, timeoutMs);
        if (slot < 0) {
            m_clock.sleepMs(kRefusedMs);
            continue;
        }
        m_clock.sleepMs(kFirstLookMs);
        pump();
        for (;;) {
            if (!deviceLoaded(deviceNo))
                return 0;
            result = read(deviceNo, slot, answer);
            if (result != 0) {
                DeviceEntry& device = m_tables.device(deviceNo);
                device.lastStatus = result;
                device.lastReplyLength = int(answer.size());
                if (result > 1)
                    countFailed();
                reply = std::move(answer);
                return result;
            }
            if (std::llabs(m_clock.nowMs() - start) > 4LL * timeoutMs) {
                result = 5;
                break;
            }
            m_clock.sleepMs(kLookMs);
            pump();
        }
    }
    if (result > 1)
        countFailed();
    if (slot < 0 && result == 0)
        result = 5;
    if (deviceLoaded(deviceNo)) {
        DeviceEntry& device = m_tables.device(deviceNo);
        device.lastStatus = result;
        device.lastReplyLength = 0;
    }
    return result;
}

} // namespace qz::com
