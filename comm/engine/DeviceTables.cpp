#include "DeviceTables.h"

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
    owedReplyUntilMs = 0;
    owedRaw = false;
    owedEcho = 0;
    emergencyMask.fill('0');
    emergencyMask.back() = 0;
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
