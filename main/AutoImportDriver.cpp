/*
 * Runs one import attempt after another in a worker thread and shows on a panel and a light how
 * each went. A tick of the timer either puts itself off, refuses settings it cannot decode, or
 * starts the worker, whose end leads to finishAttempt(); each of these ways sets the timer again
 * while the switch is on. A set m_worker means that an attempt is under way, and it is set and
 * cleared only in the driver's own thread. The worker touches no widget: it leaves its result in a
 * shared Attempt, which is read once the thread has ended.
 */
#include "AutoImportDriver.h"

#include "ShellCalls.h"

#include "qz/MainDatabase.h"
#include "qz/SqlDialect.h"
#include "qz/mdb/ReaderProcess.h"

#include <QLabel>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace qzmain {

using namespace qz::accessimport;

// File names are appended to programPath directly, so it must end with a separator. The class
// declares m_programPath before m_importer, which is why the importer can be built from it here.
AutoImportDriver::AutoImportDriver(QSqlDatabase* main, QString programPath, QLabel* panel, QLabel* light, QObject* parent)
    : QObject(parent),
      m_main(main),
      m_programPath(std::move(programPath)),
      m_panel(panel),
      m_light(light),
      m_timer(new QTimer(this)),
      m_importer(m_programPath + QLatin1String(qz::mdb::kReaderProgram))
{
    m_timer->setObjectName(QStringLiteral("tmrAutoIO"));
    // The next tick is set only when an attempt is over or put off, so a long attempt does not let
    // ticks pile up behind it.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &AutoImportDriver::tmrAutoIOTimer);
    // A time noted by an earlier run counts as noted, so a failure in this run does not replace
    // it.
    m_reconnectTime = qz::IniFile::read(m_programPath + QLatin1String("QZMain.ini"), QStringLiteral("System"),
                                        QStringLiteral("DBReconnectTime"));
}

AutoImportDriver::~AutoImportDriver()
{
    if (m_worker) {
        // The thread uses m_importer through a plain pointer, so it must end before the members
        // are destroyed. This blocks for as long as the attempt still takes.
        m_worker->wait();
        delete m_worker;
    }
}

QString AutoImportDriver::text(const char* key) const
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kShellLanguageSection);
    // Without a message function the key itself is shown, so the panel is never left blank for
    // want of a translation.
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromLatin1(key);
}

void AutoImportDriver::setLight(const char* colour)
{
    m_light->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;").arg(QLatin1String(colour)));
}

void AutoImportDriver::showSwitch()
{
    m_panel->setText(text(m_enabled ? "AutoImportTurnOn" : "AutoImportTurnOff"));
    setLight(m_enabled ? "yellow" : "fuchsia");
}

void AutoImportDriver::setEnabled(bool on)
{
    // Switching off does not break off a running attempt: finishAttempt() reads this flag at its
    // end and then leaves the timer unset.
    m_enabled = on;
    // A running attempt ends on its own and sets the timer then.
    if (on && !m_worker)
        m_timer->start(AutoImportSchedule::kFirstDelaySeconds * 1000);
    else
        m_timer->stop();
    showSwitch();
}

