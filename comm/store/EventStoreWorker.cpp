#include "EventStoreWorker.h"

#include "qz/SqlDialect.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace qz::com {

namespace {

enum AnswerState : int { kWaiting, kStored, kNotStored };

constexpr std::chrono::milliseconds kGatherTime(1);

// A thread that runs one job at a time for the worker.
class Background {
public:
    Background() : m_thread([this] { run(); }) {}
    ~Background()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Runs the job once the one before it has run.
    void start(std::function<void()> job)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_job; });
            m_job = std::move(job);
        }
        m_changed.notify_all();
    }
    // Waits until the job started last has run.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_job; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_job || m_ending; });
            if (!m_job)
                return;
            lock.unlock();
            m_job();
            lock.lock();
            m_job = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace

struct EventStoreWorker::Answer {
    std::atomic<int> state{kWaiting};
    // The answers of the same batch whose threads the thread of this one wakes; written before
    // the state is.
    std::vector<std::shared_ptr<Answer>> passOn;
};

EventStoreWorker::Receipt::~Receipt()
{
    if (m_answer)
        get();
}

bool EventStoreWorker::Receipt::get()
{
    int state = m_answer->state.load(std::memory_order_acquire);
    while (state == kWaiting) {
        m_answer->state.wait(kWaiting, std::memory_order_acquire);
        state = m_answer->state.load(std::memory_order_acquire);
    }
    for (const std::shared_ptr<Answer>& next : m_answer->passOn)
        next->state.notify_one();
    m_answer->passOn.clear();
    return state == kStored;
}

void EventStoreWorker::answer(std::vector<Submission>& taken, bool stored)
{
    // The first leaders answers are woken here; each of them passes the answer on to every
    // leaders-th of the others.
    std::size_t leaders = 0;
    while (leaders * leaders < taken.size())
        ++leaders;
    for (std::size_t i = leaders; i < taken.size(); ++i)
        taken[i % leaders].answer->passOn.push_back(taken[i].answer);
    // The others' answers are stored before the leaders': a leader whose thread reads its answer
    // at once (it was not waiting yet) passes it on straight away, and a thread woken before its
    // own answer is stored would wait on, with no one left to wake it.
    for (std::size_t i = taken.size(); i-- > 0;)
        taken[i].answer->state.store(stored ? kStored : kNotStored, std::memory_order_release);
    for (std::size_t i = 0; i < leaders; ++i)
        taken[i].answer->state.notify_one();
}

EventStoreWorker::EventStoreWorker(Settings settings, Handler handler)
    : m_settings(std::move(settings)), m_handler(std::move(handler)), m_thread([this] { run(); })
{
}

EventStoreWorker::~EventStoreWorker()
{
    stop();
}

EventStoreWorker::Receipt EventStoreWorker::submit(std::vector<CollectedEvent> events)
{
    auto answer = std::make_shared<Answer>();
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            answer->state.store(kNotStored);
            return Receipt(answer);
        }
        m_queuedEvents += events.size();
        m_queue.push_back({std::move(events), answer});
        // The worker is woken once what it waits for has come, not by every thread.
        if (m_queue.size() < m_awaited && m_queuedEvents < std::size_t(m_settings.maxBatch))
            return Receipt(answer);
    }
    m_wake.notify_one();
    return Receipt(answer);
}

