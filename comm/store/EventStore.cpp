#include "EventStore.h"

#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace qz::com {

namespace {

QString timeText(const qz::device::EventRecord& r)
{
    return QString::asprintf("%02d:%02d:%02d", r.hour, r.minute, r.second);
}

QDate dateOf(const qz::device::EventRecord& r)
{
    return QDate(r.year, r.month, r.day);
}

bool isPunch(int code)
{
    return (code >= 11 && code <= 16) || (code >= 21 && code <= 27);
}

// Whether the code is stored in a row (the others are only acknowledged).
bool storesRow(int code)
{
    return isPunch(code) || (code >= 31 && code <= 34) || (code >= 40 && code <= 53) || code == 91 || code == 92;
}

} // namespace

QString eventIdentity(const CollectedEvent& event)
{
    const qz::device::EventRecord& r = event.record;
    if (event.linkEvent)
        return QStringLiteral("link|%1").arg(r.event);
    if (qz::device::familyOf(event.deviceTypeNo) == qz::device::Family::Two && r.sequence.size() == 7)
        return QStringLiteral("seq|") + QString::fromStdString(r.sequence);
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(r.card)
        .arg(QString::asprintf("%04d-%02d-%02d", r.year, r.month, r.day), timeText(r))
        .arg(r.door)
        .arg(r.event);
}

// The statements of the store, prepared once on the open connection.
struct EventStore::Statements {
    explicit Statements(QSqlDatabase& db)
        : insertIo(db), insertDido(db), insertAlarm(db), insertCommunication(db), doorNo(db), inputNo(db), device(db),
          freeDoorNo(db), freeInputNo(db), addDoor(db), addInput(db), punchLookup(db), apbGroup(db), apbDoor(db),
          apbCard(db), apbTargets(db), markRead(db), markUpdate(db), markInsert(db)
    {
    }

