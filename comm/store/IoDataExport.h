#pragma once
// The IO data export file: every punch the library stores from a controller is also written as
// one line of text into a file of the punch's day, so that other programs can pick it up.
// Section IODataExport of the program ini switches it on and sets the folder, the file naming,
// the fields, their order and widths and the delimiters; another program edits the section and
// sets IODataExportChang to 1 to make the library read it again.
//
// The file is opened, appended to and closed for each run of lines, so the other program may
// read or move it between punches, and it only ever holds whole lines: a write that fails (a
// full disk) is cut back to the file's length before it. A line that cannot be written waits,
// with the lines after it, and they are written in order before the next punch's line and
// whenever writePending() runs.
//
// With the event store's table IODataExportLine, what became of each line survives an abrupt
// end (kill, power loss): a punch is kept there from the transaction that stores it; its file,
// the file's length and the line are noted there before the line is written, and the punch
// leaves once the line is in the file and on the disk. At the next start recover() settles each
// punch kept there by what its file holds at the noted place, never by looking for the line's
// text (two punches of one minute may give the same text, and the settings may have changed).
#include "EventStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace qz::com {

// The settings of section IODataExport, as read from the program ini.
struct IoExportSettings {
    QString exportPath;
    bool subDir = true;
    bool validExport = false;
    QString fieldOrder; // one code per field, in line order
    bool dateTimeSpace = true;
    bool seconds = true;
    int cardNumber = 6;
    int deviceNoNumber = 4;
    int deviceIdNumber = 4;
    int channelNumber = 4;
    int exportYearNumber = 4;
    int ioStatusNumber = 5;
    bool ioStatusGavrel = false;
    QString firstChar, lastChar, spaceChar, fieldFirstChar, fieldLastChar;

    // Reads every key but AutoExport and IODataExportChang; a relative ExportPath is a folder
    // of the program folder.
    static IoExportSettings read(const QString& programIni, const QString& programFolder);
};

struct ExportResult {
    bool written = false;  // no line waits
    int pending = 0;       // lines waiting to be written
    QStringList notices;   // for the communication monitor
};

class IoDataExport {
public:
    // store: the event store whose table IODataExportLine keeps what became of each line; without
    // it (or without that table) the lines still waiting when the program stops are lost.
    IoDataExport(QString programIni, QString programFolder, EventStore* store = nullptr);

    // Whether AutoExport in the program ini switches the export on now.
    bool switchedOn() const;

    // Writes the lines of punches just stored, in order, after the lines that wait; db serves
    // the look-ups of the controller, door and holder fields.
    ExportResult exportPunches(QSqlDatabase& db, const std::vector<StoredPunch>& punches);
    ExportResult exportPunch(QSqlDatabase& db, const StoredPunch& punch) { return exportPunches(db, {punch}); }
    // At start, the punches the store kept from before the program ended: a line its noted place
    // in its file holds is settled; a line that was not written, or whose write was cut short,
    // is written now (under the settings of now); a line whose file was moved away or changed
    // after its write began is not written again and is named in a notice.
    ExportResult recover(QSqlDatabase& db, const std::vector<PendingExport>& pending);
    // Writes the lines that wait; the notice tells when they could all be written again.
    ExportResult writePending();
    int pendingLines() const { return int(m_waiting.size()); }
    // What the monitor is told when the program stops while lines wait: that they are written at
    // the next start, or, without the store's table, which punches' lines are lost.
    QString stopNotice() const;

    // The clock of a punch whose time text is not a time of day.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The line of a punch under the given settings, without its line end; empty when the punch
    // is not exported (ValidExport, or a code without a status text).
    static QString lineOf(const IoExportSettings& settings, const StoredPunch& punch, const QTime& time,
                          const QString& deviceId, const QString& channel, const QString& departmentNo,
                          const QString& definable1, const QString& definable2);
    // The file of a punch's day under the settings.
    static QString fileOf(const IoExportSettings& settings, const QDate& date);

private:
    struct Waiting {
        qint64 dataNo = 0;
        QString file;
        QString line;
        QString punch;        // the punch as a notice names it
        bool waited = false;  // a write failed while it was waiting
    };
    enum class Found { Written, NotWritten, Unknown };
    struct Flushed {
        int waitedWritten = 0; // lines written that had waited through a failure
        QString failure;       // why the front line could not be written
    };

    bool keepsLines() const;
    // Queues the punch's line under the settings read now; a punch without a line (export off,
    // ValidExport, no status text) is settled at once.
    void queue(QSqlDatabase& db, const StoredPunch& punch);
    Flushed flush();
    // The result of a flush: the notice of lines written after waiting, of a failure where
    // noticeFailure asks for it, and what became of the lines saved in the store.
    ExportResult outcome(const Flushed& flushed, bool noticeFailure);
    // Writes the front lines that go into one file; false when not all of them could be.
    bool writeRun(Flushed& flushed);
    // Saves in the store what became of the lines since the last time; kept for the next time
    // when the database fails.
    void settle(QStringList* notices);
    // What the file holds at the noted place; cutAt holds, per file, the length it had (or was
    // cut back to) where an earlier noted line of it was found not written.
    static Found findNoted(const ExportLine& noted, std::map<QString, qint64>& cutAt);
    QString failureNotice(const QString& reason) const;

    QString m_programIni;
    QString m_programFolder;
    EventStore* m_store;
    IoExportSettings m_settings;
    bool m_read = false;
    std::deque<Waiting> m_waiting;
    QString m_failure; // why the lines that wait could not be written
    // The store's rows to remove (lines written, punches without a line) and to take the note
    // of a failed write back from.
    std::vector<qint64> m_settledWritten;
    std::vector<qint64> m_settledUnwritten;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

} // namespace qz::com
