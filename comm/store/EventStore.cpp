#include "EventStore.h"

#include "qz/DoorNumbers.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace qz::com {

namespace {

// Appends the value as printf's "%0<width>d" (or "%u") does, without a format string: the
// store formats every event.
void appendNumber(QString& text, long long value, int width)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (negative)
        text += QLatin1Char('-');
    for (int pad = n + (negative ? 1 : 0); pad < width; ++pad)
        text += QLatin1Char('0');
    while (n > 0)
        text += QLatin1Char(digits[--n]);
}

// Appends three numbers as appendNumber does, with sep between them ("2024-03-05", "08:00:00").
void appendThree(QString& text, const std::array<long long, 3>& values, const std::array<int, 3>& widths, QLatin1Char sep)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += sep;
        appendNumber(text, values[i], widths[i]);
    }
}

QString timeText(const qz::device::EventRecord& r)
{
    QString text;
    text.reserve(8);
    appendThree(text, {r.hour, r.minute, r.second}, {2, 2, 2}, QLatin1Char(':'));
    return text;
}

QDate dateOf(const qz::device::EventRecord& r)
{
    return QDate(r.year, r.month, r.day);
}

bool timeExists(const qz::device::EventRecord& r)
{
    return QTime::isValid(r.hour, r.minute, r.second);
}

bool isPunch(int code)
{
    return (code >= 11 && code <= 16) || (code >= 21 && code <= 27);
}

// The text count times, with separator between ("?,?,?").
QString repeated(const QString& text, int count, const QString& separator)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list.join(separator);
}

// Whether the code is stored in a row (the others are only acknowledged).
bool storesRow(int code)
{
    return isPunch(code) || (code >= 31 && code <= 34) || (code >= 40 && code <= 53) || code == 91 || code == 92;
}

} // namespace

bool isUnreadable(const CollectedEvent& event)
{
    return event.undecoded
        || (!event.linkEvent && storesRow(event.record.event) && (!dateOf(event.record).isValid() || !timeExists(event.record)));
}

QString unreadableReason(const CollectedEvent& event)
{
    const qz::device::EventRecord& r = event.record;
    if (event.undecoded)
        return QStringLiteral("a record of %1 characters, a length controllers of type %2 do not report")
            .arg(event.rawRecord.size())
            .arg(event.deviceTypeNo);
    if (!dateOf(r).isValid())
        return QStringLiteral("a record of a day that does not exist (%1-%2-%3)").arg(r.year).arg(r.month).arg(r.day);
    return QStringLiteral("a record of a time that does not exist (%1)").arg(timeText(r));
}

QString eventIdentity(const CollectedEvent& event)
{
    const qz::device::EventRecord& r = event.record;
    if (event.linkEvent)
        return QStringLiteral("link|%1").arg(r.event);
    if (isUnreadable(event) && !event.rawRecord.empty()) {
        // raw|length|digest: the record's text may be long or hold any byte.
        const QByteArray text = QByteArray::fromStdString(event.rawRecord);
        return QStringLiteral("raw|%1|").arg(text.size())
            + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
    }
    if (qz::device::familyOf(event.deviceTypeNo) == qz::device::Family::Two && r.sequence.size() == 7)
        return QStringLiteral("seq|") + QString::fromStdString(r.sequence);
    // card|YYYY-MM-DD|HH:MM:SS|door|event
    QString identity;
    identity.reserve(48);
    appendNumber(identity, r.card, 1);
    identity += QLatin1Char('|');
    appendThree(identity, {r.year, r.month, r.day}, {4, 2, 2}, QLatin1Char('-'));
    identity += QLatin1Char('|') + timeText(r) + QLatin1Char('|');
    appendNumber(identity, r.door, 1);
    identity += QLatin1Char('|');
    appendNumber(identity, r.event, 1);
    return identity;
}

// The statements of the store, prepared once on the open connection.
struct EventStore::Statements {
    explicit Statements(QSqlDatabase& db)
        : insertIo(db), insertDido(db), insertAlarm(db), insertCommunication(db), inputNo(db), device(db),
          freeInputNo(db), addDoor(db), addInput(db), apbGroup(db), apbDoor(db), apbCard(db),
          apbTargets(db), markUpdate(db), markInsert(db), noteExportLine(db), reuseExportLine(db)
    {
    }

