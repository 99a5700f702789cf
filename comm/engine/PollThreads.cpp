#include "PollThreads.h"

#include "Engine.h"
#include "EventStoreWorker.h"
#include "LinkHealth.h"
#include "PortValue.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qz::com {

namespace {

constexpr int kAllowedFailures = 3;
// A controller polled again after its offline wait goes back offline at its first failed poll.
constexpr int kAllowedFailuresOnRetry = 1;
constexpr int kFirstRearmMs = 30000;
constexpr int kRearmStepMs = 5000;
constexpr int kLongestRearmMs = 180000;
constexpr int kWokenRearmMs = 10000;
constexpr int kSerialStartupMs = 1000;
constexpr int kNetworkStartupMs = 5000;
constexpr int kRestartMs = 2000;     // after a hold of the poll threads
constexpr int kTimeoutPauseMs = 300; // after a poll that timed out
constexpr int kSlowPollPauseMs = 100;
constexpr int kOfflineTurnMs = 10;
constexpr int kTurnMs = 1;
constexpr int kWaitSliceMs = 50; // on another clock than the system's, a stop ends a wait within this
// A controller whose oldest record nothing can remove is asked again after this wait: the
// record may have been removed at the controller meanwhile.
constexpr int kHeldRecordWaitMs = 30000;
constexpr std::size_t kHolderReplyMax = 127;
// The records of a controller last told to remove that are remembered (removedBefore).
constexpr std::size_t kRemovedRecordsKept = 64;

} // namespace

class PollThreads::TDeviceInoutDataThread {
public:
    TDeviceInoutDataThread(PollThreads& owner, int deviceNo, int deviceTypeNo, int portType, int portNo)
        : m_owner(owner), m_deviceNo(deviceNo), m_deviceTypeNo(deviceTypeNo), m_portType(portType), m_portNo(portNo)
    {
    }
    ~TDeviceInoutDataThread() { join(); }

    void start() { m_thread = std::thread([this] { execute(); }); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    int deviceNo() const { return m_deviceNo; }
    int portNo() const { return m_portNo; }
    void wake()
    {
        m_rearmMs = kWokenRearmMs;
        m_failures = 0;
    }

private:
    void execute();
    int pollOnce(Delivery& delivery);
    // Lets the milliseconds pass on the poll clock; false when the threads are being stopped.
    bool pause(int milliseconds);
    bool stopping() const { return m_owner.m_stop; }

    PollThreads& m_owner;
    const int m_deviceNo;
    const int m_deviceTypeNo;
    const int m_portType;
    const int m_portNo;
    std::thread m_thread;
    // Written by a transport through wakePortPoller.
    std::atomic<int> m_failures{0};
    std::atomic<int> m_rearmMs{kFirstRearmMs};
    int m_version = 0;
    double m_a2Count = 0;
    int m_a2Status = 0;
};

bool PollThreads::TDeviceInoutDataThread::pause(int milliseconds)
{
    Clock& clock = m_owner.m_engine.pollClock();
    if (clock.isSystem()) {
        // One wait, which a stop ends, rather than a wake-up every slice.
        std::unique_lock lock(m_owner.m_stopMutex);
        return !m_owner.m_stopped.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping(); });
    }
    const std::int64_t until = clock.nowMs() + milliseconds;
    for (;;) {
        if (stopping())
            return false;
        const std::int64_t left = until - clock.nowMs();
        if (left <= 0)
            return true;
        clock.sleepMs(int(std::min<std::int64_t>(left, kWaitSliceMs)));
    }
}

void PollThreads::TDeviceInoutDataThread::execute()
{
    Engine& engine = m_owner.m_engine;
    Clock& clock = engine.pollClock();
    const int period = periodMs(m_deviceTypeNo);
    if (period == 0)
        return;
    std::int64_t waitStart = clock.nowMs();
    int startupMs = m_portType == kPortSerial ? kSerialStartupMs : kNetworkStartupMs;
    bool startingUp = true;
    bool restart = false;
    std::int64_t lastFailure = 0;
    int allowedFailures = kAllowedFailures;
    while (!stopping()) {
        const std::int64_t t0 = clock.nowMs();
        if (engine.pollingHeld()) {
            // Held (SetDevicePoll, a card command): no request now, a new start-up wait after.
            restart = true;
        } else if (startingUp) {
            if (clock.nowMs() - waitStart > startupMs) {
                startingUp = false;
                restart = false;
            }
        } else if (restart) {
            waitStart = clock.nowMs();
            startupMs = kRestartMs;
            startingUp = true;
        } else if (m_failures < allowedFailures) {
            Delivery delivery = Delivery::Served;
            const int status = pollOnce(delivery);
            if (status > 1 && delivery == Delivery::PortBusy) {
                // The request never went out (other controllers kept the port busy): not a
                // failure of this controller, which is polled again after the period.
            } else if (status > 1) {
                // Sent and not answered, or its line is down.
                ++m_failures;
                lastFailure = clock.nowMs();
                m_version = 0;
            } else {
                m_rearmMs = kFirstRearmMs;
                m_failures = 0;
                allowedFailures = kAllowedFailures;
            }
            if (stopping())
                return;
            if (status != 1) {
                // A poll that read an event is followed at once by the next.
                const std::int64_t took = clock.nowMs() - t0;
                const int wait = status == 0 && m_owner.holdsUnremovableRecord(m_deviceNo) ? kHeldRecordWaitMs
                    : status == 5 && delivery != Delivery::PortBusy                      ? kTimeoutPauseMs
                    : took < period                                                      ? int(period - took)
                                                                                         : kSlowPollPauseMs;
                if (!pause(wait))
                    return;
            }
        } else {
            int online = kLinkOnline;
            engine.tables().device(m_deviceNo).linkState.compare_exchange_strong(online, kLinkNewlyOffline);
            if (!pause(kOfflineTurnMs))
                return;
            if (clock.nowMs() - lastFailure >= m_rearmMs) {
                m_rearmMs = m_rearmMs >= kLongestRearmMs ? kLongestRearmMs : m_rearmMs + kRearmStepMs;
                m_failures = 0;
                allowedFailures = kAllowedFailuresOnRetry;
                m_version = 0;
            }
        }
        if (!pause(kTurnMs))
            return;
    }
}

