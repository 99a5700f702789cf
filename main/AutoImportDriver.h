#pragma once
// The main window's automatic import of door events: while it is switched on, a timer runs one
// attempt after another (qz/accessimport/AutoImport.h) and the third status panel and the status
// light tell how the last one went. An attempt runs in a thread of its own on a connection of its
// own, so a slow or damaged source never holds up the window; the light is yellow and the panel
// says so while it runs. An attempt waits while a manual import of the suite runs on this
// workstation, and marks itself while it runs, so that a manual import started meanwhile waits
// for it; an attempt that finds another import of punches writing to the main database (from
// another workstation) gives way and is tried again a few seconds later. A failure is told in a
// message box once, until an attempt succeeds again, and only in the panel while a manual import
// runs.
#include "qz/ImportActivity.h"
#include "qz/accessimport/AutoImport.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class QLabel;
class QThread;
class QTimer;

namespace qzmain {

class AutoImportDriver : public QObject {
    Q_OBJECT
public:
    // main: the main connection; panel and light: the status panel and the status light.
    AutoImportDriver(QSqlDatabase* main, QString programPath, QLabel* panel, QLabel* light, QObject* parent = nullptr);
    // Waits for an attempt that still runs.
    ~AutoImportDriver() override;

    // On: the first attempt follows a second later; off: no further attempt.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // The switch's own text ("AutoImportTurnOn" or "AutoImportTurnOff") and light.
    void showSwitch();
    QTimer* tmrAutoIO() const { return m_timer; }
    // Empties the reconnect time, so that the next failure notes a new one in [System]
    // DBReconnectTime.
    void clearReconnectTime() { m_reconnectTime.clear(); }
    // The clock the date window ends at.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Whether an attempt runs now.
    bool attemptRunning() const { return m_worker != nullptr; }

    // One attempt (the timer's tick): started in its own thread; its outcome is shown when it ends.
    void tmrAutoIOTimer();

    // The delay before an attempt that waits for another import looks again.
    static constexpr int kWaitSeconds = qz::accessimport::AutoImportSchedule::kWaitSeconds;

private:
    struct Attempt {
        qz::accessimport::AutoImporter::Outcome outcome = qz::accessimport::AutoImporter::Outcome::NoSource;
        qz::accessimport::EventCounts counts;
        QString error;
    };

    // Shows the outcome of an attempt and sets the timer for the next one.
    void finishAttempt(const Attempt& attempt, const char* failureKey);
    void setLight(const char* colour);
    QString text(const char* key) const;

    QSqlDatabase* m_main;
    QString m_programPath;
    QLabel* m_panel;
    QLabel* m_light;
    QTimer* m_timer;
    bool m_enabled = false;
    QString m_reconnectTime; // as noted in [System] DBReconnectTime; noted again only while empty
    qz::accessimport::AutoImporter m_importer; // used by one attempt's thread at a time
    qz::accessimport::AutoImportSchedule m_schedule;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QThread* m_worker = nullptr;
    std::unique_ptr<qz::ImportActivity> m_activity; // marks the running attempt
    std::shared_ptr<Attempt> m_attempt;
    qz::accessimport::AutoImportSettings m_settings; // of the running attempt
    QDateTime m_started;                             // the clock when it started
};

} // namespace qzmain
