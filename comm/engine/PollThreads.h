#pragma once
// The poll threads of the device engine: one TDeviceInoutDataThread per polled controller asks
// its controller for the oldest event at the period of its family and hands each event to the
// database worker (EventStoreWorker). The record stays in the controller until the worker has
// committed it; only then is it acknowledged or deleted there, so an event the database could
// not take comes again at the next poll. A record the controller was told to remove before, which
// a late answer to an earlier read may show as well, is taken again only from a read that no late
// answer can have met: a removal command reaches only the record that was stored.
//
// After three failed polls in a row a thread stops polling and marks its controller newly
// offline. A poll fails when its request went out and got no good answer, or its line is down;
// a poll that its busy port never sent (also one passed over because the controller still owed
// the answer to an earlier request) is simply made again at the next period, and costs the line
// nothing. An offline controller is polled again after a wait that grows from 30 s by 5 s
// up to 180 s (a transport that finds the port working again shortens it); one failed poll then
// takes it offline again, so that a controller that stays silent costs its line one time-out
// per wait. Every wait reads the engine's poll clock and ends early when the threads are
// stopped.
#include "Clock.h"
#include "DeviceCommander.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qz::com {

class Engine;
class EventStoreWorker;

class PollThreads {
public:
    // worker: where the events go; null when the host lent no database connection (the threads
    // then read no events).
    PollThreads(Engine& engine, EventStoreWorker* worker);
    ~PollThreads();
    PollThreads(const PollThreads&) = delete;
    PollThreads& operator=(const PollThreads&) = delete;

    // Starts a thread for every loaded controller on a port 1..1000 whose type is polled.
    void start();
    // Asks every thread to end and waits for them.
    void stop();
    // The first thread (lowest DeviceNo) of the port polls again at once; a re-arm wait of 10 s.
    void wakePortPoller(int portNo);

    // The poll period of a controller type; 0 for a type that is not polled.
    static int periodMs(int deviceTypeNo);

    // Reads the controller's oldest event and stores it: 1 an event was read and stored (or a
    // record that cannot be read, delivered twice alike, was kept and reported, and removed all
    // the same); 0 no event, polling paused, no database, the event could not be stored (it
    // stays in the controller), the record cannot be read and nothing removes it (reported
    // once, and kept), or a record the controller was told to remove came again and is not yet
    // shown again by a read no late answer can have met; 2..6 the communication failed, and
    // delivery tells whether the controller failed or its port was too busy to ask it.
    // With readRecords false only a pending offline or online event is stored; the controller is
    // not asked for a record.
    int storeDeviceEvent(int deviceNo, int deviceTypeNo, Delivery* delivery = nullptr, bool readRecords = true);
    // Whether the controller's oldest record could not be read and nothing removes it (a type-2
    // record of version 5 or higher without its sequence): it was reported, and the controller is
    // read again only after a longer wait.
    bool holdsUnremovableRecord(int deviceNo) const;

private:
    class TDeviceInoutDataThread;

    // The held record of a controller (empty: none); an empty text holds none.
    std::string heldRecord(int deviceNo) const;
    void holdRecord(int deviceNo, const std::string& text);
    // Whether the controller was told to remove a record of this text, among the last ones it was
    // told to remove; noteRemoved remembers one.
    bool removedBefore(int deviceNo, const std::string& text) const;
    void noteRemoved(int deviceNo, const std::string& text);

    Engine& m_engine;
    EventStoreWorker* m_worker;
    DeviceCommander m_commander;
    std::atomic<bool> m_stop{false};
    // On the system clock the threads' waits end at once when they are stopped.
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    std::vector<std::unique_ptr<TDeviceInoutDataThread>> m_threads; // in DeviceNo order
    // The text of each controller's oldest record that was reported and cannot be removed, and of
    // the records it was last told to remove, oldest first.
    mutable std::mutex m_heldMutex;
    std::map<int, std::string> m_heldRecords;
    std::map<int, std::deque<std::string>> m_removedRecords;
};

} // namespace qz::com
