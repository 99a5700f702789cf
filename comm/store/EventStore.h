#pragma once
// The event store of the device library: writes the events read from controllers into the
// punch table IOData and the event tables DIDOData, AlarmData and CommunicationError, adds a
// door or input row the first time a channel shows up, finds each card's holder and works out
// the anti-passback commands for the other controllers of a group.
//
// A batch of events is stored in one write transaction, and only a committed batch may be
// acknowledged or deleted in its controllers. A record that can never be stored as an event (it
// could not be decoded, or names a day or a time that does not exist) is kept in the quarantine
// journal with its text as it came and reported in CommunicationError under its controller; then
// it may be removed from the controller like a stored record, so that the records after it come.
// The same transaction remembers each controller's last stored record (table DeviceEventMark),
// so that a record delivered again, because its acknowledgement was lost or the program stopped
// before it, is acknowledged once more but neither stored nor exported twice; and, while the IO
// data export file is on, each punch whose line is to be written (table IODataExportLine, see
// IoDataExport.h). A batch that still fails after a few attempts is written to the quarantine
// journal (QuarantineJournal.h) and is never acknowledged: its controllers deliver the records
// again, and the journal shows what could not be stored.
//
// The store owns a private connection of its own, opened in the thread that creates it (the
// database worker): it is used and destroyed in that thread only.
#include "DeviceCommands.h"
#include "QuarantineJournal.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::com {

// Door and input numbers the library's tables hold; no row beyond them is added.
inline constexpr int kHighestUnitNo = 9999;

// The UserID of an offline or online record when no user is logged in.
inline constexpr char kFallbackUserId[] = "QZCOM";

// CommunicationErrorStatus of a record that could not be read (1 and 2 are the offline and
// online records); its No1 holds the record's length.
inline constexpr int kUnreadableRecordStatus = 3;

// One event read from a controller.
struct CollectedEvent {
    int deviceNo = 0;
    int deviceTypeNo = 0;
    qz::device::EventRecord record;
    // Code 22 of a type-2 controller: the holder text the controller answered to "II" (its card
    // field is the controller's own entry number, so no card is looked up).
    QString reportedHolder;
    // An offline (91) or online (92) event the library made from the controller's link state,
    // not a record of the controller.
    bool linkEvent = false;
    // The record as the controller delivered it; empty for an offline or online event.
    std::string rawRecord{};
    // The record could not be decoded (a length its controller's type does not report): record
    // holds nothing of it.
    bool undecoded = false;
    // Whether a command removes the record from its controller once it is stored or reported
    // (none removes a type-2 record of version 5 or higher without its sequence).
    bool removable = true;
};

// Whether the event can never be stored as an event: a record that could not be decoded, or one
// that names a day or a time of day that does not exist.
bool isUnreadable(const CollectedEvent& event);
// Why, for the journal and the monitor.
QString unreadableReason(const CollectedEvent& event);

// What identifies an event of a controller when it is delivered again: a type-2 record's
// sequence number; else card, date, time, door channel and event code; for an offline or online
// event of the link state its code; for a record that cannot be read its length and a digest of
// its text.
QString eventIdentity(const CollectedEvent& event);

// The fields of a punch's line of the IO data export file that other tables hold: the DeviceID
// and DoorChannel of its door row ("0" without one), and the department and the two definable
// fields of its holder (empty without a holder in a department).
struct ExportLineFields {
    QString deviceId = QStringLiteral("0");
    QString channel = QStringLiteral("0");
    QString departmentNo;
    QString definable1;
    QString definable2;
};

// A punch as it was stored, for the IO data export file.
struct StoredPunch {
    int deviceNo = 0;
    int doorNo = 0;
    std::uint32_t card = 0;
    QString holderNo;
    int code = 0;
    int reader = 0;
    QDate date;
    QString timeText; // as stored in IOTime
    qint64 dataNo = 0; // its IOData row
    // The fields of its line, when the transaction that stored it read them with its look-up
    // (none: they are looked up for the line).
    std::optional<ExportLineFields> lineFields{};
};

// What IODataExportLine keeps of a punch's line of the IO data export file: the file it was
// about to be written into, the file's length at that moment (-1: no write begun) and the line.
struct ExportLine {
    qint64 dataNo = 0;
    QString file;
    qint64 offset = -1;
    QString line;
};

// A punch stored whose line is not known to be in its file.
struct PendingExport {
    StoredPunch punch;
    ExportLine line;
};

// What a transaction writes to IODataExportLine (see IoDataExport.h): the rows of punches just
// stored, each with its line and the place it goes (-1: none yet); the new notes of lines that
// wait (rows kept from before); and the rows of lines settled since the last such transaction
// (written into their files, or without a line), which go.
struct ExportLineChanges {
    std::vector<ExportLine> added;
    std::vector<ExportLine> noted;
    std::vector<qint64> settled;

    bool empty() const { return added.empty() && noted.empty() && settled.empty(); }
};

// Works out, in the transaction that stores a batch, the changes of IODataExportLine for the
// punches it stores.
using ExportPlanner = std::function<void(const std::vector<StoredPunch>& punches, ExportLineChanges& changes)>;

