#pragma once
// The main window's automatic import of the GAVREL product's door events: each attempt copies
// the source file named by [GAVRELDatabase] into a private folder and reads the copy (an SQLite
// file copied in one committed state by SQLite's backup, what its log holds included, so that the
// file is locked only while the copy is made and its program writes it freely meanwhile; an
// Access file copied as it is) and imports the events of a sliding window of recent days
// (qz/accessimport/EventImport.h), so punches are never doubled.
//
// The periods of [System] (EnabledAutoImport, DatePeriod, DBPeriod, DBErrorPeriod,
// AlarmPeriod) are checked where they are read and where they are typed: a value outside its
// range is refused by the settings window and read as its default.
#include "qz/IniFile.h"
#include "qz/accessimport/EventImport.h"
#include "qz/accessimport/SourceSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTime>

#include <memory>
#include <optional>

namespace qz::accessimport {

struct AutoImportSettings {
    bool enabled = false;
    int errorPeriodMinutes = 60; // DBErrorPeriod, 0 to 6000
    int datePeriodDays = 10;     // DatePeriod, 1 to 30
    int alarmPeriod = 5;         // AlarmPeriod, 0 to 6000
    int periodSeconds = 120;     // DBPeriod, 120 to 6000
};

// A period's name, its ranges and its text as the settings window writes it.
struct PeriodRange {
    const char* key;
    int minimum;
    int maximum;
};
inline constexpr PeriodRange kErrorPeriod = {"DBErrorPeriod", 0, 6000};
inline constexpr PeriodRange kDatePeriod = {"DatePeriod", 1, 30};
inline constexpr PeriodRange kAlarmPeriod = {"AlarmPeriod", 0, 6000};
inline constexpr PeriodRange kPeriod = {"DBPeriod", 120, 6000};

// The whole number of a typed period when it lies within its range.
std::optional<int> checkedPeriod(const QString& text, const PeriodRange& range);

// [System] of the program ini; a missing key or a value outside its range gives the default.
AutoImportSettings readAutoImportSettings(const IniFile& ini);
void writeAutoImportSettings(IniFile& ini, const AutoImportSettings& settings);

// The first day of the date window: today less the period, but never before the previous
// month; a period reaching further starts on the 10th of the previous month.
QDate dateWindowStart(const QDate& today, int datePeriodDays);
// The reconnect time noted after a connection error: now plus the error period, "H:M" without
// leading zeros, the hour not wrapped at 24.
QString reconnectTime(const QTime& now, int errorPeriodMinutes);

class AutoImporter {
public:
    enum class Outcome {
        NoSource,      // no source file is set
        SourceMissing, // the source file cannot be read or copied (missing, unreadable)
        SourceBroken,  // the file cannot be read as the product's database (damaged, or kept
                       // locked by another program for the whole busy wait: in use)
        Unchanged,     // the source file (what its log holds included), the date window and
                       // the main database's holders and doors are as at the last completed run
        Completed,     // the events of the window were imported
        ImportFailed,  // the main database refused the import; nothing was stored
        Busy,          // another import of punches runs on the main database; nothing was stored
    };

    // readerProgram: the reader program of Access files.
    explicit AutoImporter(QString readerProgram);
    ~AutoImporter();
    AutoImporter(const AutoImporter&) = delete;
    AutoImporter& operator=(const AutoImporter&) = delete;

    // One attempt on the source of settings with the date window ending today; counts and the
    // reason of a failure are filled in. A reason names the user's file, never its private copy.
    // Events skipped for an unknown holder or door are read again once HolderData or DoorUnit
    // changed, also while the source file stays as it was. An attempt does not wait for another
    // import of punches (on this workstation or another): it ends as Busy, to be tried again.
    Outcome attempt(QSqlDatabase& main, const SourceSettings& settings, const QDate& today, int datePeriodDays,
                    EventCounts* counts, QString* error);

private:
    struct Stamp {
        QString path;
        QByteArray state; // an SQLite file's state (qz::sqliteFileState); an Access file's size and time
        QDate windowStart;
        QByteArray holdersAndDoors; // a digest of the holder keys and doors of the main database
        bool operator==(const Stamp&) const = default;
    };

    // Imports the events of the stamp's window from the file of source; the stamp is kept once
    // they are.
    Outcome import(QSqlDatabase& main, const SourceSettings& source, const Stamp& stamp, const QDate& today,
                   EventCounts* counts, QString* error);

    QString m_readerProgram;
    std::unique_ptr<QTemporaryDir> m_copyFolder; // owner-only, removed with the importer
    std::optional<Stamp> m_lastRun;
};

// The delay before the next attempt and whether a failure is to be told to the user: a failure
// is told once until an attempt succeeds again; unchanged sources are looked at less often, by a
// minute more each time, up to an hour more than the period; an attempt that found another
// import running is tried again after a few seconds.
class AutoImportSchedule {
public:
    struct Next {
        int delaySeconds = 0;
        bool notify = false;
    };
    // The delay before the first attempt.
    static constexpr int kFirstDelaySeconds = 1;
    // The delay before an attempt that waits for another import looks again.
    static constexpr int kWaitSeconds = 5;
    static constexpr int kBackOffStepSeconds = 60;
    static constexpr int kMaxBackOffSeconds = 3600;

    Next after(AutoImporter::Outcome outcome, const AutoImportSettings& settings);
    // The failure just told could not be shown: the next one is told.
    void forgetNotice() { m_notified = false; }

private:
    bool m_notified = false;
    int m_backOff = 0;
};

} // namespace qz::accessimport