    bool prepare(QSqlDatabase& db, bool marks, bool exportLines, QString* error)
    {
        const qz::SqlDialect dialect = qz::SqlDialect::of(db);
        if (exportLines) {
            const std::pair<QSqlQuery*, QString> lineStatements[] = {
                {&noteExportLine, QStringLiteral("UPDATE IODataExportLine SET ExportFile = ?, ExportOffset = ?, "
                                                 "ExportLine = ? WHERE DataNo = ?")},
                {&reuseExportLine, QStringLiteral("UPDATE IODataExportLine SET DataNo = ?, ExportFile = ?, "
                                                  "ExportOffset = ?, ExportLine = ? WHERE DataNo = ?")},
            };
            for (const auto& [query, sql] : lineStatements)
                if (!query->prepare(sql)) {
                    *error = query->lastError().text();
                    return false;
                }
        }
        if (marks) {
            const std::pair<QSqlQuery*, QString> markStatements[] = {
                {&markUpdate, QStringLiteral("UPDATE DeviceEventMark SET EventKey = ? WHERE DeviceNo = ?")},
                {&markInsert, dialect.insertOrIgnore(QStringLiteral("DeviceEventMark"),
                                                     {QStringLiteral("EventKey"), QStringLiteral("DeviceNo")},
                                                     {QStringLiteral("DeviceNo")})},
            };
            for (const auto& [query, sql] : markStatements) {
                query->setForwardOnly(true);
                if (!query->prepare(sql)) {
                    *error = query->lastError().text();
                    return false;
                }
            }
        }
        const std::pair<QSqlQuery*, QString> all[] = {
            {&insertIo, QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, "
                                       "No1, No2, No3, No4, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, 0)")},
            {&insertDido, QStringLiteral("INSERT INTO DIDOData (DeviceNo, DoorNo, DINo, DONo, IODate, IOTime, IOStatus) "
                                         "VALUES (?, ?, ?, 0, ?, ?, ?)")},
            {&insertAlarm, QStringLiteral("INSERT INTO AlarmData (DeviceNo, UserID, DoorNo, No1, No2, No3, No4, IODate, "
                                          "IOTime, IOStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
            {&insertCommunication,
             QStringLiteral("INSERT INTO CommunicationError (DeviceNo, ModuleNo, UserID, No1, No2, CommunicationDate, "
                            "CommunicationTime, CommunicationErrorStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")},
            {&inputNo, QStringLiteral("SELECT DINo FROM DIUnit WHERE DeviceNo = ? AND DIChannel = ? ORDER BY DINo")},
            {&device, QStringLiteral("SELECT DeviceID, DeviceName, MapNo FROM DeviceUnit WHERE DeviceNo = ?")},
            // The smallest input number not in use: 1, or the first number above a used one that
            // is itself unused; one pass over the key instead of a probe per number.
            {&freeInputNo, QStringLiteral("SELECT MIN(C.n) FROM (SELECT 1 AS n UNION ALL SELECT DINo + 1 AS n FROM DIUnit "
                                          "WHERE DINo >= 1) C WHERE NOT EXISTS (SELECT 1 FROM DIUnit U WHERE U.DINo = C.n)")},
            {&addDoor, dialect.insertOrIgnore(QStringLiteral("DoorUnit"),
                                              {QStringLiteral("DoorNo"), QStringLiteral("DoorName"), QStringLiteral("MapNo"),
                                               QStringLiteral("DeviceNo"), QStringLiteral("DoorChannel"), QStringLiteral("Activate"),
                                               QStringLiteral("EntryArea"), QStringLiteral("ExitArea"), QStringLiteral("OnImage"),
                                               QStringLiteral("OffImage"), QStringLiteral("ShowLeft"), QStringLiteral("ShowTop"),
                                               QStringLiteral("Description"), QStringLiteral("AttendanceSelect")},
                                              {QStringLiteral("DoorNo")})},
            {&addInput, dialect.insertOrIgnore(QStringLiteral("DIUnit"),
                                               {QStringLiteral("DINo"), QStringLiteral("DIName"), QStringLiteral("MapNo"),
                                                QStringLiteral("DeviceNo"), QStringLiteral("DIChannel"), QStringLiteral("Activate"),
                                                QStringLiteral("Site"), QStringLiteral("OnImage"), QStringLiteral("OffImage"),
                                                QStringLiteral("ShowLeft"), QStringLiteral("ShowTop"), QStringLiteral("Description")},
                                               {QStringLiteral("DINo")})},
            {&apbGroup, QStringLiteral("SELECT APBGroupNo FROM DeviceUnit WHERE APBEvenMove = ? AND APBGroupNo > ? AND DeviceNo = ?")},
            // The controller's anti-passback door on the event's channel.
            {&apbDoor, QStringLiteral("SELECT K.DoorNo FROM KM490Door K, DeviceUnit D, DoorUnit U WHERE K.DeviceNo = ? "
                                      "AND K.APBLevel >= ? AND K.APBLevel < ? AND D.DeviceNo = K.DeviceNo AND D.APBEvenMove = ? "
                                      "AND U.DoorNo = K.DoorNo AND U.DeviceNo = K.DeviceNo AND U.DoorChannel = ?")},
            {&apbCard, QStringLiteral("SELECT CardNo FROM CardData WHERE ExecAPB = ? AND CardNo = ?")},
            {&apbTargets, QStringLiteral("SELECT DISTINCT K.DeviceNo FROM KM490Door K, DeviceUnit D WHERE K.APBLevel >= ? "
                                         "AND K.APBLevel < ? AND D.DeviceNo = K.DeviceNo AND D.APBEvenMove = ? "
                                         "AND D.APBGroupNo = ? AND K.DeviceNo <> ? ORDER BY K.DeviceNo")},
        };
        for (const auto& [query, sql] : all) {
            query->setForwardOnly(true);
            if (!query->prepare(sql)) {
                *error = query->lastError().text();
                return false;
            }
        }
        return true;
    }

    // A statement of a shape several sizes of batch share (a number of slots of each kind),
    // prepared the first time a batch needs it; null, with the reason in error, when it cannot be.
    template <typename Key>
    static QSqlQuery* shaped(QSqlDatabase& db, std::map<Key, std::unique_ptr<QSqlQuery>>& prepared, const Key& key,
                             const std::function<QString()>& sql, QString* error)
    {
        std::unique_ptr<QSqlQuery>& query = prepared[key];
        if (query)
            return query.get();
        auto made = std::make_unique<QSqlQuery>(db);
        made->setForwardOnly(true);
        if (!made->prepare(sql())) {
            *error = made->lastError().text();
            prepared.erase(key);
            return nullptr;
        }
        query = std::move(made);
        return query.get();
    }

    // The look-up of a batch with room for this many keys (see lookUpBatch): one row per key
    // that is given, and more when a channel has several door rows.
    QSqlQuery* batchLookup(QSqlDatabase& db, int width, bool marks, bool lineFields, QString* error)
    {
        return shaped<std::array<int, 3>>(db, lookups, {width, int(marks), int(lineFields)}, [&] {
            // The keys are a table of bound rows, numbered by the statement; each key's last
            // record, door row and card, and for the export file the door row's controller and
            // the card holder's department, are joined to it.
            QStringList keys;
            for (int k = 0; k < width; ++k)
                keys << (k == 0 ? QStringLiteral("SELECT 0 AS k, ? AS d, ? AS c, ? AS n") : QStringLiteral("SELECT %1, ?, ?, ?").arg(k));
            QString sql = QStringLiteral("SELECT B.k, %1, U.DoorNo, C.HolderNo")
                              .arg(marks ? QStringLiteral("M.EventKey") : QStringLiteral("NULL"));
            if (lineFields)
                sql += QStringLiteral(", D.DeviceID, P.DepartmentNo, H.Definable1, H.Definable2");
            sql += QStringLiteral(" FROM (%1) B").arg(keys.join(QStringLiteral(" UNION ALL ")));
            if (marks)
                sql += QStringLiteral(" LEFT JOIN DeviceEventMark M ON M.DeviceNo = B.d");
            sql += QStringLiteral(" LEFT JOIN DoorUnit U ON U.DeviceNo = B.d AND U.DoorChannel = B.c"
                                  " LEFT JOIN CardData C ON C.CardNo = B.n");
            if (lineFields)
                sql += QStringLiteral(" LEFT JOIN DeviceUnit D ON D.DeviceNo = U.DeviceNo"
                                      " LEFT JOIN HolderData H ON H.HolderNo = C.HolderNo"
                                      " LEFT JOIN DepartmentData P ON H.DepartmentNo = P.DepartmentNo");
            return sql + QStringLiteral(" WHERE B.d IS NOT NULL");
        }, error);
    }

    // The look-up of the export lines' fields with room for this many door rows and holders (see
    // exportLineFields). A door row is found by its number (its key) with its controller; each
    // holder by a part of its own, which compares the holder's key as the database compares keys
    // and tells its place.
    QSqlQuery* lineFieldLookup(QSqlDatabase& db, int doorSlots, int holderSlots, QString* error)
    {
        return shaped<std::pair<int, int>>(db, fieldLookups, {doorSlots, holderSlots}, [&] {
            QStringList parts;
            if (doorSlots > 0)
                parts << QStringLiteral("SELECT 1, T1.DeviceNo, T2.DoorNo, T1.DeviceID, T2.DoorChannel, NULL "
                                        "FROM DoorUnit T2, DeviceUnit T1 WHERE T2.DoorNo IN (%1) AND T1.DeviceNo = T2.DeviceNo")
                             .arg(repeated(QStringLiteral("?"), doorSlots, QStringLiteral(",")));
            for (int k = 0; k < holderSlots; ++k)
                parts << QStringLiteral("SELECT 2, %1, 0, T2.DepartmentNo, T1.Definable1, T1.Definable2 "
                                        "FROM DepartmentData T2, HolderData T1 "
                                        "WHERE T1.HolderNo = ? AND T1.DepartmentNo = T2.DepartmentNo")
                             .arg(k);
            return parts.join(QStringLiteral(" UNION ALL "));
        }, error);
    }

    // The rows of IODataExportLine of this many punches just stored, added by one statement.
    QSqlQuery* exportLineInsert(QSqlDatabase& db, int rows, QString* error)
    {
        return shaped<int>(db, lineInserts, rows, [&] {
            return QStringLiteral("INSERT INTO IODataExportLine (DataNo, ExportFile, ExportOffset, ExportLine) VALUES ")
                + repeated(QStringLiteral("(?, ?, ?, ?)"), rows, QStringLiteral(", "));
        }, error);
    }

    // The rows of IODataExportLine of this many settled lines removed by one statement.
    QSqlQuery* exportLineDelete(QSqlDatabase& db, int width, QString* error)
    {
        return shaped<int>(db, lineDeletes, width, [&] {
            return QStringLiteral("DELETE FROM IODataExportLine WHERE DataNo IN (%1)")
                .arg(repeated(QStringLiteral("?"), width, QStringLiteral(",")));
        }, error);
    }

    QSqlQuery insertIo, insertDido, insertAlarm, insertCommunication;
    QSqlQuery inputNo, device, freeInputNo, addDoor, addInput;
    QSqlQuery apbGroup, apbDoor, apbCard, apbTargets;
    QSqlQuery markUpdate, markInsert;
    std::map<std::array<int, 3>, std::unique_ptr<QSqlQuery>> lookups;
    std::map<std::pair<int, int>, std::unique_ptr<QSqlQuery>> fieldLookups;
    // The rows of IODataExportLine: added with the punches, a waiting line's note changed,
    // removed once the lines are settled, or a settled row taken over by a punch's line.
    std::map<int, std::unique_ptr<QSqlQuery>> lineInserts, lineDeletes;
    QSqlQuery noteExportLine, reuseExportLine;
};

// What one attempt at a batch gathers; kept only when the attempt commits.
struct EventStore::Attempt {
    std::vector<StoredPunch> punches;
    std::vector<AntiPassbackCommand> antiPassback;
    QStringList notices;
    QString userId;
    QString error;
    int alreadyStored = 0;
    int unreadable = 0;

