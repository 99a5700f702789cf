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
        exporter.emplace(m_settings.programIni, m_settings.programFolder);
    // Punches stored before the program stopped, whose lines may not have been written: each
    // line its file does not hold yet is written now.
    const std::vector<StoredPunch> unexported = store.unexportedPunches(m_settings.devices);
    if (!unexported.empty()) {
        QStringList notices;
        for (const StoredPunch& punch : unexported) {
            if (!exporter)
                break;
            const ExportResult result = exporter->exportPunch(store.database(), punch, true);
            if (!result.notice.isEmpty() && !notices.contains(result.notice))
                notices << result.notice;
        }
        store.punchesExported(unexported);
        QString error;
        if (!store.saveExportState(&error))
            notices << QStringLiteral("The export state of stored punches cannot be saved: %1").arg(error);
        if (!notices.isEmpty() && m_handler)
            m_handler({}, StoreOutcome{}, notices);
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
                    if (retried.pending == 0 && m_handler)
                        m_handler({}, StoreOutcome{}, {retried.notice});
                    continue;
                }
            } else {
                m_wake.wait(lock, ready);
            }
            if (m_queue.empty()) {
                lock.unlock();
                // What the last batches exported is saved before the connection closes.
                QString error;
                if (!store.saveExportState(&error) && m_handler)
                    m_handler({}, StoreOutcome{}, {QStringLiteral("The export state of stored punches cannot be saved: %1").arg(error)});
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
        const StoreOutcome outcome = store.store(batch);
        QStringList exportNotices;
        if (exporter) {
            // The punches of a committed batch, in the order they were stored.
            for (const StoredPunch& punch : outcome.punches) {
                const ExportResult result = exporter->exportPunch(store.database(), punch);
                if (!result.notice.isEmpty() && !exportNotices.contains(result.notice))
                    exportNotices << result.notice;
            }
        }
        // Saved with the next batch: a separate commit for it would cost as much as the batch.
        store.punchesExported(outcome.punches);
        if (m_handler)
            m_handler(batch, outcome, exportNotices);
        for (Submission& submission : taken)
            submission.stored.set_value(outcome.mayAcknowledge);
    }
}

} // namespace qz::com
