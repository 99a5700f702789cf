#include "qz/accessimport/AutoImport.h"

#include "qz/KeyText.h"
#include "qz/SqliteFile.h"
#include "qz/accessimport/SourceConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qz::accessimport {

namespace {

const char* const kSystem = "System";

int period(const IniFile& ini, const PeriodRange& range, int fallback)
{
    return checkedPeriod(ini.value(QLatin1String(kSystem), QLatin1String(range.key)), range).value_or(fallback);
}

// A digest of what decides whether a source event finds its holder and door: the holder keys
// and the doors of the main database; empty when they cannot be read.
QByteArray holdersAndDoors(QSqlDatabase& main)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    QSqlQuery q(main);
    q.setForwardOnly(true);
    for (const char* sql : {"SELECT HolderNo FROM HolderData ORDER BY HolderNo",
                            "SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"}) {
        if (!q.exec(QLatin1String(sql)))
            return {};
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                digest.addData(foldedKey(q.value(i).toString()).toUtf8() + '|');
            digest.addData("\n");
        }
        digest.addData("#");
    }
    return digest.result();
}

} // namespace

std::optional<int> checkedPeriod(const QString& text, const PeriodRange& range)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < range.minimum || value > range.maximum)
        return std::nullopt;
    return value;
}

AutoImportSettings readAutoImportSettings(const IniFile& ini)
{
    const AutoImportSettings defaults;
    AutoImportSettings settings;
    settings.enabled = ini.value(QLatin1String(kSystem), QStringLiteral("EnabledAutoImport")).trimmed().toInt() == 1;
    settings.errorPeriodMinutes = period(ini, kErrorPeriod, defaults.errorPeriodMinutes);
    settings.datePeriodDays = period(ini, kDatePeriod, defaults.datePeriodDays);
    settings.alarmPeriod = period(ini, kAlarmPeriod, defaults.alarmPeriod);
    settings.periodSeconds = period(ini, kPeriod, defaults.periodSeconds);
    return settings;
}

