#include "EventStoreWorker.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace qz::com {

namespace {

enum AnswerState : int { kWaiting, kStored, kNotStored };

constexpr std::chrono::milliseconds kGatherTime(1);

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
    for (Submission& submission : taken)
        submission.answer->state.store(stored ? kStored : kNotStored, std::memory_order_release);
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
        QStringList notices;
        if (!error.isEmpty())
            notices << QStringLiteral("The punches whose lines of the IO data export file were not known to be written "
                                      "when the program ended cannot be read: %1")
                           .arg(error);
        if (!pending.empty())
            notices << exporter->recover(pending).notices;
        tell(notices);
    }
    // The threads a batch's answer wakes hand in their next events within a moment of each
    // other: the next batch waits for as many of them, for a millisecond at most, so that they
    // share a transaction rather than the first of them having one of its own.
    std::size_t answered = 0;
    std::chrono::steady_clock::time_point answeredAt;
    for (;;) {
        std::vector<Submission> taken;
        {
            std::unique_lock lock(m_mutex);
            m_awaited = 1;
            const auto ready = [this] { return m_stopping || !m_queue.empty(); };
            if (exporter && exporter->pendingLines() > 0) {
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(m_settings.exportRetryMs), ready)) {
                    lock.unlock();
                    // Only the recovery is reported: the failure was when the line was kept.
                    const ExportResult retried = exporter->writePending();
                    if (retried.pending == 0)
                        tell(retried.notices);
                    continue;
                }
            } else if (exporter && exporter->unsettled()) {
                if (!m_wake.wait_for(lock, std::chrono::milliseconds(m_settings.exportSettleMs), ready)) {
                    lock.unlock();
                    QStringList notices;
                    exporter->settleLines(&notices);
                    tell(notices);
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
            planner = [&exporter](const std::vector<StoredPunch>& punches, ExportLineChanges& changes) {
                exporter->plan(punches, changes);
            };
        const StoreOutcome outcome = store.store(batch, planner);
        QStringList exportNotices;
        if (exporter)
            exportNotices = exporter->finish(outcome.mayAcknowledge).notices;
        if (m_handler)
            m_handler(batch, outcome, exportNotices);
        answer(taken, outcome.mayAcknowledge);
        answered = taken.size();
        answeredAt = std::chrono::steady_clock::now();
    }
}

} // namespace qz::com
