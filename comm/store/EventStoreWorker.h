#pragma once
// The database worker of the device library: one thread that owns the library's private
// connection, with the event store and the IO data export file on it. Poll threads hand it the
// events they read and wait for the answer: true once the events are committed (then, and only
// then, they acknowledge or delete them in the controller). Whatever the poll threads handed in
// while a batch was being stored is stored together in the next transaction, so many
// controllers cost one commit. Waking a waiting thread costs its waker a system call, and longer
// when that thread's processor sleeps: the worker wakes a few of a batch's poll threads, about
// the square root of their number, and each of them wakes its share of the others, rather than
// the worker paying for every controller of every batch. With the IO data export file on a
// database server, a batch's lines are appended and synced, and then its poll threads answered,
// in a thread of its own while the worker stores the next batch; the next batch's lines are
// placed once those appends are done.
#include "EventStore.h"
#include "IoDataExport.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
        // Export lines that could not be written, or what became of lines when the database
        // refused to be told, are tried again this often while no punch comes.
        int exportRetryMs = 5000;
    };
    // Runs in the worker's thread after each batch: the events, what became of them, and the
    // export file's notices, for the engine to send the anti-passback commands and for the
    // monitor to show the notices. The export file's notices of its own (what the start finds of
    // the lines of punches stored before, told before it saves its decision, lines written at the
    // start or again later, lines that wait at the stop, and on a database server those of a
    // batch's appends) come with an empty batch.
    using Handler = std::function<void(const std::vector<CollectedEvent>& batch, const StoreOutcome& outcome,
                                       const QStringList& exportNotices)>;

    EventStoreWorker(Settings settings, Handler handler);
    ~EventStoreWorker();
    EventStoreWorker(const EventStoreWorker&) = delete;
    EventStoreWorker& operator=(const EventStoreWorker&) = delete;

    struct Answer;
    // What submit() gives back: get() waits for the answer, which tells whether the events
    // were committed (false when they were not, or the worker has stopped), and wakes the
    // threads this one's answer is passed on to. A receipt dropped unread waits for its answer
    // all the same, so that it passes it on.
    class [[nodiscard]] Receipt {
    public:
        explicit Receipt(std::shared_ptr<Answer> answer) : m_answer(std::move(answer)) {}
        Receipt(Receipt&&) = default;
        Receipt& operator=(Receipt&&) = delete;
        ~Receipt();
        bool get();

    private:
        std::shared_ptr<Answer> m_answer;
    };

    // Queues events read from one controller.
    Receipt submit(std::vector<CollectedEvent> events);
    // Stores what is queued, then ends the thread and closes the connection.
    void stop();

private:
    struct Submission {
        std::vector<CollectedEvent> events;
        std::shared_ptr<Answer> answer;
    };
    void run();
    // Answers the submissions of a batch and wakes the threads of the first few, which wake
    // the others (see the file comment).
    static void answer(std::vector<Submission>& taken, bool stored);

    Settings m_settings;
    Handler m_handler;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Submission> m_queue;
    std::size_t m_queuedEvents = 0;
    // How many submissions the worker waits for (submit() wakes it when they are queued).
    std::size_t m_awaited = 1;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qz::com
