#pragma once
// The engine's in-memory tables: devices, ports, doors, inputs, outputs and UDP peers, fixed
// arrays indexed by their numbers so that transport threads read them without allocation or
// locking. The fields that threads write while others read are single atomic integers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qz::com {

inline constexpr int kMaxDevices = 9999;
inline constexpr int kMaxPorts = 1000;
inline constexpr int kMaxChannels = 9999; // doors, inputs and outputs
inline constexpr int kMaxPeers = 1000;

// Link states of a device.
enum LinkState : int {
    kLinkOnline = 0,
    kLinkOfflineReported = 1,
    kLinkNewlyOffline = 2,
    kLinkNewlyOnline = 3,
};

// The answers a device owes: requests of it that went out and got no sound answer of their own.
// Each is owed until its window closes; an answer that comes later still is taken for one that
// never comes. A controller may answer its requests out of order, so a debt ends only with a
// sound answer that echoes its own command (device::replyEcho), never with the answer to another
// request, however many echoes are owed: debts of different echoes are never merged. Echo 0: the
// answer cannot be told from the answer to any other request of the device (a reply kind without
// echo, a raw or listen-only request); every request but an acknowledgement is held while such a
// debt is owed (Transport). Raw: the answer owed is a raw reply. The requests of the poll threads
// and of the host owe alike. Used only by the thread of the transport that serves the device.
class OwedAnswers {
public:
    // Distinct debts a device owes at once: more than the echoes of the commands the library sends
    // to a controller of any family, with a raw and an unechoed debt beside them. A request of
    // another echo waits while this many are owed (hasRoom).
    static constexpr int kMaxDebts = 32;

    // A request of this echo went out and got no answer: owed until the time given. The debts
    // whose window has closed by nowMs go first; the caller has made sure there is room.
    void owe(int echo, bool raw, std::int64_t untilMs, std::int64_t nowMs);
    // Whether a debt of this echo could be recorded now: one of its echo and kind is owed already,
    // or fewer than kMaxDebts are owed.
    bool hasRoom(int echo, bool raw, std::int64_t nowMs) const;
    // Whether an answer is owed now.
    bool any(std::int64_t nowMs) const;
    // Whether an answer to a request of another echo than the one given is owed now.
    bool anyBesides(int echo, std::int64_t nowMs) const;
    // Whether the reply to a request of this echo could be taken for an answer owed now.
    bool covers(int echo, std::int64_t nowMs) const;
    // Whether the answer owed now is a raw reply.
    bool raw(std::int64_t nowMs) const;
    // A sound answer of this echo came: the debt it answers ends. False when none was owed.
    bool settle(int echo, std::int64_t nowMs);
    void clear() { m_count = 0; }

private:
    struct Debt {
        std::int64_t untilMs = 0;
        int echo = 0;
        bool raw = false;
    };
    // Drops the debts whose window has closed.
    void expire(std::int64_t nowMs);

    std::array<Debt, kMaxDebts> m_debts{};
    int m_count = 0;
};

struct DeviceEntry {
    std::atomic<int> portNo{-1}; // -1: no device
    std::atomic<int> typeNo{-1};
    std::atomic<int> deviceId{-1};
    std::atomic<int> failureCount{0};
    std::atomic<int> linkState{kLinkOnline};
    std::atomic<int> lastReplyLength{0};
    std::atomic<int> lastStatus{0};
    std::atomic<int> protocolVersion{0};
    std::atomic<int> rModel{0};
    // Until when (engine clock, ms) the answer to a request of the device that went out and got
    // none may still come (LinkHealth.h).
    std::atomic<std::int64_t> lateRepliesUntilMs{0};
    // The answers the device still owes (OwedAnswers).
    OwedAnswers owed;
    std::array<char, 17> emergencyMask{}; // 16 characters '0'/'1'
    std::string modelText;                // kept from one opening of the ports to the next

    void reset();
};

struct PortEntry {
    std::atomic<int> type{-1};
    std::string value;
    std::string host;
    std::atomic<int> linkId{-1};
    int remotePort = 0;
    int portNo = 0;

    void reset();
};

// A door, input or output: its device, its channel and its live state.
struct ChannelEntry {
    int deviceNo = 0;
    int channel = 0;
    std::atomic<int> state{0};
    std::array<char, 11> emergencyGroups{}; // doors: ten characters '0'/'1'
};

struct UdpPeer {
    std::string host;
    int remotePort = 0;
};

struct EngineTables {
    EngineTables();

    std::unique_ptr<std::array<DeviceEntry, kMaxDevices + 1>> devices;
    std::unique_ptr<std::array<PortEntry, kMaxPorts + 1>> ports;
    std::unique_ptr<std::array<ChannelEntry, kMaxChannels + 1>> doors;
    std::unique_ptr<std::array<ChannelEntry, kMaxChannels + 1>> inputs;
    std::unique_ptr<std::array<ChannelEntry, kMaxChannels + 1>> outputs;
    std::unique_ptr<std::array<UdpPeer, kMaxPeers>> peers;

    std::atomic<int> deviceCount{0}; // highest DeviceNo loaded; 0 refuses every request
    std::atomic<int> portCount{0}; // read by callers of the dispatcher
    int doorCount = 0;
    int inputCount = 0;
    int outputCount = 0;
    int peerCount = 0;

    DeviceEntry& device(int deviceNo) { return (*devices)[deviceNo]; }
    PortEntry& port(int portNo) { return (*ports)[portNo]; }

    void resetDevices();
    void resetPorts();
    void resetPeers();
    // The first number of a door, input or output table whose device and channel match, 0 when
    // none does.
    static int find(const std::array<ChannelEntry, kMaxChannels + 1>& table, int count, int deviceNo, int channel);
    // Sets the live state of the entry of a device's channel; false when there is none.
    static bool setState(std::array<ChannelEntry, kMaxChannels + 1>& table, int count, int deviceNo, int channel,
                         int value);
};

} // namespace qz::com