    // What does not change within the batch's transaction but by the batch itself, read once
    // when it begins: each controller's last stored record, the door rows of its controllers and
    // the holders of its cards, with the fields of the export lines when they are read. The
    // records and door rows the batch adds are kept here as it goes; the controllers' last
    // records are written once each before the commit.
    struct Mark {
        QString key;
        bool inTable = false; // the controller has its row already
        bool changed = false;
    };
    struct Door {
        int number = 1;
        // The DeviceID and DoorChannel of the export line; none when the look-up did not read
        // them (a row the batch added).
        std::optional<std::pair<QString, QString>> lineFields;
    };
    struct Card {
        QString holderNo; // as stored
        // The holder's department and definable fields for the export line, when read (none
        // without a holder in a department).
        std::optional<std::array<QString, 3>> holderFields;
    };
    std::map<int, Mark> marks;                     // by DeviceNo
    std::map<std::pair<int, int>, Door> doors;     // by DeviceNo and DoorChannel
    std::unordered_map<std::uint32_t, Card> cards; // by CardNo
    bool lineFields = false;                       // the look-up read the export lines' fields
};

namespace {

// Runs a prepared statement with the values bound in order; false with the error kept.
bool run(QSqlQuery& query, std::initializer_list<QVariant> values, QString* error)
{
    int i = 0;
    for (const QVariant& value : values)
        query.bindValue(i++, value);
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// The first column of the first row of a prepared SELECT, or an invalid value when it has none.
bool firstValue(QSqlQuery& query, std::initializer_list<QVariant> values, QVariant* value, QString* error)
{
    if (!run(query, values, error))
        return false;
    *value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return true;
}

// Whether the event's holder comes from its card.
bool needsHolder(const CollectedEvent& event)
{
    const int code = event.record.event;
    return isPunch(code) && code != 22 && event.record.card != 0;
}

// A statement of many values takes them in slots: as many as the values up to 8, else the next
// multiple of 8, the slots beyond the values filled with NULL, so that a few prepared statements
// serve batches of every size; a batch with more than 128 values takes a few statements.
constexpr int kLookupSlots = 128;

int slotsFor(std::size_t count)
{
    return count <= 8 ? int(count) : int((count + 7) / 8 * 8);
}

} // namespace

EventStore::EventStore(const QString& sourceName, const QString& connectionName, EventStoreOptions options)
    : m_options(std::move(options)), m_connectionName(connectionName), m_quarantine(m_options.quarantineFile)
{
    m_db = QSqlDatabase::cloneDatabase(sourceName, connectionName);
    if (qz::SqlDialect::of(m_db).kind() == qz::SqlDialect::SQLite)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    QString ignored;
    ensureOpen(&ignored);
}

EventStore::~EventStore()
{
    m_statements.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool EventStore::isOpen() const
{
    return m_db.isOpen();
}

bool EventStore::ensureOpen(QString* error)
{
    if (!m_db.isOpen()) {
        m_statements.reset();
        if (!m_db.open()) {
            *error = m_db.lastError().text();
            return false;
        }
        if (qz::SqlDialect::of(m_db).kind() == qz::SqlDialect::SQLite) {
            QSqlQuery journal(m_db);
            journal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
    }
    if (!m_statements) {
        const QStringList tables = m_db.tables();
        m_marks = tables.contains(QStringLiteral("DeviceEventMark"), Qt::CaseInsensitive);
        m_exportLines = tables.contains(QStringLiteral("IODataExportLine"), Qt::CaseInsensitive);
        auto statements = std::make_unique<Statements>(m_db);
        if (!statements->prepare(m_db, m_marks, m_exportLines, error))
            return false;
        m_statements = std::move(statements);
    }
    return true;
}

StoreOutcome EventStore::store(const std::vector<CollectedEvent>& batch, const ExportPlanner& planner)
{
    StoreOutcome outcome;
    // A record that can never be stored as an event is kept in the journal before anything is
    // committed: once its report is committed it leaves its controller, and the journal holds
    // the only copy of its text. When the journal cannot take it, nothing is acknowledged.
    for (const CollectedEvent& event : batch) {
        if (!isUnreadable(event))
            continue;
        QString journalError;
        if (!m_quarantine.append({event}, unreadableReason(event), &journalError)) {
            outcome.error = journalError;
            outcome.notices << QStringLiteral("Controller %1 delivered a record that cannot be read (%2); it stays in the "
                                              "controller, since the quarantine journal cannot be written: %3")
                                   .arg(event.deviceNo)
                                   .arg(unreadableReason(event), journalError);
            return outcome;
        }
    }
    for (int attempt = 1; attempt <= m_options.attempts; ++attempt) {
        Attempt current;
        if (ensureOpen(&current.error) && storeOnce(batch, planner, current)) {
            outcome.mayAcknowledge = true;
            outcome.alreadyStored = current.alreadyStored;
            outcome.unreadable = current.unreadable;
            outcome.error.clear();
            outcome.punches = std::move(current.punches);
            outcome.antiPassback = std::move(current.antiPassback);
            outcome.notices = std::move(current.notices);
            if (!m_marks && !m_marksNoticed) {
                m_marksNoticed = true;
                outcome.notices << QStringLiteral("The database has no table DeviceEventMark: a record a controller "
                                                  "delivers again is stored again. Start the main program once to add it.");
            }
            // What was journalled as not stored is in the database now.
            QString journalError;
            if (!m_quarantine.forget(batch, &journalError))
                outcome.notices << QStringLiteral("The quarantine journal cannot be rewritten: %1").arg(journalError);
            return outcome;
        }
        outcome.error = current.error;
        // The statements are prepared again on the next attempt, whose write transaction opens
        // a server connection that was lost again first.
        m_statements.reset();
        if (attempt < m_options.attempts && m_options.retryWaitMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_options.retryWaitMs));
    }
    QString journalError;
    outcome.quarantined = m_quarantine.append(batch, outcome.error, &journalError);
    outcome.notices << (outcome.quarantined
                            ? QStringLiteral("%1 event(s) could not be stored and were kept in %2: %3")
                                  .arg(batch.size())
                                  .arg(m_quarantine.file(), outcome.error)
                            : QStringLiteral("%1 event(s) could not be stored (%2) nor kept (%3)")
                                  .arg(batch.size())
                                  .arg(outcome.error, journalError));
    return outcome;
}

bool EventStore::storeOnce(const std::vector<CollectedEvent>& batch, const ExportPlanner& planner, Attempt& attempt)
{
    const QString user = m_options.loginUserId ? m_options.loginUserId().trimmed() : QString();
    attempt.userId = (user.isEmpty() ? QString::fromLatin1(kFallbackUserId) : user).left(20);
    qz::WriteTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        attempt.error = transaction.error();
        return false;
    }
    if (!lookUpBatch(batch, bool(planner), attempt))
        return false;
    for (const CollectedEvent& event : batch)
        if (!storeEvent(event, attempt))
            return false;
    if (!writeMarks(attempt))
        return false;
    if (planner) {
        ExportLineChanges changes;
        planner(attempt.punches, changes);
        if (!writeExportChanges(changes, &attempt.error))
            return false;
    }
    if (!transaction.commit()) {
        attempt.error = transaction.error();
        return false;
    }
    return true;
}

bool EventStore::lookUpBatch(const std::vector<CollectedEvent>& batch, bool lineFields, Attempt& attempt)
{
    attempt.lineFields = lineFields;
    // One key per controller, door channel and card the batch names together: the controller
    // for its last record, the channel of a punch or a door state for its door row, the card of
    // a punch for its holder.
    using Key = std::tuple<int, std::optional<int>, std::optional<std::uint32_t>>;
    std::set<Key> keySet;
    for (const CollectedEvent& event : batch) {
        if (event.linkEvent)
            continue;
        const int code = event.record.event;
        const bool door = !isUnreadable(event) && (isPunch(code) || code == 31 || code == 32);
        const bool card = !isUnreadable(event) && needsHolder(event);
        if (door || card || m_marks)
            keySet.insert({event.deviceNo, door ? std::optional(event.record.door) : std::nullopt,
                           card ? std::optional(event.record.card) : std::nullopt});
    }
    const std::vector<Key> keys(keySet.begin(), keySet.end());
    for (std::size_t first = 0; first < keys.size(); first += kLookupSlots) {
        const std::size_t count = std::min<std::size_t>(kLookupSlots, keys.size() - first);
        const int width = slotsFor(count);
        QSqlQuery* query = m_statements->batchLookup(m_db, width, m_marks, lineFields, &attempt.error);
        if (!query)
            return false;
        // The slots beyond the keys are given NULL, which the look-up passes over.
        for (int i = 0; i < width; ++i) {
            const bool given = std::size_t(i) < count;
            const auto& [deviceNo, channel, card] = given ? keys[first + std::size_t(i)] : Key{};
            query->bindValue(3 * i, given ? QVariant(deviceNo) : QVariant());
            query->bindValue(3 * i + 1, channel ? QVariant(*channel) : QVariant());
            query->bindValue(3 * i + 2, card ? QVariant(double(*card)) : QVariant());
        }
        if (!query->exec()) {
            attempt.error = query->lastError().text();
            return false;
        }
        while (query->next()) {
            const auto& [deviceNo, channel, card] = keys[first + std::size_t(query->value(0).toInt())];
            const QVariant key = query->value(1);
            if (!key.isNull())
                attempt.marks[deviceNo] = {key.toString(), true, false};
            const QVariant doorNo = query->value(2);
            if (channel && !doorNo.isNull()) {
                // The smallest door number of the channel, as one row per channel should be.
                const auto found = attempt.doors.find({deviceNo, *channel});
                if (found == attempt.doors.end() || doorNo.toInt() < found->second.number) {
                    Attempt::Door& row = attempt.doors[{deviceNo, *channel}];
                    row.number = doorNo.toInt();
                    if (lineFields) {
                        const QVariant deviceId = query->value(4);
                        row.lineFields = deviceId.isNull() ? std::pair(ExportLineFields{}.deviceId, ExportLineFields{}.channel)
                                                           : std::pair(deviceId.toString().trimmed(), QString::number(*channel));
                    }
                }
            }
            if (card) {
                Attempt::Card& row = attempt.cards[*card];
                row.holderNo = query->value(3).toString();
                if (lineFields && !query->value(5).isNull())
                    row.holderFields = std::array<QString, 3>{query->value(5).toString().trimmed(), query->value(6).toString().trimmed(),
                                                              query->value(7).toString().trimmed()};
            }
        }
        query->finish();
    }
    return true;
}

bool EventStore::writeMarks(Attempt& attempt)
{
    Statements& s = *m_statements;
    for (const auto& [deviceNo, mark] : attempt.marks) {
        if (!mark.changed)
            continue;
        // The row the look-up found is changed, a missing one added. MariaDB counts only rows it
        // changed, so an unchanged row makes the insert a no-op; a row another writer added
        // meanwhile is changed instead.
        QSqlQuery& first = mark.inTable ? s.markUpdate : s.markInsert;
        QSqlQuery& second = mark.inTable ? s.markInsert : s.markUpdate;
        if (!run(first, {mark.key, deviceNo}, &attempt.error))
            return false;
        if (first.numRowsAffected() <= 0 && !run(second, {mark.key, deviceNo}, &attempt.error))
            return false;
    }
    return true;
}

bool EventStore::storedBefore(const CollectedEvent& event, const QString& identity, const Attempt& attempt) const
{
    if (!m_marks || event.linkEvent)
        return false;
    const auto mark = attempt.marks.find(event.deviceNo);
    return mark != attempt.marks.end() && mark->second.key == identity;
}

void EventStore::markStored(const CollectedEvent& event, const QString& identity, Attempt& attempt)
{
    if (!m_marks || event.linkEvent)
        return;
    Attempt::Mark& mark = attempt.marks[event.deviceNo];
    mark.key = identity;
    mark.changed = true;
}

bool EventStore::storeEvent(const CollectedEvent& event, Attempt& attempt)
{
    const QString identity = eventIdentity(event);
    if (storedBefore(event, identity, attempt)) {
        ++attempt.alreadyStored;
        if (isUnreadable(event) && !event.removable)
            attempt.notices << QStringLiteral("Controller %1 still holds %2, reported before; no command removes it from "
                                              "the controller, whose later records cannot be read until it is removed there.")
                                   .arg(event.deviceNo)
                                   .arg(unreadableReason(event));
        return true;
    }
    if (isUnreadable(event)) {
        if (!reportUnreadable(event, attempt))
            return false;
    } else if (!storeRow(event, dateOf(event.record), timeText(event.record), event.record.door, attempt)) {
        return false;
    }
    markStored(event, identity, attempt);
    return true;
}

bool EventStore::reportUnreadable(const CollectedEvent& event, Attempt& attempt)
{
    // Dated when it was read: what the record says of its time cannot be trusted.
    const QDateTime now = m_options.now();
    const QTime time = now.time();
    QString text;
    appendThree(text, {time.hour(), time.minute(), time.second()}, {2, 2, 2}, QLatin1Char(':'));
    if (!run(m_statements->insertCommunication,
             {event.deviceNo, 0, attempt.userId, int(event.rawRecord.size()), 0, now.date(), text, kUnreadableRecordStatus},
             &attempt.error))
        return false;
    ++attempt.unreadable;
    if (event.removable)
        attempt.notices << QStringLiteral("Controller %1 delivered %2. It is kept in %3 and removed from the controller.")
                               .arg(event.deviceNo)
                               .arg(unreadableReason(event), m_quarantine.file());
    else
        attempt.notices << QStringLiteral("Controller %1 delivered %2. It is kept in %3; no command removes it from the "
                                          "controller, whose later records cannot be read until it is removed there.")
                               .arg(event.deviceNo)
                               .arg(unreadableReason(event), m_quarantine.file());
    return true;
}

bool EventStore::storeRow(const CollectedEvent& event, const QDate& date, const QString& time, int unit,
                          Attempt& attempt)
{
    const qz::device::EventRecord& r = event.record;
    const int code = r.event;
    Statements& s = *m_statements;
    QString* error = &attempt.error;

    if (isPunch(code)) {
        const bool type2 = qz::device::familyOf(event.deviceTypeNo) == qz::device::Family::Two;
        // The card's holder as the batch's look-up found it; a new channel's door row is added.
        // The holder's fields of the export line: none without a holder; unknown (looked up for
        // the line) unless the look-up joined the holder by the number stored.
        QString holder;
        std::optional<std::array<QString, 3>> holderFields = std::array<QString, 3>{};
        if (type2 && code == 22) {
            holder = event.reportedHolder.trimmed().left(20); // the column's width
            if (!holder.isEmpty())
                holderFields.reset();
        } else if (needsHolder(event)) {
            const Attempt::Card& card = attempt.cards[r.card];
            holder = card.holderNo.trimmed();
            if (holder != card.holderNo)
                holderFields.reset();
            else if (card.holderFields)
                holderFields = card.holderFields;
        }
        if (type2 && (code == 11 || code == 12) && !antiPassback(event, date, attempt))
            return false;
        int doorNo = 1;
        if (!unitOf(event.deviceNo, unit, UnitKind::Door, &doorNo, attempt))
            return false;
        if (!run(s.insertIo,
                 {holder, double(r.card), date, time, event.deviceNo, doorNo, code, r.reader}, error))
            return false;
        const qint64 dataNo = s.insertIo.lastInsertId().toLongLong();
        attempt.punches.push_back({event.deviceNo, doorNo, r.card, holder, code, r.reader, date, time, dataNo});
        const auto door = attempt.doors.find({event.deviceNo, unit});
        if (attempt.lineFields && holderFields && door != attempt.doors.end() && door->second.number == doorNo
            && door->second.lineFields) {
            ExportLineFields& fields = attempt.punches.back().lineFields.emplace();
            std::tie(fields.deviceId, fields.channel) = *door->second.lineFields;
            fields.departmentNo = (*holderFields)[0];
            fields.definable1 = (*holderFields)[1];
            fields.definable2 = (*holderFields)[2];
        }
        return true;
    }
    if (code >= 31 && code <= 34) {
        const bool door = code <= 32;
        const UnitKind kind = door ? UnitKind::Door : UnitKind::Input;
        int number = 1;
        if (!unitOf(event.deviceNo, unit, kind, &number, attempt))
            return false;
        return run(s.insertDido,
                   {event.deviceNo, door ? number : 0, door ? 0 : number, date, time, door ? code - 30 : code - 32},
                   error);
    }
    if (code >= 40 && code <= 53) {
        int inputNo = 1;
        if (!unitOf(event.deviceNo, unit, UnitKind::Input, &inputNo, attempt))
            return false;
        return run(s.insertAlarm, {event.deviceNo, QString(), inputNo, 0, 0, 0, 0, date, time, code - 40}, error);
    }
    if (code == 91 || code == 92)
        return run(s.insertCommunication, {event.deviceNo, unit, attempt.userId, 0, 0, date, time, code - 90}, error);
    return true; // acknowledged only
}

std::vector<PendingExport> EventStore::pendingExports(const QList<int>& devices, QString* error)
{
    std::vector<PendingExport> pending;
    if (!ensureOpen(error) || !m_exportLines)
        return pending;
    // Rows whose punch someone has deleted since have no line to write.
    const bool purged = inTransaction(error, [&] {
        QSqlQuery orphans(m_db);
        if (orphans.exec(QStringLiteral("DELETE FROM IODataExportLine WHERE NOT EXISTS "
                                        "(SELECT 1 FROM IOData I WHERE I.DataNo = IODataExportLine.DataNo)")))
            return true;
        *error = orphans.lastError().text();
        return false;
    });
    if (!purged)
        return pending;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT I.DataNo, I.DeviceNo, I.DoorNo, I.CardNo, I.HolderNo, I.IOStatus, I.No4, "
                                   "I.IODate, I.IOTime, L.ExportFile, L.ExportOffset, L.ExportLine "
                                   "FROM IODataExportLine L, IOData I WHERE I.DataNo = L.DataNo ORDER BY L.DataNo"))) {
        *error = query.lastError().text();
        return pending;
    }
    while (query.next()) {
        PendingExport item;
        StoredPunch& punch = item.punch;
        punch.dataNo = query.value(0).toLongLong();
        punch.deviceNo = query.value(1).toInt();
        if (!devices.isEmpty() && !devices.contains(punch.deviceNo))
            continue;
        punch.doorNo = query.value(2).toInt();
        punch.card = static_cast<std::uint32_t>(query.value(3).toDouble());
        punch.holderNo = query.value(4).toString();
        punch.code = query.value(5).toInt();
        punch.reader = query.value(6).toInt();
        punch.date = query.value(7).toDate();
        punch.timeText = query.value(8).toString();
        item.line = {punch.dataNo, query.value(9).toString(), query.value(10).toLongLong(), query.value(11).toString()};
        pending.push_back(std::move(item));
    }
    return pending;
}