void EventStoreWorker::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void EventStoreWorker::run()
{
    // The connection, the store and the export file live in this thread only.
    EventStore store(m_settings.sourceConnection, m_settings.connectionName, m_settings.store);
    std::optional<IoDataExport> exporter;
    if (!m_settings.programIni.isEmpty())
        exporter.emplace(m_settings.programIni, m_settings.programFolder, store);
    const auto tell = [this](const QStringList& notices) {
        if (!notices.isEmpty() && m_handler)
            m_handler({}, StoreOutcome{}, notices);
    };
    if (exporter) {
        // Punches stored before the program ended whose lines are not known to be written.
        QString error;
        const std::vector<PendingExport> pending = store.pendingExports(m_settings.devices, &error);
        if (!error.isEmpty())
            tell({QStringLiteral("The punches whose lines of the IO data export file were not known to be written "
                                 "when the program ended cannot be read: %1")
                      .arg(error)});
        if (!pending.empty())
            tell(exporter->recover(pending, tell).notices);
    }
    // The threads a batch's answer wakes hand in their next events within a moment of each
    // other: the next batch waits for as many of them, for a millisecond at most, so that they
    // share a transaction rather than the first of them having one of its own.
    std::size_t answered = 0;
    std::chrono::steady_clock::time_point answeredAt;
    // On a database server a batch's lines are appended to the export file, and then its poll
    // threads answered, in a thread of their own while the next batch is stored: the appends and
    // their sync take as long as a few round trips to the server. What became of the lines is
    // taken in before the next batch's lines are planned, and its notices told then, or before
    // the worker waits or stops. On SQLite the commit syncs the disk in this thread
    // itself, and a sync of the export file alongside only makes each wait for the other: the
    // lines are appended before the poll threads are answered.
    const bool onServer = qz::SqlDialect::of(store.database()).kind() != qz::SqlDialect::SQLite;
    struct Appends {
        ExportWrite write;
        std::vector<Submission> taken;
        bool stored = false;
    } appends;
    std::optional<Background> appender;
    bool appending = false;
    // The database refused the last transaction of its own that saved what became of the lines.
    bool settleRefused = false;
    QStringList appendNotices;
    const auto takeInAppends = [&] {
        if (!appending)
            return;
        appender->wait();
        appending = false;
        appendNotices << exporter->endWrite(appends.write).notices;
        answeredAt = std::chrono::steady_clock::now();
    };
    for (;;) {
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            idle = m_queue.empty();
        }
        if (idle && appending) {
            takeInAppends();
            tell(std::exchange(appendNotices, {}));
        }
        std::vector<Submission> taken;
        {
            std::unique_lock lock(m_mutex);
            m_awaited = 1;
            const auto ready = [this] { return m_stopping || !m_queue.empty(); };
            if (exporter && exporter->unsettled() && !settleRefused) {
                // Idle: what became of the lines is saved at once, once the threads just answered
                // have had their moment to hand in their next events (whose transaction takes it).
                if (!m_wake.wait_until(lock, answeredAt + kGatherTime, ready)) {
                    lock.unlock();
                    QStringList notices;
                    settleRefused = !exporter->settleLines(&notices);
                    tell(notices);
                    continue;
                }
            } else if (exporter && (exporter->pendingLines() > 0 || exporter->unsettled())) {
                // Lines that wait, or what the database refused to be told of them, are tried
                // again every so often while no punch comes.
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(m_settings.exportRetryMs), ready)) {
                    lock.unlock();
                    if (exporter->pendingLines() > 0) {
                        // Only the recovery is reported: the failure was when the line was kept.
                        const ExportResult retried = exporter->writePending();
                        if (retried.pending == 0)
                            tell(retried.notices);
                    } else {
                        QStringList notices;
                        settleRefused = !exporter->settleLines(&notices);
                        tell(notices);
                    }
                    continue;
                }
            } else {
                m_wake.wait(lock, ready);
            }
            if (m_queue.empty()) {
                lock.unlock();
                if (exporter) {
                    // A last try; what still waits is told before the connection closes.
                    QStringList notices;
                    if (exporter->pendingLines() > 0)
                        notices << exporter->writePending().notices;
                    if (exporter->unsettled())
                        exporter->settleLines(&notices);
                    const QString waiting = exporter->stopNotice();
                    if (!waiting.isEmpty())
                        notices << waiting;
                    tell(notices);
                }
                break;
            }
            m_awaited = std::max<std::size_t>(1, answered);
            m_wake.wait_until(lock, answeredAt + kGatherTime, [&] {
                return m_stopping || m_queue.size() >= m_awaited || m_queuedEvents >= std::size_t(m_settings.maxBatch);
            });
            std::size_t events = 0;
            while (!m_queue.empty() && (taken.empty() || events + m_queue.front().events.size() <= std::size_t(m_settings.maxBatch))) {
                events += m_queue.front().events.size();
                taken.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
            m_queuedEvents -= events;
        }
        std::vector<CollectedEvent> batch;
        for (const Submission& submission : taken)
            batch.insert(batch.end(), submission.events.begin(), submission.events.end());
        // While the export is on, the batch's transaction notes each punch's line, and what
        // became of the lines written before; the lines are written once it is committed.
        ExportPlanner planner;
        if (exporter)
            planner = [&](const std::vector<StoredPunch>& punches, ExportLineChanges& changes) {
                takeInAppends();
                // The notices of those appends are told before this transaction removes the rows
                // of the lines they name: a kill right after its commit must not take their only
                // word.
                tell(std::exchange(appendNotices, {}));
                exporter->plan(punches, changes);
            };
        const StoreOutcome outcome = store.store(batch, planner);
        settleRefused = false;
        answered = taken.size();
        if (!exporter) {
            if (m_handler)
                m_handler(batch, outcome, {});
            answer(taken, outcome.mayAcknowledge);
            answeredAt = std::chrono::steady_clock::now();
            continue;
        }
        takeInAppends();
        ExportWrite write = exporter->startWrite(outcome.mayAcknowledge);
        const bool alongside = onServer && !write.empty();
        if (!alongside) {
            write.perform();
            appendNotices << exporter->endWrite(write).notices;
        }
        if (m_handler)
            m_handler(batch, outcome, std::exchange(appendNotices, {}));
        if (!alongside) {
            answer(taken, outcome.mayAcknowledge);
            answeredAt = std::chrono::steady_clock::now();
            continue;
        }
        appends = {std::move(write), std::move(taken), outcome.mayAcknowledge};
        if (!appender)
            appender.emplace();
        appending = true;
        appender->start([&appends] {
            appends.write.perform();
            answer(appends.taken, appends.stored);
        });
    }
}

} // namespace qz::com
