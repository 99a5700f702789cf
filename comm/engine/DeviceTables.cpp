/*
 * Resets the engine's fixed tables, searches the channel tables and keeps the account of answers a
 * device still owes. Debts sit unordered in the first m_count places of their array. The recording
 * and settling methods drop closed debts first; the const questions leave them in place and skip
 * them by time, so their answers depend on the nowMs passed in. The resets also give the tables
 * their first values, through the constructor.
 */
#include "DeviceTables.h"

#include <algorithm>

namespace qz::com {

void DeviceEntry::reset()
{
    portNo = -1;
    typeNo = -1;
    deviceId = -1;
    failureCount = 0;
    linkState = kLinkOnline;
    lastReplyLength = 0;
    lastStatus = 0;
    protocolVersion = 0;
    rModel = 0;
    lateRepliesUntilMs = 0;
    owed.clear();
    // The fill covers the terminator's place as well, so the last character is set back to 0
    // afterwards: 16 zeros and an end. modelText is left untouched here.
    emergencyMask.fill('0');
    emergencyMask.back() = 0;
}

void OwedAnswers::expire(std::int64_t nowMs)
{
    // The window is half open: a debt with untilMs 1000 still counts at 999 and is gone at 1000.
    // The other methods compare the same way.
    const auto closed = std::remove_if(m_debts.begin(), m_debts.begin() + m_count,
                                       [nowMs](const Debt& debt) { return nowMs >= debt.untilMs; });
    m_count = int(closed - m_debts.begin());
}

void OwedAnswers::owe(int echo, bool raw, std::int64_t untilMs, std::int64_t nowMs)
{
    expire(nowMs);
    for (int i = 0; i < m_count; ++i) {
        Debt& debt = m_debts[i];
        if (debt.echo == echo && debt.raw == raw) {
            // A repeated request only lengthens the window: 1500 owed and 1200 given stays 1500.
            debt.untilMs = std::max(debt.untilMs, untilMs);
            return;
        }
    }
    if (m_count < kMaxDebts)
        m_debts[m_count++] = Debt{untilMs, echo, raw};
}

bool OwedAnswers::hasRoom(int echo, bool raw, std::int64_t nowMs) const
{
    int open = 0;
    for (int i = 0; i < m_count; ++i) {
        const Debt& debt = m_debts[i];
        if (nowMs >= debt.untilMs)
            continue;
        if (debt.echo == echo && debt.raw == raw)
            return true;
        ++open;
    }
    return open < kMaxDebts;
}

bool OwedAnswers::any(std::int64_t nowMs) const
{
    return std::any_of(m_debts.begin(), m_debts.begin() + m_count,
                       [nowMs](const Debt& debt) { return nowMs < debt.untilMs; });
}

bool OwedAnswers::anyBesides(int echo, std::int64_t nowMs) const
{
    return std::any_of(m_debts.begin(), m_debts.begin() + m_count,
                       [&](const Debt& debt) { return nowMs < debt.untilMs && debt.echo != echo; });
}

bool OwedAnswers::covers(int echo, std::int64_t nowMs) const
{
    return std::any_of(m_debts.begin(), m_debts.begin() + m_count, [&](const Debt& debt) {
        // Echo 0 matches on either side. With only echo 7 owed, 7 and 0 are covered and 9 is not;
        // with echo 0 owed, all three are.
        return nowMs < debt.untilMs && (echo == 0 || debt.echo == 0 || debt.echo == echo);
    });
}

bool OwedAnswers::raw(std::int64_t nowMs) const
{
    return std::any_of(m_debts.begin(), m_debts.begin() + m_count,
                       [nowMs](const Debt& debt) { return nowMs < debt.untilMs && debt.raw; });
}

bool OwedAnswers::settle(int echo, std::int64_t nowMs)
{
    expire(nowMs);
    // The debt of its echo, else one whose answer cannot be told from it.
    for (int wanted : {echo, 0}) {
        for (int i = 0; i < m_count; ++i) {
            if (m_debts[i].echo == wanted) {
                // Order carries no meaning, so the last debt fills the gap. One call ends one
                // debt, even if a raw and a plain one share the echo.
                m_debts[i] = m_debts[--m_count];
                return true;
            }
        }
    }
    return false;
}

void PortEntry::reset()
{
    type = -1;
    value.clear();
    host.clear();
    linkId = -1;
    remotePort = 0;
    portNo = 0;
}

EngineTables::EngineTables()
    : devices(std::make_unique<std::array<DeviceEntry, kMaxDevices + 1>>())
    , ports(std::make_unique<std::array<PortEntry, kMaxPorts + 1>>())
    , doors(std::make_unique<std::array<ChannelEntry, kMaxChannels + 1>>())
    , inputs(std::make_unique<std::array<ChannelEntry, kMaxChannels + 1>>())
    , outputs(std::make_unique<std::array<ChannelEntry, kMaxChannels + 1>>())
    , peers(std::make_unique<std::array<UdpPeer, kMaxPeers>>())
{
    resetDevices();
    resetPorts();
    resetPeers();
}

void EngineTables::resetDevices()
{
    // With the count at 0 first, the dispatcher refuses requests before the entries are wiped.
    deviceCount = 0;
    for (DeviceEntry& entry : *devices)
        entry.reset();
}

void EngineTables::resetPorts()
{
    portCount = 0;
    for (PortEntry& entry : *ports)
        entry.reset();
}

void EngineTables::resetPeers()
{
    peerCount = 0;
    for (UdpPeer& peer : *peers) {
        peer.host.clear();
        peer.remotePort = 0;
    }
}

int EngineTables::find(const std::array<ChannelEntry, kMaxChannels + 1>& table, int count, int deviceNo, int channel)
{
    // Numbers start at 1, which leaves 0 free to mean "none".
    for (int n = 1; n <= count && n <= kMaxChannels; ++n) {
        if (table[n].deviceNo == deviceNo && table[n].channel == channel)
            return n;
    }
    return 0;
}

bool EngineTables::setState(std::array<ChannelEntry, kMaxChannels + 1>& table, int count, int deviceNo, int channel,
                            int value)
{
    const int n = find(table, count, deviceNo, channel);
    if (n < 1)
        return false;
    table[n].state = value;
    return true;
}

} // namespace qz::com