bool EventStore::keepsExportLines()
{
    QString ignored;
    return ensureOpen(&ignored) && m_exportLines;
}

bool EventStore::inTransaction(QString* error, const std::function<bool()>& writes)
{
    if (!ensureOpen(error))
        return false;
    qz::WriteTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        *error = transaction.error();
        return false;
    }
    if (!writes())
        return false;
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

bool EventStore::writeExportLines(const ExportLineChanges& changes, QString* error)
{
    if (changes.empty())
        return true;
    return inTransaction(error, [&] { return writeExportChanges(changes, error); });
}

bool EventStore::writeExportChanges(const ExportLineChanges& changes, QString* error)
{
    if (!m_exportLines)
        return true;
    Statements& s = *m_statements;
    // A transaction that adds one row and removes settled ones gives the new row the last settled
    // one: one statement where an insert and a delete would be two, which a controller's backlog
    // stored one record a transaction would otherwise pay for every record.
    const bool reuse = changes.added.size() == 1 && !changes.settled.empty();
    const std::size_t removed = changes.settled.size() - (reuse ? 1 : 0);
    // The other settled rows go, up to kLookupSlots in one statement (the slots beyond them get
    // NULL, which names no row).
    for (std::size_t first = 0; first < removed; first += kLookupSlots) {
        const std::size_t count = std::min<std::size_t>(kLookupSlots, removed - first);
        const int width = slotsFor(count);
        QSqlQuery* remove = s.exportLineDelete(m_db, width, error);
        if (!remove)
            return false;
        for (int i = 0; i < width; ++i)
            remove->bindValue(i, std::size_t(i) < count ? QVariant(changes.settled[first + std::size_t(i)]) : QVariant());
        if (!remove->exec()) {
            *error = remove->lastError().text();
            return false;
        }
    }
    std::size_t first = 0;
    if (reuse) {
        const ExportLine& line = changes.added.front();
        if (!run(s.reuseExportLine, {line.dataNo, line.file, line.offset, line.line, changes.settled.back()}, error))
            return false;
        // Another collector's start may have removed the row since, with the punch it was of.
        first = s.reuseExportLine.numRowsAffected() == 1 ? 1 : 0;
    }
    // The new rows, a power of two of them in one statement.
    while (first < changes.added.size()) {
        int rows = kLookupSlots;
        while (std::size_t(rows) > changes.added.size() - first)
            rows /= 2;
        QSqlQuery* insert = s.exportLineInsert(m_db, rows, error);
        if (!insert)
            return false;
        for (int i = 0; i < rows; ++i) {
            const ExportLine& line = changes.added[first + std::size_t(i)];
            insert->bindValue(4 * i, line.dataNo);
            insert->bindValue(4 * i + 1, line.file);
            insert->bindValue(4 * i + 2, line.offset);
            insert->bindValue(4 * i + 3, line.line);
        }
        if (!insert->exec()) {
            *error = insert->lastError().text();
            return false;
        }
        first += std::size_t(rows);
    }
    for (const ExportLine& line : changes.noted)
        if (!run(s.noteExportLine, {line.file, line.offset, line.line, line.dataNo}, error))
            return false;
    return true;
}

