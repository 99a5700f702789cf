#include "AutoImportDriver.h"

#include "ShellCalls.h"

#include "qz/MainDatabase.h"
#include "qz/mdb/ReaderProcess.h"

#include <QLabel>
#include <QTimer>

namespace qzmain {

using namespace qz::accessimport;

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
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &AutoImportDriver::tmrAutoIOTimer);
    m_reconnectTime = qz::IniFile::read(m_programPath + QLatin1String("QZMain.ini"), QStringLiteral("System"),
                                        QStringLiteral("DBReconnectTime"));
}

QString AutoImportDriver::text(const char* key) const
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kShellLanguageSection);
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
    m_enabled = on;
    if (on)
        m_timer->start(AutoImportSchedule::kFirstDelaySeconds * 1000);
    else
        m_timer->stop();
    showSwitch();
}

void AutoImportDriver::tmrAutoIOTimer()
{
    if (!m_enabled)
        return;
    const qz::IniFile ini(m_programPath + QLatin1String("QZMain.ini"));
    const AutoImportSettings settings = readAutoImportSettings(ini);
    SettingsCodec codec;
    codec.decode = [](const QString& stored) -> std::optional<QString> {
        QString plain;
        if (!qz::decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    const SourceSettings source = loadSourceSettings(ini, Build::GAVREL, codec);
    if (!source.path.isEmpty()) {
        m_panel->setText(text("ImportIOData"));
        m_panel->repaint();
    }
    EventCounts counts;
    QString error;
    const QDateTime now = m_clock();
    const AutoImporter::Outcome outcome =
        m_importer.attempt(*m_main, source, now.date(), settings.datePeriodDays, &counts, &error);
    const AutoImportSchedule::Next next = m_schedule.after(outcome, settings);
    switch (outcome) {
    case AutoImporter::Outcome::NoSource:
        showSwitch();
        break;
    case AutoImporter::Outcome::Unchanged:
        m_panel->setText(text("NoNewIOData"));
        setLight("lime");
        break;
    case AutoImporter::Outcome::Completed:
        m_panel->setText(eventCountsText(text("AutoImportCounts"), counts));
        setLight("lime");
        break;
    case AutoImporter::Outcome::SourceMissing:
    case AutoImporter::Outcome::SourceBroken:
    case AutoImporter::Outcome::ImportFailed:
        m_panel->setText(text(outcome == AutoImporter::Outcome::ImportFailed ? "AutoImportError" : "GAVRELDBConnectError")
                         + QLatin1Char(' ') + error);
        setLight("red");
        // A failure notes its reconnect time while none is noted.
        if (m_reconnectTime.isEmpty()) {
            m_reconnectTime = reconnectTime(now.time(), settings.errorPeriodMinutes);
            qz::IniFile::write(m_programPath + QLatin1String("QZMain.ini"), QStringLiteral("System"),
                               QStringLiteral("DBReconnectTime"), m_reconnectTime);
        }
        // The first failure of a spell is told once.
        if (next.notify) {
            showMessage(outcome == AutoImporter::Outcome::ImportFailed ? "AutoImportError" : "GAVRELDBConnectError",
                        "SystemMessage", 64);
        }
        break;
    }
    if (m_enabled)
        m_timer->start(next.delaySeconds * 1000);
}

} // namespace qzmain