void writeAutoImportSettings(IniFile& ini, const AutoImportSettings& settings)
{
    const QString system = QLatin1String(kSystem);
    ini.setValue(system, QStringLiteral("EnabledAutoImport"), settings.enabled ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(system, QLatin1String(kErrorPeriod.key), QString::number(settings.errorPeriodMinutes));
    ini.setValue(system, QLatin1String(kDatePeriod.key), QString::number(settings.datePeriodDays));
    ini.setValue(system, QLatin1String(kPeriod.key), QString::number(settings.periodSeconds));
    ini.setValue(system, QLatin1String(kAlarmPeriod.key), QString::number(settings.alarmPeriod));
}

QDate dateWindowStart(const QDate& today, int datePeriodDays)
{
    const int p = datePeriodDays < 1 ? 10 : datePeriodDays;
    if (p < today.day())
        return today.addDays(-p);
    const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
    const int day = previous.daysInMonth() + today.day() - p;
    return QDate(previous.year(), previous.month(), day < 1 ? 10 : day);
}

QString reconnectTime(const QTime& now, int errorPeriodMinutes)
{
    int hour = now.hour();
    int minute = now.minute() + errorPeriodMinutes;
    hour += minute / 60;
    minute %= 60;
    return QStringLiteral("%1:%2").arg(hour).arg(minute);
}

AutoImporter::AutoImporter(QString readerProgram) : m_readerProgram(std::move(readerProgram)) {}

AutoImporter::~AutoImporter() = default;

AutoImporter::Outcome AutoImporter::attempt(QSqlDatabase& main, const SourceSettings& settings, const QDate& today,
                                            int datePeriodDays, EventCounts* counts, QString* error)
{
    if (settings.path.isEmpty())
        return Outcome::NoSource;
    QByteArray head;
    QString unread;
    if (!readFileStart(settings.path, 16, &head, &unread)) {
        *error = QStringLiteral("%1: %2").arg(settings.path, unread);
        return Outcome::SourceMissing;
    }
    // An SQLite file is copied in one committed state of it, what its log holds included, under
    // the lock SQLite takes (a plain copy taken meanwhile may hold half a commit, and misses the
    // log), by the source connection (qz/punchimport/SourceDatabase.h); its state tells whether
    // anything was committed since the last run. The product's Access file is copied as it is.
    const bool sqlite = startsAsSqliteDatabase(head);
    const QFileInfo file(settings.path);
    const Stamp stamp = {file.absoluteFilePath(),
                         sqlite ? sqliteFileState(settings.path)
                                : QByteArray::number(file.size()) + ' '
                                      + QByteArray::number(file.lastModified().toMSecsSinceEpoch()),
                         dateWindowStart(today, datePeriodDays), holdersAndDoors(main)};
    if (m_lastRun && !stamp.state.isEmpty() && *m_lastRun == stamp)
        return Outcome::Unchanged;
    if (sqlite)
        return import(main, settings, stamp, today, counts, error);

    // The product's Access file is copied into a folder only this user can read and write, so
    // that it stays unlocked while it is read and nobody can put another file in its place.
    if (!m_copyFolder || !m_copyFolder->isValid())
        m_copyFolder = std::make_unique<QTemporaryDir>();
    const QString copy = m_copyFolder->filePath(QStringLiteral("KeyLedger.mdb"));
    QFile::remove(copy);
    QFile source(settings.path);
    if (!m_copyFolder->isValid() || !source.copy(copy)) {
        *error = QStringLiteral("%1: %2").arg(settings.path, source.errorString());
        return Outcome::SourceMissing;
    }
    SourceSettings copied = settings;
    copied.path = copy;
    const Outcome outcome = import(main, copied, stamp, today, counts, error);
    QFile::remove(copy);
    // The user knows the file by its own name, not by the private copy's.
    error->replace(copy, settings.path);
    return outcome;
}

AutoImporter::Outcome AutoImporter::import(QSqlDatabase& main, const SourceSettings& source, const Stamp& stamp,
                                           const QDate& today, EventCounts* counts, QString* error)
{
    auto connection = makeSourceConnection(Build::GAVREL, source, m_readerProgram, eventTables(Build::GAVREL));
    if (!connection->open(error))
        return Outcome::SourceBroken;
    FailedSide side = FailedSide::Main;
    // Another import of punches running: this attempt gives way at once and is tried again.
    const bool imported = importEventRange(Build::GAVREL, main, connection->db(), stamp.windowStart, today, counts,
                                           error, {}, &side, {});
    connection->close();
    if (!imported) {
        switch (side) {
        case FailedSide::Source:
            return Outcome::SourceBroken;
        case FailedSide::Busy:
            return Outcome::Busy;
        case FailedSide::Main:
            break;
        }
        return Outcome::ImportFailed;
    }
    m_lastRun = stamp;
    return Outcome::Completed;
}

AutoImportSchedule::Next AutoImportSchedule::after(AutoImporter::Outcome outcome, const AutoImportSettings& settings)
{
    Next next;
    next.delaySeconds = settings.periodSeconds;
    switch (outcome) {
    case AutoImporter::Outcome::Completed:
        m_notified = false;
        m_backOff = 0;
        break;
    case AutoImporter::Outcome::Unchanged:
        m_notified = false;
        m_backOff = std::min(m_backOff + kBackOffStepSeconds, kMaxBackOffSeconds);
        next.delaySeconds += m_backOff;
        break;
    case AutoImporter::Outcome::NoSource:
        break;
    case AutoImporter::Outcome::Busy:
        next.delaySeconds = kWaitSeconds;
        break;
    case AutoImporter::Outcome::SourceMissing:
    case AutoImporter::Outcome::SourceBroken:
    case AutoImporter::Outcome::ImportFailed:
        next.notify = !m_notified;
        m_notified = true;
        break;
    }
    return next;
}

} // namespace qz::accessimport