int PollThreads::TDeviceInoutDataThread::pollOnce(Delivery& delivery)
{
    Engine& engine = m_owner.m_engine;
    if (m_deviceTypeNo == 31) {
        // What "A2" does in the controller is its own business; it is sent until it is answered.
        if (m_a2Count == 0 || m_a2Status != 1) {
            m_a2Count += 1;
            std::string reply;
            m_a2Status = engine.send(m_deviceNo, "A2", reply);
        }
        const int status = m_owner.storeDeviceEvent(m_deviceNo, 31, &delivery);
        return status == 5 ? 1 : status; // a silent type-31 controller never counts as failing
    }
    if (m_deviceTypeNo == 2 && m_version == 0) {
        // A controller whose version request failed is not read: which command reads its records,
        // and how long they are, is known only from its answer.
        std::string modelText;
        int asked = 0;
        m_owner.m_commander.getVersion(m_deviceNo, m_version, modelText, &asked, &delivery);
        if (asked != 1) {
            // A change of its link state is logged all the same.
            Delivery ignored = Delivery::Served;
            return m_owner.storeDeviceEvent(m_deviceNo, m_deviceTypeNo, &ignored, false) == 1 ? 1 : asked;
        }
    }
    if (stopping())
        return 0;
    return m_owner.storeDeviceEvent(m_deviceNo, m_deviceTypeNo, &delivery);
}

PollThreads::PollThreads(Engine& engine, EventStoreWorker* worker)
    : m_engine(engine), m_worker(worker), m_commander(engine)
{
}

PollThreads::~PollThreads()
{
    stop();
}

int PollThreads::periodMs(int deviceTypeNo)
{
    if (deviceTypeNo == 1 || deviceTypeNo == 31 || deviceTypeNo == 81 || (deviceTypeNo >= 100 && deviceTypeNo <= 107)
        || deviceTypeNo == 156)
        return 800;
    if ((deviceTypeNo >= 2 && deviceTypeNo <= 9) || deviceTypeNo == 51)
        return 500;
    return 0;
}

void PollThreads::start()
{
    m_stop = false;
    EngineTables& tables = m_engine.tables();
    for (int deviceNo = 1; deviceNo <= tables.deviceCount; ++deviceNo) {
        const DeviceEntry& device = tables.device(deviceNo);
        const int portNo = device.portNo;
        if (portNo < 1 || portNo > kMaxPorts || device.typeNo == 5 || periodMs(device.typeNo) == 0)
            continue;
        m_threads.push_back(std::make_unique<TDeviceInoutDataThread>(*this, deviceNo, device.typeNo,
                                                                     tables.port(portNo).type, portNo));
        m_threads.back()->start();
    }
}

void PollThreads::stop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    for (auto& thread : m_threads)
        thread->join();
    m_threads.clear();
}

void PollThreads::wakePortPoller(int portNo)
{
    for (auto& thread : m_threads) {
        if (thread->portNo() == portNo) {
            thread->wake();
            return;
        }
    }
}