bool EventStore::exportLineFields(const std::vector<StoredPunch>& punches, std::vector<ExportLineFields>* fields,
                                  QString* error)
{
    fields->assign(punches.size(), ExportLineFields{});
    if (!ensureOpen(error))
        return false;
    // Each door row and each holder once; a door row counts for the punch of its controller only.
    std::vector<int> doors;
    std::vector<QString> holders;
    std::set<int> doorSet;
    std::map<QString, std::size_t> holderAt;
    for (const StoredPunch& punch : punches) {
        if (doorSet.insert(punch.doorNo).second)
            doors.push_back(punch.doorNo);
        if (holderAt.emplace(punch.holderNo, holders.size()).second)
            holders.push_back(punch.holderNo);
    }
    std::map<std::pair<int, int>, std::pair<QString, QString>> doorFields;
    std::vector<std::optional<std::array<QString, 3>>> holderFields(holders.size());
    // The embedded database answers in the program's own process, where a statement per value
    // costs less than one that gathers them (its IN-lists build temporary indexes): it is asked
    // for one value of each kind at a time, a server for many in one round trip.
    const std::size_t round = qz::SqlDialect::of(m_db).kind() == qz::SqlDialect::SQLite ? 1 : kLookupSlots;
    const auto share = [round](std::size_t size, std::size_t first) {
        return first < size ? std::min<std::size_t>(round, size - first) : 0;
    };
    for (std::size_t first = 0; first < doors.size() || first < holders.size(); first += round) {
        const std::size_t doorCount = share(doors.size(), first);
        const std::size_t holderCount = share(holders.size(), first);
        const int doorSlots = slotsFor(doorCount);
        const int holderSlots = slotsFor(holderCount);
        QSqlQuery* query = m_statements->lineFieldLookup(m_db, doorSlots, holderSlots, error);
        if (!query)
            return false;
        int position = 0;
        for (int i = 0; i < doorSlots; ++i)
            query->bindValue(position++, std::size_t(i) < doorCount ? QVariant(doors[first + std::size_t(i)]) : QVariant());
        for (int i = 0; i < holderSlots; ++i)
            query->bindValue(position++, std::size_t(i) < holderCount ? QVariant(holders[first + std::size_t(i)]) : QVariant());
        if (!query->exec()) {
            *error = query->lastError().text();
            return false;
        }
        while (query->next()) {
            if (query->value(0).toInt() == 1) {
                doorFields.emplace(std::pair(query->value(1).toInt(), query->value(2).toInt()),
                                   std::pair(query->value(3).toString().trimmed(), query->value(4).toString().trimmed()));
                continue;
            }
            // The holder's first row, as a look-up of the holder alone finds it.
            std::optional<std::array<QString, 3>>& found = holderFields[first + std::size_t(query->value(1).toInt())];
            if (!found)
                found = std::array<QString, 3>{query->value(3).toString().trimmed(), query->value(4).toString().trimmed(),
                                               query->value(5).toString().trimmed()};
        }
        query->finish();
    }
    for (std::size_t i = 0; i < punches.size(); ++i) {
        ExportLineFields& f = (*fields)[i];
        const auto door = doorFields.find({punches[i].deviceNo, punches[i].doorNo});
        if (door != doorFields.end()) {
            f.deviceId = door->second.first;
            f.channel = door->second.second;
        }
        if (const auto& holder = holderFields[holderAt[punches[i].holderNo]]) {
            f.departmentNo = (*holder)[0];
            f.definable1 = (*holder)[1];
            f.definable2 = (*holder)[2];
        }
    }
    return true;
}

