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
// whenever writePending() runs; a line that waits is written under the settings in force when it
// is written (the folder, the file naming and the line's shape).
//
// With the event store's table IODataExportLine, what became of each line survives an abrupt
// end (kill, power loss) at the cost of one commit and one file sync a batch: the transaction
// that stores the punches notes each punch's line and the place in its file where it goes (the
// file's length then, the lines before it added); the lines are appended and synced once it is
// committed; and the rows of the lines written go with the next transaction, by a statement of
// its own, or in one transaction of their own once no punch comes. So the rows of one
// transaction at most are left when the program ends abruptly, and at the next start recover()
// settles each punch kept there by what its file holds at the noted place, never by looking for
// the line's text (two punches of one minute may give the same text, and the settings may have
// changed); what it decides is saved before any punch is stored, and only once the punches whose
// lines it does not write again are named, so that a start killed at any step leaves them to the
// next start, which names them again. A line whose write failed is noted without a place again,
// so that the next start writes it.
//
// The day's file is opened for the append only once the transaction is committed, so that lines
// go into the file its name gives then; after the sync the name is checked to give still the
// file written, and a notice names the punches whose lines went into a file the other program
// moved away meanwhile.
#include "EventStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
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

// The appends of a committed plan (IoDataExport::startWrite): each file's lines. perform()
// appends them, each file opened and synced once, and may run in another thread than the
// exporter's: it touches nothing else.
class ExportWrite {
public:
    bool empty() const { return m_runs.empty(); }
    // Appends the runs in order until one fails: a run that fails keeps only the lines that went
    // in whole (none when its sync fails); the runs after it are not written.
    void perform();

private:
    friend class IoDataExport;
    struct Run {
        QString file;
        std::vector<QByteArray> lines; // with their line ends
        std::size_t written = 0;       // lines in the file, whole and synced
        QString failure;               // why the others are not
        // Once they were synced, the name gave another file or none: the file written was
        // moved away meanwhile.
        bool moved = false;
    };
    // Appends a run's lines to the open file of its name, which was start bytes long; the count
    // written whole and synced, with the failure in run.failure.
    static std::size_t writeRun(Run& run, int fd, qint64 start);

    std::vector<Run> m_runs;
};

class IoDataExport {
public:
    // store: the event store, whose connection serves the look-ups of the lines' fields and whose
    // table IODataExportLine keeps what became of each line; without that table the lines still
    // waiting when the program stops are lost.
    IoDataExport(QString programIni, QString programFolder, EventStore& store);
    IoDataExport(const IoDataExport&) = delete;
    IoDataExport& operator=(const IoDataExport&) = delete;

    // In the transaction that stores punches (the store's planner, EventStore::store): queues the
    // lines of the punches just stored, under the settings read now, after the lines that wait,
    // and plans the write of them all: their files made, each line's place; changes: what the
    // transaction writes to IODataExportLine, the rows of the lines settled since the last one
    // removed.
    void plan(const std::vector<StoredPunch>& punches, ExportLineChanges& changes);
    // Once that transaction is over: committed, the planned lines are appended to their files,
    // each file synced once; otherwise the plan is forgotten. A line that cannot be written is
    // told when the plan queued new punches; lines written after waiting, and lines that went into
    // a file moved away while they were written, are told always.
    ExportResult finish(bool committed);
    // finish() in three steps, so that the appends may run in another thread while the store
    // goes on: startWrite() takes the transaction's outcome and gives the appends; once they are
    // performed, endWrite() takes in what became of the lines. Nothing else of the exporter may
    // be used in between.
    ExportWrite startWrite(bool committed);
    ExportResult endWrite(ExportWrite& write);