// An anti-passback command for another controller of the group, to be sent by the engine.
struct AntiPassbackCommand {
    int deviceNo = 0;
    std::string body;
};

struct StoreOutcome {
    // The batch is committed: its records may now be acknowledged or deleted in the controllers.
    bool mayAcknowledge = false;
    // Records of the batch that were stored before (delivered again): acknowledged, not stored.
    int alreadyStored = 0;
    // The batch could not be stored and was written to the quarantine journal.
    bool quarantined = false;
    // Records of the batch that could not be read and were reported (see the file comment).
    int unreadable = 0;
    std::vector<StoredPunch> punches;
    std::vector<AntiPassbackCommand> antiPassback;
    // Texts for the communication monitor: channels that got no row, a batch quarantined, a
    // record that could not be read.
    QStringList notices;
    QString error;
};

struct EventStoreOptions {
    int attempts = 3;
    int retryWaitMs = 100;
    QString quarantineFile;
    // The clock of the anti-passback age test.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The ID of the user logged in to the suite, empty when none can be had.
    std::function<QString()> loginUserId;
};

class EventStore {
public:
    // Opens a connection named connectionName to the database of the connection sourceName
    // (SQLite: write-ahead journal and a busy timeout, so the host's connection and this one
    // wait for each other instead of failing).
    EventStore(const QString& sourceName, const QString& connectionName, EventStoreOptions options);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    bool isOpen() const;
    QSqlDatabase& database() { return m_db; }

    // Stores the batch in one transaction, up to options.attempts times; see the file comment.
    // A record that is the last one stored from its controller is not stored again. The planner,
    // when given, works out in each attempt's transaction what it writes to IODataExportLine for
    // the punches stored (ignored when the database lacks that table); the transaction's
    // look-up then reads the fields of the punches' lines as well.
    StoreOutcome store(const std::vector<CollectedEvent>& batch, const ExportPlanner& planner = {});

    // Whether the database has the table IODataExportLine (a database the suite's start-up has
    // not brought up to date may lack it).
    bool keepsExportLines();
    // The punches of IODataExportLine of the given controllers (all when the list is empty), in
    // the order they were stored, with what was noted of their lines; rows whose punch is gone
    // are dropped.
    std::vector<PendingExport> pendingExports(const QList<int>& devices, QString* error);
    // Writes the changes of IODataExportLine in a transaction of their own (nothing when the
    // database lacks that table).
    bool writeExportLines(const ExportLineChanges& changes, QString* error);
    // The fields of the punches' lines, in their order; a few statements for all of them.
    bool exportLineFields(const std::vector<StoredPunch>& punches, std::vector<ExportLineFields>* fields, QString* error);

private:
    struct Statements;
    enum class UnitKind { Door, Input };
    struct Attempt;

    bool ensureOpen(QString* error);
    // Runs writes in one transaction of the open store: committed when writes returns true,
    // rolled back otherwise, with the reason in error.
    bool inTransaction(QString* error, const std::function<bool()>& writes);
    bool storeOnce(const std::vector<CollectedEvent>& batch, const ExportPlanner& planner, Attempt& attempt);
    // Reads what the batch needs to know of the database in one query (a few for a very large
    // batch): its controllers' last stored records and door rows, its cards' holders, and, when
    // lineFields, the fields of the punches' export lines.
    bool lookUpBatch(const std::vector<CollectedEvent>& batch, bool lineFields, Attempt& attempt);
    // Writes the last stored record of each controller whose events the batch stored.
    bool writeMarks(Attempt& attempt);
    bool storeEvent(const CollectedEvent& event, Attempt& attempt);
    // Logs a record that can never be stored in CommunicationError, under its controller.
    bool reportUnreadable(const CollectedEvent& event, Attempt& attempt);
    // Writes the changes of IODataExportLine in the open transaction.
    bool writeExportChanges(const ExportLineChanges& changes, QString* error);
    // The event's row.
    bool storeRow(const CollectedEvent& event, const QDate& date, const QString& time, int unit, Attempt& attempt);
    // The number of the channel's door or input row; a channel above 0 without one gets a row
    // when its controller is known and a number is free. 1 when there is none.
    bool unitOf(int deviceNo, int channel, UnitKind kind, int* number, Attempt& attempt);
    bool firstFreeUnitNo(UnitKind kind, int* number, QString* error);
    bool antiPassback(const CollectedEvent& event, const QDate& date, Attempt& attempt);

    // The controller's last stored record is this one.
    bool storedBefore(const CollectedEvent& event, const QString& identity, const Attempt& attempt) const;
    void markStored(const CollectedEvent& event, const QString& identity, Attempt& attempt);

    EventStoreOptions m_options;
    QString m_connectionName;
    // Whether the database has the table of last stored records (a database the suite's start-up
    // has not brought up to date may lack it: records delivered again are then stored again).
    bool m_marks = false;
    bool m_marksNoticed = false;
    // Whether the database has the table IODataExportLine.
    bool m_exportLines = false;
    QSqlDatabase m_db;
    std::unique_ptr<Statements> m_statements;
    QuarantineJournal m_quarantine;
};

} // namespace qz::com
