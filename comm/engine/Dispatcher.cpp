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

Dispatcher::Placed Dispatcher::place(int deviceNo, std::string_view command, bool raw, int timeoutMs,
                                     SendMode mode)
{
    Placed placed;
    if (!m_portsOpen || !deviceLoaded(deviceNo) || command.size() > kSlotTextMax)
        return placed;
    placed.ring = m_rings(deviceNo);
    if (!placed.ring)
        return placed;
    placed.reservation = placed.ring->reserveSlot();
    if (placed.reservation.slot < 0)
        return placed;
    Request request;
    request.deviceNo = deviceNo;
    request.raw = raw;
    request.portNo = m_tables.device(deviceNo).portNo;
    request.timeoutMs = timeoutMs;
    request.command = std::string(command);
    request.acknowledgement = mode == SendMode::AtMostOnce;
    // A ring cleared between the reservation and now has handed the slot to nobody: the request
    // counts as refused, so it may be placed again.
    if (!placed.ring->fill(placed.reservation.slot, request, placed.reservation.generation)) {
        placed.reservation = Reservation{};
        placed.reservation.full = true;
    }
    return placed;
}

int Dispatcher::post(int deviceNo, std::string_view command, bool raw, int timeoutMs)
{
    return place(deviceNo, command, raw, timeoutMs, SendMode::Retry).reservation.slot;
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

int Dispatcher::sendAndWait(int deviceNo, std::string_view command, bool raw, int timeoutMs, std::string& reply,
                            SendMode mode, Delivery* delivery)
{
    if (delivery)
        *delivery = Delivery::Served;
    if (!m_portsOpen || !deviceLoaded(deviceNo))
        return 0;
    int result = 0;
    int slot = -1;
    Delivery failure = Delivery::LineDown;
    const int attempts = m_retryCount;
    for (int attempt = 0; attempt < attempts && deviceLoaded(deviceNo); ++attempt) {
        result = 0;
        const std::int64_t start = m_clock.nowMs();
        const Placed placed = place(deviceNo, command, raw, timeoutMs, mode);
        slot = placed.reservation.slot;
        if (slot < 0) {
            failure = placed.reservation.full ? Delivery::PortBusy : Delivery::LineDown;
            m_clock.sleepMs(kRefusedMs);
            continue;
        }
        failure = Delivery::PortBusy;
        m_clock.sleepMs(kFirstLookMs);
        pump();
        // Once the caller's time is up, a request the line has sent already is waited for until
        // this moment: its answer or its time-out is the device's own.
        std::int64_t sentUntil = -1;
        for (;;) {
            if (!deviceLoaded(deviceNo))
                return 0;
            // The ring of a device does not change while the ports are open.
            RequestResult outcome =
                m_portsOpen ? placed.ring->result(slot, placed.reservation.generation) : RequestResult{};
            if (outcome.dropped) {
                // Dropped by the transport before it went out (passed over for another
                // controller's request, or cleared with the ring), also after its caller gave up
                // on it while the transport held it: no failure of this controller.
                failure = Delivery::PortBusy;
                result = 5;
                break;
            }
            if (outcome.status != 0) {
                result = outcome.status;
                DeviceEntry& device = m_tables.device(deviceNo);
                device.lastStatus = result;
                device.lastReplyLength = int(outcome.reply.size());
                if (result > 1)
                    countFailed();
                reply = std::move(outcome.reply);
                return result;
            }
            const std::int64_t now = m_clock.nowMs();
            if (sentUntil < 0 && std::llabs(now - start) > 4LL * timeoutMs) {
                // Taken back unless it went out: the line then spends no time on a request
                // nobody waits for.
                const Withdrawal withdrawal = m_portsOpen
                    ? placed.ring->withdraw(slot, placed.reservation.generation)
                    : Withdrawal::NotSent;
                if (withdrawal == Withdrawal::NotSent) {
                    result = 5;
                    break;
                }
                failure = Delivery::Served;
                sentUntil = now + timeoutMs + kSendingSlackMs;
                continue; // looks again at once: it may have been completed just now
            }
            if (sentUntil >= 0 && (outcome.finished || now > sentUntil)) {
                // Completed without a status (an incomplete type-31 reply), or never completed.
                result = 5;
                break;
            }
            m_clock.sleepMs(kLookMs);
            pump();
        }
        if (mode == SendMode::AtMostOnce)
            break;
    }
    if (result > 1)
        countFailed();
    if (slot < 0 && result == 0)
        result = 5;
    if (delivery && result != 0)
        *delivery = failure;
    if (deviceLoaded(deviceNo)) {
        DeviceEntry& device = m_tables.device(deviceNo);
        device.lastStatus = result;
        device.lastReplyLength = 0;
    }
    return result;
}

} // namespace qz::com