    bool prepare(QSqlDatabase& db, bool marks, QString* error)
    {
        const qz::SqlDialect dialect = qz::SqlDialect::of(db);
        if (marks) {
            const std::pair<QSqlQuery*, QString> markStatements[] = {
                {&markRead, QStringLiteral("SELECT EventKey FROM DeviceEventMark WHERE DeviceNo = ?")},
                {&markUpdate, QStringLiteral("UPDATE DeviceEventMark SET EventKey = ?, ExportDataNo = ? WHERE DeviceNo = ?")},
                {&markInsert, dialect.insertOrIgnore(QStringLiteral("DeviceEventMark"),
                                                     {QStringLiteral("EventKey"), QStringLiteral("ExportDataNo"),
                                                      QStringLiteral("DeviceNo")},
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
                                       "No1, No2, No3, No4, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
            {&insertDido, QStringLiteral("INSERT INTO DIDOData (DeviceNo, DoorNo, DINo, DONo, IODate, IOTime, IOStatus) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)")},
            {&insertAlarm, QStringLiteral("INSERT INTO AlarmData (DeviceNo, UserID, DoorNo, No1, No2, No3, No4, IODate, "
                                          "IOTime, IOStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
            {&insertCommunication,
             QStringLiteral("INSERT INTO CommunicationError (DeviceNo, ModuleNo, UserID, No1, No2, CommunicationDate, "
                            "CommunicationTime, CommunicationErrorStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")},
            {&doorNo, QStringLiteral("SELECT DoorNo FROM DoorUnit WHERE DeviceNo = ? AND DoorChannel = ? ORDER BY DoorNo")},
            {&inputNo, QStringLiteral("SELECT DINo FROM DIUnit WHERE DeviceNo = ? AND DIChannel = ? ORDER BY DINo")},
            {&device, QStringLiteral("SELECT DeviceID, DeviceName, MapNo FROM DeviceUnit WHERE DeviceNo = ?")},
            // The smallest number not in use: 1, or the first number above a used one that is
            // itself unused; one pass over the key instead of a probe per number.
            {&freeDoorNo, QStringLiteral("SELECT MIN(C.n) FROM (SELECT 1 AS n UNION ALL SELECT DoorNo + 1 AS n FROM DoorUnit "
                                         "WHERE DoorNo >= 1) C WHERE NOT EXISTS (SELECT 1 FROM DoorUnit U WHERE U.DoorNo = C.n)")},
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
            {&punchLookup, QStringLiteral("SELECT (SELECT MIN(DoorNo) FROM DoorUnit WHERE DeviceNo = ? AND DoorChannel = ?), "
                                          "(SELECT MAX(HolderNo) FROM CardData WHERE CardNo = ?)")},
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

    QSqlQuery insertIo, insertDido, insertAlarm, insertCommunication;
    QSqlQuery doorNo, inputNo, device, freeDoorNo, freeInputNo, addDoor, addInput, punchLookup;
    QSqlQuery apbGroup, apbDoor, apbCard, apbTargets;
    QSqlQuery markRead, markUpdate, markInsert;
};

// What one attempt at a batch gathers; kept only when the attempt commits.
struct EventStore::Attempt {
    std::vector<StoredPunch> punches;
    std::vector<AntiPassbackCommand> antiPassback;
    QStringList notices;
    QString userId;
    QString error;
    int alreadyStored = 0;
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
        m_marks = m_db.tables().contains(QStringLiteral("DeviceEventMark"), Qt::CaseInsensitive);
        auto statements = std::make_unique<Statements>(m_db);
        if (!statements->prepare(m_db, m_marks, error))
            return false;
        m_statements = std::move(statements);
    }
    return true;
}

StoreOutcome EventStore::store(const std::vector<CollectedEvent>& batch)
{
    StoreOutcome outcome;
    // A record with an impossible day can never be stored: no attempt is made.
    bool storable = true;
    for (const CollectedEvent& event : batch) {
        if (storesRow(event.record.event) && !dateOf(event.record).isValid()) {
            storable = false;
            outcome.error = QStringLiteral("Controller %1 reported an event of an impossible day (%2-%3-%4).")
                                .arg(event.deviceNo)
                                .arg(event.record.year)
                                .arg(event.record.month)
                                .arg(event.record.day);
        }
    }
    for (int attempt = 1; storable && attempt <= m_options.attempts; ++attempt) {
        Attempt current;
        if (ensureOpen(&current.error) && storeOnce(batch, current)) {
            outcome.mayAcknowledge = true;
            outcome.alreadyStored = current.alreadyStored;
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

bool EventStore::storeOnce(const std::vector<CollectedEvent>& batch, Attempt& attempt)
{
    const QString user = m_options.loginUserId ? m_options.loginUserId().trimmed() : QString();
    attempt.userId = (user.isEmpty() ? QString::fromLatin1(kFallbackUserId) : user).left(20);
    qz::WriteTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        attempt.error = transaction.error();
        return false;
    }
    for (const CollectedEvent& event : batch)
        if (!storeEvent(event, attempt))
            return false;
    if (!transaction.commit()) {
        attempt.error = transaction.error();
        return false;
    }
    return true;
}

bool EventStore::storedBefore(const CollectedEvent& event, const QString& identity, bool* before, Attempt& attempt)
{
    *before = false;
    if (!m_marks || event.linkEvent)
        return true;
    QVariant last;
    if (!firstValue(m_statements->markRead, {event.deviceNo}, &last, &attempt.error))
        return false;
    *before = last.isValid() && last.toString() == identity;
    return true;
}

bool EventStore::markStored(const CollectedEvent& event, const QString& identity, qint64 exportDataNo, Attempt& attempt)
{
    if (!m_marks || event.linkEvent)
        return true;
    Statements& s = *m_statements;
    if (!run(s.markUpdate, {identity, exportDataNo, event.deviceNo}, &attempt.error))
        return false;
    // MariaDB counts only rows it changed; an unchanged row makes the insert below a no-op.
    if (s.markUpdate.numRowsAffected() > 0)
        return true;
    return run(s.markInsert, {identity, exportDataNo, event.deviceNo}, &attempt.error);
}

bool EventStore::storeEvent(const CollectedEvent& event, Attempt& attempt)
{
    const QString identity = eventIdentity(event);
    bool before = false;
    if (!storedBefore(event, identity, &before, attempt))
        return false;
    if (before) {
        ++attempt.alreadyStored;
        return true;
    }
    qint64 exportDataNo = 0;
    if (!storeRow(event, dateOf(event.record), timeText(event.record), event.record.door, &exportDataNo, attempt))
        return false;
    return markStored(event, identity, exportDataNo, attempt);
}

bool EventStore::storeRow(const CollectedEvent& event, const QDate& date, const QString& time, int unit,
                          qint64* punchDataNo, Attempt& attempt)
{
    const qz::device::EventRecord& r = event.record;
    const int code = r.event;
    Statements& s = *m_statements;
    QString* error = &attempt.error;

    if (isPunch(code)) {
        const bool type2 = qz::device::familyOf(event.deviceTypeNo) == qz::device::Family::Two;
        // The door and the card's holder in one look-up; a new channel's door row is added after.
        QVariant door, cardHolder;
        if (!run(s.punchLookup, {event.deviceNo, unit, double(r.card)}, error))
            return false;
        if (s.punchLookup.next()) {
            door = s.punchLookup.value(0);
            cardHolder = s.punchLookup.value(1);
        }
        s.punchLookup.finish();
        QString holder;
        if (type2 && code == 22)
            holder = event.reportedHolder.trimmed().left(20); // the column's width
        else if (r.card != 0 && code != 22)
            holder = cardHolder.toString().trimmed();
        if (type2 && (code == 11 || code == 12) && !antiPassback(event, date, attempt))
            return false;
        int doorNo = door.isNull() ? 1 : door.toInt();
        if (door.isNull() && !unitOf(event.deviceNo, unit, UnitKind::Door, &doorNo, attempt))
            return false;
        if (!run(s.insertIo,
                 {holder, double(r.card), date, time, event.deviceNo, doorNo, code, 0, 0, 0, r.reader, 0}, error))
            return false;
        *punchDataNo = s.insertIo.lastInsertId().toLongLong();
        attempt.punches.push_back({event.deviceNo, doorNo, r.card, holder, code, r.reader, date, time, *punchDataNo});
        return true;
    }
    if (code >= 31 && code <= 34) {
        const bool door = code <= 32;
        const UnitKind kind = door ? UnitKind::Door : UnitKind::Input;
        int number = 1;
        if (!unitOf(event.deviceNo, unit, kind, &number, attempt))
            return false;
        return run(s.insertDido,
                   {event.deviceNo, door ? number : 0, door ? 0 : number, 0, date, time, door ? code - 30 : code - 32},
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

std::vector<StoredPunch> EventStore::unexportedPunches(const QList<int>& devices)
{
    std::vector<StoredPunch> punches;
    QString error;
    if (!ensureOpen(&error) || !m_marks)
        return punches;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT I.DataNo, I.DeviceNo, I.DoorNo, I.CardNo, I.HolderNo, I.IOStatus, I.No4, "
                                   "I.IODate, I.IOTime FROM DeviceEventMark M, IOData I "
                                   "WHERE M.ExportDataNo > 0 AND I.DataNo = M.ExportDataNo ORDER BY I.DataNo")))
        return punches;
    while (query.next()) {
        StoredPunch punch;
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
        punches.push_back(punch);
    }
    return punches;
}

bool EventStore::punchesExported(const std::vector<StoredPunch>& punches, QString* error)
{
    if (punches.empty() || !m_marks)
        return true;
    if (!ensureOpen(error))
        return false;
    QStringList marks;
    for (std::size_t i = 0; i < punches.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(m_db);
    if (!query.prepare(QStringLiteral("UPDATE DeviceEventMark SET ExportDataNo = 0 WHERE ExportDataNo IN (%1)")
                           .arg(marks.join(QLatin1Char(','))))) {
        *error = query.lastError().text();
        return false;
    }
    for (const StoredPunch& punch : punches)
        query.addBindValue(punch.dataNo);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool EventStore::unitOf(int deviceNo, int channel, UnitKind kind, int* number, Attempt& attempt)
{
    Statements& s = *m_statements;
    QString* error = &attempt.error;
    const bool door = kind == UnitKind::Door;
    *number = 1; // a channel without a row
    QVariant existing;
    if (!firstValue(door ? s.doorNo : s.inputNo, {deviceNo, channel}, &existing, error))
        return false;
    if (existing.isValid()) {
        *number = existing.toInt();
        return true;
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
            return true;
        }
    }
    return true;
}

bool EventStore::firstFreeUnitNo(UnitKind kind, int* number, QString* error)
{
    QVariant value;
    if (!firstValue(kind == UnitKind::Door ? m_statements->freeDoorNo : m_statements->freeInputNo, {}, &value, error))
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