bool EventStore::unitOf(int deviceNo, int channel, UnitKind kind, int* number, Attempt& attempt)
{
    Statements& s = *m_statements;
    QString* error = &attempt.error;
    const bool door = kind == UnitKind::Door;
    *number = 1; // a channel without a row
    if (door) {
        // The batch's look-up holds the door rows of every channel of its punches and door states.
        const auto found = attempt.doors.find({deviceNo, channel});
        if (found != attempt.doors.end()) {
            *number = found->second.number;
            return true;
        }
    } else {
        QVariant existing;
        if (!firstValue(s.inputNo, {deviceNo, channel}, &existing, error))
            return false;
        if (existing.isValid()) {
            *number = existing.toInt();
            return true;
        }
    }
    if (channel <= 0)
        return true;
    if (!run(s.device, {deviceNo}, error))
        return false;
    if (!s.device.next()) {
        s.device.finish();
        return true; // a controller the database does not know gets no rows
    }
    const QString deviceId = s.device.value(0).toString().trimmed();
    const QString name = s.device.value(1).toString() + (door ? QStringLiteral("-DOOR#") : QStringLiteral("-DI#")) + deviceId
        + QLatin1Char('-') + QString::number(channel);
    const int mapNo = s.device.value(2).toInt();
    s.device.finish();
    // A number another writer takes between the search and the insert is looked for again.
    for (int tries = 0; tries < 10; ++tries) {
        int candidate = 0;
        if (!firstFreeUnitNo(kind, &candidate, error))
            return false;
        if (candidate > kHighestUnitNo) {
            const QString notice = door ? QStringLiteral("Doors 1..%1 are all in use: controller %2 channel %3 got no door row; "
                                                         "its events are stored with door 1.")
                                        : QStringLiteral("Inputs 1..%1 are all in use: controller %2 channel %3 got no input "
                                                         "row; its events are stored with input 1.");
            const QString text = notice.arg(kHighestUnitNo).arg(deviceNo).arg(channel);
            if (!attempt.notices.contains(text))
                attempt.notices << text;
            return true;
        }
        const bool added = door ? run(s.addDoor,
                                      {candidate, name, mapNo, deviceNo, channel, 0, QString(), QString(), 4, 3, candidate * 35,
                                       200, QString(), 1},
                                      error)
                                : run(s.addInput,
                                      {candidate, name, mapNo, deviceNo, channel, 0, QString(), 1, 1, candidate * 35, 120, QString()},
                                      error);
        if (!added)
            return false;
        if ((door ? s.addDoor : s.addInput).numRowsAffected() > 0) {
            *number = candidate;
            if (door)
                attempt.doors[{deviceNo, channel}] = {candidate, std::nullopt};
            return true;
        }
    }
    return true;
}