int PollThreads::storeDeviceEvent(int deviceNo, int deviceTypeNo, Delivery* delivery, bool readRecords)
{
    if (m_stop || m_engine.pollPaused() || !m_worker)
        return 0;
    DeliveredEvent delivered;
    if (!readRecords && !m_commander.takeLinkEvent(deviceNo, delivered))
        return 0;
    int status = readRecords ? m_commander.peekEvent(deviceNo, delivered, delivery) : 1;
    if (delivered.undecoded && !m_stop) {
        // A record that nothing removes was reported when it was first read: it is passed over
        // until it is gone.
        if (heldRecord(deviceNo) == delivered.text)
            return 0;
        // A reply that cannot be decoded may be the late answer to an earlier request (a version
        // text) rather than the controller's oldest record: it is taken for the record only when
        // the controller delivers the same text once more.
        DeliveredEvent again;
        status = m_commander.peekEvent(deviceNo, again, delivery);
        if (again.undecoded && again.text != delivered.text)
            return 0;
        delivered = std::move(again);
    }
    if (status <= 1 && !delivered.fromLinkState)
        holdRecord(deviceNo, {}); // the controller delivered something else: the held record is gone
    if ((status != 1 && !delivered.undecoded) || m_stop)
        return status;
    if (!delivered.fromLinkState && removedBefore(deviceNo, delivered.text)) {
        // The controller was told to remove this record. It is its oldest record again only when
        // the removal did not reach it; a late answer to a read made before the removal shows it
        // too, and removing it "once more" would remove the record after it, never stored. So it
        // is taken only when a read that no late answer can have met gives it again.
        if (lateRepliesPossible(m_engine.tables().device(deviceNo), m_engine.clock().nowMs()))
            return 0;
        DeliveredEvent again;
        status = m_commander.peekEvent(deviceNo, again, delivery);
        if (again.fromLinkState)
            m_commander.restoreLinkEvent(deviceNo, again); // delivered at the next poll
        if (status != 1 || again.fromLinkState || again.text != delivered.text)
            return status == 1 ? 0 : status;
    }

    CollectedEvent event;
    event.deviceNo = deviceNo;
    event.deviceTypeNo = deviceTypeNo;
    event.linkEvent = delivered.fromLinkState;
    event.rawRecord = delivered.text;
    // A record that cannot be decoded goes to the store all the same, which keeps and reports
    // it, so that it can be removed, where a command removes it, and the records after it come.
    event.undecoded = delivered.undecoded;
    event.removable = !delivered.undecoded || !delivered.removal.empty();
    device::EventRecord& record = event.record;
    record.door = delivered.door;
    record.card = std::uint32_t(delivered.card);
    record.year = delivered.when[0];
    record.month = delivered.when[1];
    record.day = delivered.when[2];
    record.hour = delivered.when[3];
    record.minute = delivered.when[4];
    record.second = delivered.when[5];
    record.event = delivered.event;
    record.extra = delivered.extra;
    record.sequence = delivered.sequence;
    record.reader = delivered.reader;

    if (deviceTypeNo == 2 && record.event == 22) {
        // The card field holds the controller's own entry; the controller names its holder.
        char command[16];
        std::snprintf(command, sizeof command, "II%02u", record.card);
        std::string reply;
        if (m_commander.exchange(deviceNo, command, false, 0, reply) == 1 && !reply.empty())
            event.reportedHolder = QString::fromStdString(reply.substr(0, kHolderReplyMax));
    }
    EngineTables& tables = m_engine.tables();
    if (record.event == 31 || record.event == 32)
        EngineTables::setState(*tables.doors, tables.doorCount, deviceNo, record.door, record.event == 31 ? 1 : 0);
    else if (record.event == 33 || record.event == 34)
        EngineTables::setState(*tables.inputs, tables.inputCount, deviceNo, record.door, record.event == 33 ? 1 : 0);

    if (!m_worker->submit({event}).get()) {
        // Not stored: the record stays in the controller and comes again, and so does an
        // offline or online event once its link state is back.
        m_commander.restoreLinkEvent(deviceNo, delivered);
        return 0;
    }
    if (!event.removable) {
        // Reported and kept; the controller reads its oldest record only, so its later records
        // come once this one is removed there.
        holdRecord(deviceNo, delivered.text);
        return 0;
    }
    // A removal that never went out (its port was busy or down) leaves the record the
    // controller's oldest: delivered again, it is no late answer.
    Delivery removal = Delivery::Served;
    if (m_commander.acknowledgeEvent(deviceNo, delivered, &removal) != 0 && removal == Delivery::Served)
        noteRemoved(deviceNo, delivered.text);
    return 1;
}

bool PollThreads::removedBefore(int deviceNo, const std::string& text) const
{
    std::lock_guard lock(m_heldMutex);
    const auto removed = m_removedRecords.find(deviceNo);
    return removed != m_removedRecords.end()
        && std::find(removed->second.begin(), removed->second.end(), text) != removed->second.end();
}

void PollThreads::noteRemoved(int deviceNo, const std::string& text)
{
    std::lock_guard lock(m_heldMutex);
    std::deque<std::string>& removed = m_removedRecords[deviceNo];
    removed.push_back(text);
    if (removed.size() > kRemovedRecordsKept)
        removed.pop_front();
}

bool PollThreads::holdsUnremovableRecord(int deviceNo) const
{
    std::lock_guard lock(m_heldMutex);
    return m_heldRecords.count(deviceNo) > 0;
}

std::string PollThreads::heldRecord(int deviceNo) const
{
    std::lock_guard lock(m_heldMutex);
    const auto held = m_heldRecords.find(deviceNo);
    return held != m_heldRecords.end() ? held->second : std::string();
}

void PollThreads::holdRecord(int deviceNo, const std::string& text)
{
    std::lock_guard lock(m_heldMutex);
    if (text.empty())
        m_heldRecords.erase(deviceNo);
    else
        m_heldRecords[deviceNo] = text;
}

} // namespace qz::com