    // The lines of punches stored before, written as above with a transaction of their own.
    ExportResult exportPunches(const std::vector<StoredPunch>& punches);
    ExportResult exportPunch(const StoredPunch& punch) { return exportPunches({punch}); }
    // At start, the punches the store kept from before the program ended: a line its noted place
    // in its file holds is settled; a line that was not written, or whose write was cut short,
    // is written now (under the settings of now); a line whose file was moved away or changed
    // after its write began is not written again and is named in a notice, as are the lines it
    // writes into a file moved away meanwhile. First the part of a line a write cut short left at
    // the end of such a file is cut off, wherever it went, so that every line after it is whole.
    // The notices naming the lines not written again are handed to tell before what it decides is
    // saved in IODataExportLine, with the places of the lines it writes; the others are returned,
    // and the rows of the lines they name go only with the next transaction, once they are told.
    ExportResult recover(const std::vector<PendingExport>& pending, const std::function<void(const QStringList&)>& tell);
    // Writes the lines that wait; the notice tells when they could all be written again.
    ExportResult writePending();
    int pendingLines() const { return int(m_waiting.size()); }
    // Whether IODataExportLine still has to be told what became of lines (settleLines()).
    bool unsettled() const;
    // Tells IODataExportLine, in a transaction of its own, which lines are settled and that the
    // lines that wait have no place; false when the database refuses (it is told again with the
    // next transaction), with a notice the first time it does.
    bool settleLines(QStringList* notices);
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
    // A punch's line, from its queueing until it is in its file.
    struct Waiting {
        StoredPunch punch;    // its lineFields once they are looked up
        QTime time;           // the punch's, or the time it was queued when its text is none
        QString file;         // under the settings of the last plan
        QString line;
        QByteArray bytes;     // the line in its file, with its line end
        qint64 place = -1;    // where the last plan puts it in its file (-1: nowhere)
        ExportLine noted;     // what its row of IODataExportLine holds (offset -1: no place)
        bool row = false;     // it has that row
        bool waited = false;  // a write failed while it was waiting
    };
    // A run of lines planned into one file: how many lines (the first ones of the lines that
    // wait, then the new ones) go there.
    struct Run {
        QString file;
        std::size_t count = 0;
    };
    struct Plan {
        std::vector<Waiting> added; // the lines of the punches just stored
        std::vector<Run> runs;
        std::vector<qint64> settled; // the rows the transaction removes
        QString failure;             // why a line could not be placed
        bool newPunches = false;
    };
    // What endWrite() needs of the plan whose appends are under way.
    struct Writing {
        QString failure;
        bool newPunches = false;
    };
    enum class Found { Written, NotWritten, Unknown };

    bool keepsLines() const;
    // Reads the switch and the changed mark (for every transaction of punches), and the settings
    // again when they are marked changed (or were never read); whether the export is on.
    bool readSettings();
    // A punch's line, its time the punch's, or now when its text is not a time of day.
    Waiting waitingLine(const StoredPunch& punch) const;
    // The line of an item under the settings of now; false when the punch gets none.
    bool shape(Waiting& item);
    // Places the lines from the front in their files while they can be made.
    void placeLines(const std::vector<Waiting*>& order, Plan& planned);
    // Plans with a transaction of its own, writes and gives the outcome (finish()).
    ExportResult writeAlone(const std::vector<StoredPunch>& punches);
    // The second half of writeAlone(): saves the changes of the plan just made in a transaction
    // of their own and writes its lines.
    ExportResult writePlanned(const ExportLineChanges& changes);
    // What the file, its part of a line cut off, holds at the noted place; cutAt holds, per file,
    // the length it had where an earlier noted line of it was found not written.
    static Found findNoted(const ExportLine& noted, std::map<QString, qint64>& cutAt);
    QString failureNotice(const QString& reason) const;

    QString m_programIni;
    QString m_programFolder;
    EventStore& m_store;
    IoExportSettings m_settings;
    bool m_read = false;
    // Whether the export is on, as the program ini said when it held this text (none: to be
    // read).
    bool m_on = false;
    std::optional<QByteArray> m_iniText;
    std::deque<Waiting> m_waiting;
    QString m_failure; // why the lines that wait could not be written
    // The rows to remove in the next transaction: lines written, punches without a line.
    std::vector<qint64> m_settled;
    bool m_settleRefused = false; // the last settleLines() failed
    Plan m_plan;
    std::optional<Writing> m_writing;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

} // namespace qz::com