bool EventStore::firstFreeUnitNo(UnitKind kind, int* number, QString* error)
{
    if (kind == UnitKind::Door) {
        // The rule of every writer of doors: a number stored punches carry is not free.
        qz::DoorNumbers doors;
        if (!doors.load(m_db, error))
            return false;
        const int free = doors.take(0, kHighestUnitNo);
        *number = free > 0 ? free : kHighestUnitNo + 1;
        return true;
    }
    QVariant value;
    if (!firstValue(m_statements->freeInputNo, {}, &value, error))
        return false;
    *number = value.toInt();
    return true;
}

bool EventStore::antiPassback(const CollectedEvent& event, const QDate& date, Attempt& attempt)
{
    const qz::device::EventRecord& r = event.record;
    Statements& s = *m_statements;
    QString* error = &attempt.error;
    // Events older than three whole minutes are not propagated.
    const QDateTime when(date, QTime(r.hour, r.minute, r.second));
    const qint64 minutes = when.isValid() ? when.secsTo(m_options.now()) / 60 : 0;
    if (minutes > 3)
        return true;
    QVariant group, door, card;
    if (!firstValue(s.apbGroup, {1, 0, event.deviceNo}, &group, error))
        return false;
    if (!group.isValid())
        return true;
    if (!firstValue(s.apbDoor, {event.deviceNo, 1, 4, 1, r.door}, &door, error))
        return false;
    if (!door.isValid())
        return true;
    if (!firstValue(s.apbCard, {QStringLiteral("1"), double(r.card)}, &card, error))
        return false;
    if (!card.isValid())
        return true;
    const auto cardNo = static_cast<std::uint32_t>(card.toDouble());
    const std::string body = "HH" + (cardNo > 9999 ? QString::asprintf("%07u", cardNo) : QString::asprintf("%04u", cardNo)).toStdString()
        + std::to_string(r.extra);
    if (!run(s.apbTargets, {1, 4, 1, group.toInt(), event.deviceNo}, error))
        return false;
    while (s.apbTargets.next())
        attempt.antiPassback.push_back({s.apbTargets.value(0).toInt(), body});
    s.apbTargets.finish();
    return true;
}

} // namespace qz::com