void AutoImportDriver::tmrAutoIOTimer()
{
    // A second attempt at the same time would share m_importer and overwrite m_worker.
    if (!m_enabled || m_worker)
        return;
    // A manual import of the suite runs: the attempt waits for it to end.
    if (qz::ImportActivity::running(m_programPath)) {
        // This wait is not an attempt: the schedule is not told of it, and the light keeps its
        // colour.
        m_panel->setText(text("AutoImportWaits"));
        m_timer->start(kWaitSeconds * 1000);
        return;
    }
    // The settings, and the key store they are encoded with, are read afresh at every attempt:
    // the setup tool may have changed either since the program started.
    if (qz::GetDESKey)
        qz::GetDESKey();
    const qz::IniFile ini(m_programPath + QLatin1String("QZMain.ini"));
    m_settings = readAutoImportSettings(ini);
    SettingsCodec codec;
    // A value that cannot be decoded is returned as none rather than as empty text, so that the
    // two stay distinct.
    codec.decode = [](const QString& stored) -> std::optional<QString> {
        QString plain;
        if (!qz::decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    QStringList undecodable;
    const SourceSettings source = loadSourceSettings(ini, Build::GAVREL, codec, &undecodable);
    // Taken once, so that the date window and a noted reconnect time rest on the same moment even
    // when the attempt runs past midnight.
    m_started = m_clock();
    // No thread is started, but the refusal goes through finishAttempt() as a broken source, so
    // that the light, the notice and the next delay follow as for other failures.
    if (!undecodable.isEmpty()) {
        Attempt refused;
        refused.outcome = AutoImporter::Outcome::SourceBroken;
        refused.error = text("AutoImportSettingsUnreadable")
                            .arg(qz::programCaption(programCode(Build::GAVREL, ImportProgram::Parameter)));
        finishAttempt(refused, "AutoImportSettingsError");
        return;
    }

    m_panel->setText(text("ImportIOData"));
    setLight("yellow");
    // A manual import started while the attempt runs waits for it.
    m_activity = std::make_unique<qz::ImportActivity>(m_programPath, qz::ImportActivity::Kind::Automatic);
    // The attempt works on a connection of its own to the main database, opened in its thread.
    auto attempt = std::make_shared<Attempt>();
    m_attempt = attempt;
    // A Qt connection may be used only in the thread that created it, so the worker gets the name
    // and clones the connection there. The other settings are handed over as copies.
    const QString mainName = m_main->connectionName();
    AutoImporter* importer = &m_importer;
    const QDate today = m_started.date();
    const int days = m_settings.datePeriodDays;
    m_worker = QThread::create([attempt, mainName, importer, source, today, days] {
        const QString name = QStringLiteral("auto-import-") + QUuid::createUuid().toString();
        {
            // The inner block ends the life of db before removeDatabase(), which must not run
            // while a connection object still uses the name.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(mainName, name);
            // SQLite then waits up to 10 seconds for another connection's lock instead of failing
            // at once. The option takes effect only when set before open().
            if (qz::SqlDialect::of(db).kind() == qz::SqlDialect::SQLite)
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                attempt->outcome = AutoImporter::Outcome::ImportFailed;
                attempt->error = db.lastError().text();
            } else {
                attempt->outcome = importer->attempt(db, source, today, days, &attempt->counts, &attempt->error);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // With this as context the handler runs in the driver's thread, where widgets may be touched.
    connect(m_worker, &QThread::finished, this, [this] {
        // The signal is sent just before the thread has fully ended, and a running QThread must
        // not be deleted.
        m_worker->wait();
        delete m_worker;
        // Cleared before finishAttempt() sets the timer: a tick that found m_worker still set
        // would return without setting another, and the attempts would stop.
        m_worker = nullptr;
        m_activity.reset();
        const std::shared_ptr<Attempt> attempt = std::move(m_attempt);
        finishAttempt(*attempt, attempt->outcome == AutoImporter::Outcome::ImportFailed ? "AutoImportError"
                                                                                        : "GAVRELDBConnectError");
    });
    m_worker->start();
}

void AutoImportDriver::finishAttempt(const Attempt& attempt, const char* failureKey)
{
    // Asked once for each ended attempt, whatever its outcome, since the schedule remembers
    // whether a failure was told.
    const AutoImportSchedule::Next next = m_schedule.after(attempt.outcome, m_settings);
    switch (attempt.outcome) {
    case AutoImporter::Outcome::NoSource:
        showSwitch();
        break;
    // The light stays yellow, as the start of the attempt set it.
    case AutoImporter::Outcome::Busy:
        m_panel->setText(text("AutoImportWaits"));
        break;
    case AutoImporter::Outcome::Unchanged:
        m_panel->setText(text("NoNewIOData"));
        setLight("lime");
        break;
    case AutoImporter::Outcome::Completed:
        m_panel->setText(eventCountsText(text("AutoImportCounts"), attempt.counts, text("AutoImportFailedRows")));
        setLight("lime");
        break;
    case AutoImporter::Outcome::SourceMissing:
    case AutoImporter::Outcome::SourceBroken:
    case AutoImporter::Outcome::ImportFailed:
        m_panel->setText(text(failureKey) + QLatin1Char(' ') + attempt.error);
        setLight("red");
        // A failure notes its reconnect time while none is noted.
        if (m_reconnectTime.isEmpty()) {
            // Counted from the start of the attempt, not its end. A later success does not empty
            // it; only clearReconnectTime() does.
            m_reconnectTime = reconnectTime(m_started.time(), m_settings.errorPeriodMinutes);
            qz::IniFile::write(m_programPath + QLatin1String("QZMain.ini"), QStringLiteral("System"),
                               QStringLiteral("DBReconnectTime"), m_reconnectTime);
        }
        // The first failure of a spell is told once; while a manual import runs only the panel
        // tells it, and the box waits for a later failure.
        if (next.notify) {
            if (qz::ImportActivity::running(m_programPath))
                m_schedule.forgetNotice();
            else
                showMessage(failureKey, "SystemMessage", 64);
        }
        break;
    }
    // Every outcome comes through here, which keeps the attempts going; a delay of 60 seconds
    // becomes 60000 milliseconds.
    if (m_enabled)
        m_timer->start(next.delaySeconds * 1000);
    else // switched off while the attempt ran
        showSwitch();
}

} // namespace qzmain
