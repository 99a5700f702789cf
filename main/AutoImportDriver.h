#pragma once
// The main window's automatic import of door events: while it is switched on, a timer runs one
// attempt after another (qz/accessimport/AutoImport.h) and the third status panel and the status
// light tell how the last one went. A failure is told in a message box once, until an attempt
// succeeds again.
#include "qz/accessimport/AutoImport.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>

#include <functional>

class QLabel;
class QTimer;

namespace qzmain {

class AutoImportDriver : public QObject {
    Q_OBJECT
public:
    // main: the main connection; panel and light: the status panel and the status light.
    AutoImportDriver(QSqlDatabase* main, QString programPath, QLabel* panel, QLabel* light, QObject* parent = nullptr);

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

    // One attempt (the timer's tick).
    void tmrAutoIOTimer();

private:
    void setLight(const char* colour);
    QString text(const char* key) const;

    QSqlDatabase* m_main;
    QString m_programPath;
    QLabel* m_panel;
    QLabel* m_light;
    QTimer* m_timer;
    bool m_enabled = false;
    QString m_reconnectTime; // as noted in [System] DBReconnectTime; noted again only while empty
    qz::accessimport::AutoImporter m_importer;
    qz::accessimport::AutoImportSchedule m_schedule;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace qzmain
