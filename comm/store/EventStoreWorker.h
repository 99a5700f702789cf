#pragma once
// The database worker of the device library: one thread that owns the library's private
// connection, with the event store and the IO data export file on it. Poll threads hand it the
// events they read and wait for the answer: true once the events are committed (then, and only
// then, they acknowledge or delete them in the controller). Whatever the poll threads handed in
// while a batch was being stored is stored together in the next transaction, so many
// controllers cost one commit.
#include "EventStore.h"
#include "IoDataExport.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qz::com {

class EventStoreWorker {
public:
    struct Settings {
        QString sourceConnection; // the host's connection, cloned in the worker's thread
        QString connectionName;   // the worker's own connection
        EventStoreOptions store;
        QString programIni;       // empty: no export file
        QString programFolder;
        int maxBatch = 1000;      // events per transaction at most
        // The controllers whose export lines not known to be written when the program ended
        // this worker settles at its start (IoDataExport::recover); empty: every controller.
        QList<int> devices;
        // Export lines that could not be written are tried again this often while no punch comes.
        int exportRetryMs = 5000;
        // What became of the export lines is saved in a transaction of its own once no event has
        // come for this long (else with the next batch's).
        int exportSettleMs = 1000;
    };
    // Runs in the worker's thread after each batch: the events, what became of them, and the
    // export file's notices, for the engine to send the anti-passback commands and for the
    // monitor to show the notices. The export file's notices of its own (lines written at the
    // start or again later, lines that wait at the stop) come with an empty batch.
    using Handler = std::function<void(const std::vector<CollectedEvent>& batch, const StoreOutcome& outcome,
                                       const QStringList& exportNotices)>;

    EventStoreWorker(Settings settings, Handler handler);
    ~EventStoreWorker();
    EventStoreWorker(const EventStoreWorker&) = delete;
    EventStoreWorker& operator=(const EventStoreWorker&) = delete;

    // Queues events read from one controller; the answer tells whether they were committed
    // (false when they were not, or the worker has stopped).
    std::future<bool> submit(std::vector<CollectedEvent> events);
    // Stores what is queued, then ends the thread and closes the connection.
    void stop();

private:
    struct Submission {
        std::vector<CollectedEvent> events;
        std::promise<bool> stored;
    };
    void run();

    Settings m_settings;
    Handler m_handler;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Submission> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qz::com
