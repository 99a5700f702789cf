#include "EventStoreWorker.h"

#include <chrono>
#include <optional>

namespace qz::com {

EventStoreWorker::EventStoreWorker(Settings settings, Handler handler)
    : m_settings(std::move(settings)), m_handler(std::move(handler)), m_thread([this] { run(); })
{
}

EventStoreWorker::~EventStoreWorker()
{
    stop();
}

std::future<bool> EventStoreWorker::submit(std::vector<CollectedEvent> events)
{
    Submission submission{std::move(events), {}};
    std::future<bool> answer = submission.stored.get_future();
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            submission.stored.set_value(false);
            return answer;
        }
        m_queue.push_back(std::move(submission));
    }
    m_wake.notify_one();
    return answer;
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
    for (;;) {
        std::vector<Submission> taken;
        {
            std::unique_lock lock(m_mutex);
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
            std::size_t events = 0;
            while (!m_queue.empty() && (taken.empty() || events + m_queue.front().events.size() <= std::size_t(m_settings.maxBatch))) {
                events += m_queue.front().events.size();
                taken.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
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
        for (Submission& submission : taken)
            submission.stored.set_value(outcome.mayAcknowledge);
    }
}

} // namespace qz::com
