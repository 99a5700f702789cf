#include "qz/punchimport/PunchImport.h"

#include "qz/DoorNumbers.h"
#include "qz/PunchPresence.h"
#include "qz/RowBatch.h"
#include "qz/SqliteFile.h"
#include "qz/StoredDate.h"
#include "qz/WholeCharacters.h"
#include "qz/WriteTransaction.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/punchimport/PunchFields.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace qz::punchimport {

ImportCounts& ImportCounts::operator+=(const ImportCounts& other)
{
    devicesAppended += other.devicesAppended;
    devicesUpdated += other.devicesUpdated;
    devicesFailed += other.devicesFailed;
    doorsAppended += other.doorsAppended;
    doorsUpdated += other.doorsUpdated;
    doorsFailed += other.doorsFailed;
    punchesSelected += other.punchesSelected;
    appended += other.appended;
    skipped += other.skipped;
    failed += other.failed;
    for (const QString& row : other.failedRows)
        if (failedRows.size() < kNamedFailures)
            failedRows << row;
    for (const auto& spelling : other.respelled)
        if (!respelled.contains(spelling))
            respelled << spelling;
    return *this;
}

namespace {

const QStringList kDeviceColumns = {
    QStringLiteral("DeviceNo"), QStringLiteral("DeviceName"), QStringLiteral("MapNo"),
    QStringLiteral("DeviceEnabled"), QStringLiteral("DeviceID"), QStringLiteral("DeviceSERIAL"),
    QStringLiteral("DeviceTypeNo"), QStringLiteral("DevicePortNo"), QStringLiteral("DeviceModeNo"),
    QStringLiteral("Site"), QStringLiteral("ShowLeft"), QStringLiteral("ShowTop"), QStringLiteral("Description")};
const QStringList kDoorColumns = {
    QStringLiteral("DoorNo"), QStringLiteral("DoorName"), QStringLiteral("MapNo"), QStringLiteral("DoorChannel"),
    QStringLiteral("DeviceNo"), QStringLiteral("EmergencyGroup"), QStringLiteral("Activate"),
    QStringLiteral("EntryArea"), QStringLiteral("ExitArea"), QStringLiteral("OnImage"), QStringLiteral("OffImage"),
    QStringLiteral("ShowLeft"), QStringLiteral("ShowTop"), QStringLiteral("AttendanceSelect"),
    QStringLiteral("Description")};
const QStringList kPunchColumns = {
    QStringLiteral("DataNo"), QStringLiteral("HolderNo"), QStringLiteral("CardNo"), QStringLiteral("IODate"),
    QStringLiteral("IOTime"), QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"), QStringLiteral("No1"),
    QStringLiteral("No2"), QStringLiteral("No3"), QStringLiteral("No4"), QStringLiteral("IOStatus"),
    QStringLiteral("ManualCard")};

using Row = std::vector<QVariant>;

int number(const QVariant& value) { return value.isNull() ? 0 : value.toInt(); }
QString trimmed(const QVariant& value) { return value.toString().trimmed(); }

// The date of a stored date value: ISO text with or without a time part, or a date.
QDate dateOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

Row currentRow(const QSqlQuery& q, int columns)
{
    Row row(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        row[static_cast<size_t>(i)] = q.value(i);
    return row;
}

// The rows of a read of the source; false with the failure, also of a read that fails midway.
bool readRows(QSqlDatabase& db, const TableRead& read, int columns, std::vector<Row>* rows, QSqlError* failure)
{
    QSqlQuery q(db);
    if (execSourceRead(q, read.statement(), read.boundValues())) {
        while (q.next())
            rows->push_back(currentRow(q, columns));
        if (!q.lastError().isValid())
            return true;
    }
    *failure = q.lastError();
    return false;
}

bool countRows(QSqlDatabase& db, const TableRead& read, int* count, QSqlError* failure)
{
    QSqlQuery q(db);
    if (execSourceRead(q, read.countStatement(), read.boundValues()) && q.next()) {
        *count = q.value(0).toInt();
        return true;
    }
    *failure = q.lastError();
    return false;
}

// The error of an import that could not read its source, by the fault met.
ImportError sourceError(SqliteFault fault)
{
    switch (fault) {
    case SqliteFault::Damaged:
        return ImportError::SourceDamaged;
    case SqliteFault::InUse:
        return ImportError::SourceInUse;
    case SqliteFault::UnknownCollation:
        return ImportError::SourceUnknownCollation;
    case SqliteFault::None:
    case SqliteFault::Changed:
    case SqliteFault::NotCopied:
    case SqliteFault::Other:
        break;
    }
    return ImportError::SourceUnreadable;
}

// Column position by name within a column list.
int at(const QStringList& columns, const char* name) { return static_cast<int>(columns.indexOf(QLatin1String(name))); }

// The next number after the largest in use (1 for none), or the preferred one when it is free.
int freeNumber(const QSet<int>& used, int preferred)
{
    if (preferred > 0 && !used.contains(preferred))
        return preferred;
    int largest = 0;
    for (int n : used)
        largest = std::max(largest, n);
    return largest + 1;
}

QString noIdKey(const QString& serial, const QString& name) { return serial + QChar(0x1f) + name; }

// A column the import writes: a text of at most width characters (trimmed or as it is), or a
// whole number within the range of an INTEGER or SMALLINT column.
struct Field {
    const char* name;
    enum Kind { Text, TrimmedText, Integer, SmallInt } kind;
    int width = 0;
};

// The value written for a source value, or false with what is wrong with it. A missing number
// is written as 0.
bool fieldValue(const Field& field, const QVariant& value, QVariant* written, QString* problem)
{
    if (field.kind == Field::Text || field.kind == Field::TrimmedText) {
        const QString text = field.kind == Field::TrimmedText ? trimmed(value) : value.toString();
        if (characterCount(text) > field.width) {
            *problem = QStringLiteral("%1 \"%2\" is longer than %3 characters")
                           .arg(QLatin1String(field.name), text)
                           .arg(field.width);
            return false;
        }
        *written = text;
        return true;
    }
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        *written = 0;
        return true;
    }
    const NumberRange range = field.kind == Field::SmallInt ? kSmallIntRange : kIntegerRange;
    qint64 number = 0;
    if (!wholeNumber(value, range, &number)) {
        *problem = QStringLiteral("%1 \"%2\" is not a whole number from %3 to %4")
                       .arg(QLatin1String(field.name), value.toString().trimmed())
                       .arg(range.minimum)
                       .arg(range.maximum);
        return false;
    }
    *written = static_cast<int>(number);
    return true;
}

// The values written for the named fields of a source row (columns: the row's column names), in
// the order of the fields; false with the first problem.
template <size_t N>
bool fieldValues(const Field (&fields)[N], const QStringList& columns, const std::vector<QVariant>& row,
                 QVariantList* written, QString* problem)
{
    for (const Field& field : fields) {
        QVariant value;
        if (!fieldValue(field, row[static_cast<size_t>(columns.indexOf(QLatin1String(field.name)))], &value, problem))
            return false;
        written->append(value);
    }
    return true;
}

// The device columns copied, in the order of the device statements.
const Field kDeviceFields[] = {
    {"DeviceName", Field::TrimmedText, 50}, {"MapNo", Field::Integer},       {"DeviceEnabled", Field::SmallInt},
    {"DeviceID", Field::Integer},           {"DeviceSERIAL", Field::TrimmedText, 50},
    {"DeviceTypeNo", Field::Integer},       {"DevicePortNo", Field::Integer}, {"DeviceModeNo", Field::Integer},
    {"Site", Field::Text, 50},              {"ShowLeft", Field::Integer},     {"ShowTop", Field::Integer},
    {"Description", Field::Text, 100}};
// The door columns copied, in the order of the door statements, and those of an appended door.
const Field kDoorFields[] = {
    {"DoorName", Field::TrimmedText, 80}, {"MapNo", Field::Integer},    {"EmergencyGroup", Field::TrimmedText, 10},
    {"Activate", Field::SmallInt},        {"EntryArea", Field::Text, 50}, {"ExitArea", Field::Text, 50},
    {"OnImage", Field::Integer},          {"OffImage", Field::Integer}, {"ShowLeft", Field::Integer},
    {"ShowTop", Field::Integer},          {"Description", Field::Text, 100}};
const Field kNewDoorFields[] = {{"DoorChannel", Field::Integer}, {"AttendanceSelect", Field::SmallInt}};
// The punch columns copied besides its holder, date, time and card, in the order of the insert.
const Field kPunchFields[] = {{"No1", Field::Integer}, {"No2", Field::Integer},      {"No3", Field::Integer},
                             {"No4", Field::Integer}, {"IOStatus", Field::Integer}, {"ManualCard", Field::SmallInt}};

// Punches are merged in batches: one read finds those of a batch that the main database has,
// and the new ones go in with multi-row INSERTs, so that a punch costs no round trip of its own
// on a server. A batch's read binds five values a punch (nine without a holder), within
// SQLite's 999.
constexpr size_t kPunchesPerBatch = 100;

class Run {
public:
    Run(QSqlDatabase& main, ImportCounts* counts, QString* error, const Progress& progress)
        : m_main(main), m_counts(counts), m_error(error), m_progress(progress)
    {
    }

    bool devices(const std::vector<Row>& source);
    bool doors(const std::vector<Row>& source);
    // Reads the punches from source, an executed query over the source's IOData, row by row as
    // it merges them, so that a source of any size takes the memory of one row; total (their
    // count) drives the progress. A failed read of the source sets sourceFailed.
    bool punches(QSqlQuery& source, int total, bool* sourceFailed);

private:
    // A selected punch with the main numbers of its device and door and the channel that door
    // is (-1: none).
    struct PlacedPunch {
        QString holderNo;
        QDate date;
        QString time;
        int deviceNo = 0;
        int doorNo = 0;
        int channel = -1;
        QVariantList rest; // CardNo, No1 .. No4, IOStatus, ManualCard
    };
    // Appends the punches of the batch that the main database does not have yet and empties it.
    bool appendNew(std::vector<PlacedPunch>& batch, RowBatch& insert);
    // The number a punch of the source's holder number is written under: the holder's number as
    // the holder table has it (É1 for a source's é1 on a server whose collation takes one for
    // the other), found through the shared holder lookup once per number; a number of no holder
    // as the source has it. nullopt when HolderData cannot be read.
    std::optional<QString> storedHolderNo(const QString& holderNo);
    // Notes the numbers of HolderData as written under themselves: the source's numbers are
    // nearly always spelt as stored, and those need no lookup of their own.
    bool loadStoredHolderNumbers();

    bool fail(const QSqlQuery& q)
    {
        *m_error = q.lastError().text();
        return false;
    }
    bool fail(const RowBatch& batch)
    {
        *m_error = batch.lastError().text();
        return false;
    }
    void advance(Pass pass, size_t done, size_t total) const
    {
        if (m_progress)
            m_progress(pass, static_cast<int>(done), static_cast<int>(total));
    }
    // Names a row that is not copied: its table and key, and why.
    void name(const QString& row, const QString& problem)
    {
        if (m_counts->failedRows.size() < kNamedFailures)
            m_counts->failedRows << QStringLiteral("%1: %2").arg(row, problem);
    }

    QSqlDatabase& m_main;
    ImportCounts* m_counts;
    QString* m_error;
    const Progress& m_progress;
    QHash<int, int> m_deviceNumbers; // source DeviceNo -> main DeviceNo
    QHash<int, int> m_doorNumbers;   // source DoorNo -> main DoorNo
    // The duplicate test, by punches with and without a holder per batch.
    std::map<std::pair<int, int>, QSqlQuery> m_existing;
    QHash<QString, QString> m_holderNumbers; // source HolderNo -> HolderNo written
    PunchPresence m_present;             // the punches of the batch's days the main database has
};

bool Run::devices(const std::vector<Row>& source)
{
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DeviceNo, DeviceID, DeviceSERIAL, DeviceName FROM DeviceUnit ORDER BY DeviceNo")))
        return fail(q);
    QSet<int> used;
    QHash<int, int> byId;
    QHash<QString, int> withoutId;
    while (q.next()) {
        const int deviceNo = q.value(0).toInt();
        const int id = number(q.value(1));
        used.insert(deviceNo);
        // The first main device of an ID (or, without an ID, of a serial and name) is the match.
        if (id != 0) {
            if (!byId.contains(id))
                byId.insert(id, deviceNo);
        } else if (const QString key = noIdKey(trimmed(q.value(2)), trimmed(q.value(3))); !withoutId.contains(key)) {
            withoutId.insert(key, deviceNo);
        }
    }

    QSqlQuery update(m_main);
    QSqlQuery insert(m_main);
    if (!update.prepare(QStringLiteral(
            "UPDATE DeviceUnit SET DeviceName = ?, MapNo = ?, DeviceEnabled = ?, DeviceID = ?, DeviceSERIAL = ?, "
            "DeviceTypeNo = ?, DevicePortNo = ?, DeviceModeNo = ?, Site = ?, ShowLeft = ?, ShowTop = ?, "
            "Description = ? WHERE DeviceNo = ?")))
        return fail(update);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO DeviceUnit (DeviceName, MapNo, DeviceEnabled, DeviceID, DeviceSERIAL, DeviceTypeNo, "
            "DevicePortNo, DeviceModeNo, Site, ShowLeft, ShowTop, Description, DeviceNo) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(insert);
    const auto col = [](const Row& row, const char* name) { return row[static_cast<size_t>(at(kDeviceColumns, name))]; };
    for (size_t i = 0; i < source.size(); ++i) {
        const Row& row = source[i];
        advance(Pass::Devices, i + 1, source.size());
        QVariantList values;
        QString problem;
        if (!fieldValues(kDeviceFields, kDeviceColumns, row, &values, &problem)) {
            ++m_counts->devicesFailed;
            name(QStringLiteral("DeviceUnit DeviceNo %1").arg(trimmed(col(row, "DeviceNo"))), problem);
            continue;
        }
        const int id = values[3].toInt();
        const QString serial = values[4].toString();
        const QString key = noIdKey(serial, values[0].toString());
        const int matched = id != 0 ? byId.value(id, -1) : withoutId.value(key, -1);
        const int deviceNo = matched >= 0 ? matched : freeNumber(used, id);
        QSqlQuery& write = matched >= 0 ? update : insert;
        values << deviceNo;
        for (int v = 0; v < values.size(); ++v)
            write.bindValue(v, values[v]);
        if (!write.exec())
            return fail(write);
        if (matched >= 0) {
            ++m_counts->devicesUpdated;
        } else {
            ++m_counts->devicesAppended;
            used.insert(deviceNo);
            if (id != 0)
                byId.insert(id, deviceNo);
            else
                withoutId.insert(key, deviceNo);
        }
        m_deviceNumbers.insert(number(col(row, "DeviceNo")), deviceNo);
    }
    return true;
}

bool Run::doors(const std::vector<Row>& source)
{
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo")))
        return fail(q);
    QHash<QPair<int, int>, int> byChannel;
    while (q.next()) {
        const int doorNo = q.value(0).toInt();
        const QPair<int, int> key(number(q.value(1)), number(q.value(2)));
        if (!byChannel.contains(key))
            byChannel.insert(key, doorNo);
    }

    QSqlQuery update(m_main);
    QSqlQuery insert(m_main);
    // A matched door keeps its number, device, channel and attendance choice.
    if (!update.prepare(QStringLiteral(
            "UPDATE DoorUnit SET DoorName = ?, MapNo = ?, EmergencyGroup = ?, Activate = ?, EntryArea = ?, "
            "ExitArea = ?, OnImage = ?, OffImage = ?, ShowLeft = ?, ShowTop = ?, Description = ? WHERE DoorNo = ?")))
        return fail(update);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO DoorUnit (DoorName, MapNo, EmergencyGroup, Activate, EntryArea, ExitArea, OnImage, "
            "OffImage, ShowLeft, ShowTop, Description, DoorNo, DeviceNo, DoorChannel, AttendanceSelect) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(insert);
    const auto col = [](const Row& row, const char* name) { return row[static_cast<size_t>(at(kDoorColumns, name))]; };
    // The numbers that stored punches carry are not given to a new door, so that those punches
    // keep naming the door they were stored at (or none).
    DoorNumbers numbers;
    if (!numbers.load(m_main, m_error))
        return false;
    for (size_t i = 0; i < source.size(); ++i) {
        const Row& row = source[i];
        advance(Pass::Doors, i + 1, source.size());
        const QString named = QStringLiteral("DoorUnit DoorNo %1").arg(trimmed(col(row, "DoorNo")));
        const auto device = m_deviceNumbers.constFind(number(col(row, "DeviceNo")));
        if (device == m_deviceNumbers.constEnd()) {
            ++m_counts->doorsFailed;
            continue;
        }
        QVariantList values;
        QVariantList added;
        QString problem;
        if (!fieldValues(kDoorFields, kDoorColumns, row, &values, &problem)
            || !fieldValues(kNewDoorFields, kDoorColumns, row, &added, &problem)) {
            ++m_counts->doorsFailed;
            name(named, problem);
            continue;
        }
        const int channel = added[0].toInt();
        const QPair<int, int> key(*device, channel);
        const int matched = byChannel.value(key, -1);
        // A new door keeps the source's number where that is free.
        const int doorNo = matched >= 0 ? matched : numbers.take(number(col(row, "DoorNo")), kHighestDoorNo);
        if (doorNo == 0) {
            ++m_counts->doorsFailed;
            name(named, QStringLiteral("the door numbers 1 to %1 are all in use").arg(kHighestDoorNo));
            continue;
        }
        values << doorNo;
        if (matched < 0)
            values << *device << channel << added[1];
        QSqlQuery& write = matched >= 0 ? update : insert;
        for (int v = 0; v < values.size(); ++v)
            write.bindValue(v, values[v]);
        if (!write.exec())
            return fail(write);
        if (matched >= 0) {
            ++m_counts->doorsUpdated;
        } else {
            ++m_counts->doorsAppended;
            byChannel.insert(key, doorNo);
        }
        m_doorNumbers.insert(number(col(row, "DoorNo")), doorNo);
    }
    return true;
}

bool Run::punches(QSqlQuery& source, int total, bool* sourceFailed)
{
    RowBatch insert(m_main, QStringLiteral("IOData"),
                    {QStringLiteral("HolderNo"), QStringLiteral("CardNo"), QStringLiteral("IODate"),
                     QStringLiteral("IOTime"), QStringLiteral("DeviceNo"), QStringLiteral("DoorNo"), QStringLiteral("No1"),
                     QStringLiteral("No2"), QStringLiteral("No3"), QStringLiteral("No4"), QStringLiteral("IOStatus"),
                     QStringLiteral("ManualCard")});
    const auto col = [](const Row& row, const char* name) { return row[static_cast<size_t>(at(kPunchColumns, name))]; };
    const int columns = static_cast<int>(kPunchColumns.size());
    std::vector<PlacedPunch> batch;
    batch.reserve(kPunchesPerBatch);
    // The doors as the door pass left them: a punch is found present by its door's channel.
    if (!m_present.loadDoors(m_main, m_error) || !loadStoredHolderNumbers())
        return false;
    size_t done = 0;
    while (source.next()) {
        const Row row = currentRow(source, columns);
        ++m_counts->punchesSelected;
        advance(Pass::Punches, ++done, static_cast<size_t>(total));
        const QString holderNo = trimmed(col(row, "HolderNo"));
        const QString named = QStringLiteral("IOData DataNo %1 (%2, %3 %4)")
                                  .arg(trimmed(col(row, "DataNo")), holderNo, trimmed(col(row, "IODate")),
                                       trimmed(col(row, "IOTime")));
        const auto failPunch = [&](const QString& problem) {
            ++m_counts->failed;
            name(named, problem);
        };
        const int sourceDevice = number(col(row, "DeviceNo"));
        const int sourceDoor = number(col(row, "DoorNo"));
        int deviceNo = 0;
        int doorNo = 0;
        if (sourceDevice != 0 || sourceDoor != 0) {
            const auto device = m_deviceNumbers.constFind(sourceDevice);
            const auto door = m_doorNumbers.constFind(sourceDoor);
            if (device == m_deviceNumbers.constEnd() || door == m_doorNumbers.constEnd()) {
                ++m_counts->failed;
                continue;
            }
            deviceNo = *device;
            doorNo = *door;
        }
        if (characterCount(holderNo) > kHolderNoWidth) {
            failPunch(QStringLiteral("HolderNo \"%1\" is longer than %2 characters").arg(holderNo).arg(kHolderNoWidth));
            continue;
        }
        const QDate date = dateOf(col(row, "IODate"));
        if (!punchDate(date)) {
            failPunch(QStringLiteral("IODate \"%1\" is not a date of the years 1000 to 9999").arg(trimmed(col(row, "IODate"))));
            continue;
        }
        const QString time = punchTimeText(trimmed(col(row, "IOTime")));
        if (time.isEmpty()) {
            failPunch(QStringLiteral("IOTime \"%1\" is not a time of day (HH:MM or HH:MM:SS)").arg(trimmed(col(row, "IOTime"))));
            continue;
        }
        const QVariant card = col(row, "CardNo");
        double cardNo = 0.0;
        if (!card.isNull() && !trimmed(card).isEmpty() && !cardNumber(card, &cardNo)) {
            failPunch(QStringLiteral("CardNo \"%1\" is not a whole number from 0 to %2")
                          .arg(trimmed(card))
                          .arg(static_cast<qlonglong>(kLargestCardNumber)));
            continue;
        }
        QVariantList rest = {card.isNull() || trimmed(card).isEmpty() ? QVariant() : QVariant(cardNo)};
        QString problem;
        if (!fieldValues(kPunchFields, kPunchColumns, row, &rest, &problem)) {
            failPunch(problem);
            continue;
        }
        const std::optional<QString> written = storedHolderNo(holderNo);
        if (!written)
            return false;
        batch.push_back({*written, date, time, deviceNo, doorNo, m_present.channel(doorNo, deviceNo), rest});
        if (batch.size() == kPunchesPerBatch && !appendNew(batch, insert))
            return false;
    }
    if (!appendNew(batch, insert))
        return false;
    if (!insert.flush())
        return fail(insert);
    if (source.lastError().type() != QSqlError::NoError) {
        *sourceFailed = true;
        return fail(source);
    }
    return true;
}

bool Run::loadStoredHolderNumbers()
{
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT HolderNo FROM HolderData")))
        return fail(q);
    while (q.next()) {
        const QString stored = trimmed(q.value(0));
        m_holderNumbers.insert(stored, stored);
    }
    return true;
}

std::optional<QString> Run::storedHolderNo(const QString& holderNo)
{
    const auto known = m_holderNumbers.constFind(holderNo);
    if (known != m_holderNumbers.constEnd())
        return *known;
    const std::optional<leave::HolderLookup> holder = leave::lookupHolder(m_main, holderNo, {}, m_error);
    if (!holder)
        return std::nullopt;
    if (holder->found && holder->holderNo != holderNo)
        m_counts->respelled << qMakePair(holderNo, holder->holderNo);
    return *m_holderNumbers.insert(holderNo, holder->found ? holder->holderNo : holderNo);
}

bool Run::appendNew(std::vector<PlacedPunch>& batch, RowBatch& insert)
{
    if (batch.empty())
        return true;
    // The punches of the same holders, days, times and devices that the main database already
    // has, and for punches without a holder those without a holder (NULL or empty) of their
    // days, times and devices, whose card is compared here: one read for the whole batch, on
    // the index over (HolderNo, IODate, IOTime); whether one is at the same channel is decided
    // here. The NULL and the empty holder numbers are looked up by SELECTs of their own: where
    // every term of a WHERE reads "HolderNo IS NULL" or "HolderNo = ''", MariaDB looks them up
    // on HolderNo alone (ref_or_null) and reads every punch without a holder for each batch,
    // instead of ranging over the index's three columns. The empty number is bound in each
    // term, since SQLite takes a literal common to all terms for its only key, to the same
    // effect. The rows appended before are written first, so that a punch the source holds
    // twice is appended once.
    if (!insert.flush())
        return fail(insert);
    std::vector<const PlacedPunch*> byHolder;
    std::vector<const PlacedPunch*> byCard;
    for (const PlacedPunch& punch : batch)
        (punch.holderNo.trimmed().isEmpty() ? byCard : byHolder).push_back(&punch);
    const std::pair<int, int> shape(static_cast<int>(byHolder.size()), static_cast<int>(byCard.size()));
    auto found = m_existing.find(shape);
    if (found == m_existing.end()) {
        QSqlQuery query(m_main);
        query.setForwardOnly(true);
        const QString atTime = QStringLiteral("IODate = ? AND %1 AND DeviceNo = ?")
                                   .arg(sameTimeCondition(QStringLiteral("IOTime")));
        const auto select = [&](int punches, const char* holder) {
            return QStringLiteral("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo FROM IOData WHERE ")
                + QStringList(punches, QStringLiteral("(%1 AND %2)").arg(QLatin1String(holder), atTime))
                      .join(QStringLiteral("\n OR "));
        };
        QStringList selects;
        if (shape.first > 0)
            selects << select(shape.first, "HolderNo = ?");
        if (shape.second > 0)
            selects << select(shape.second, "HolderNo IS NULL") << select(shape.second, "HolderNo = ?");
        if (!query.prepare(selects.join(QStringLiteral("\nUNION ALL\n"))))
            return fail(query);
        found = m_existing.emplace(shape, std::move(query)).first;
    }
    QSqlQuery& existing = found->second;
    int value = 0;
    const auto bind = [&](const QVariantList& values) {
        for (const QVariant& v : values)
            existing.bindValue(value++, v);
    };
    for (const PlacedPunch* punch : byHolder)
        bind(QVariantList{punch->holderNo, punch->date} + sameTimeValues(punch->time) + QVariantList{punch->deviceNo});
    for (const PlacedPunch* punch : byCard)
        bind(QVariantList{punch->date} + sameTimeValues(punch->time) + QVariantList{punch->deviceNo});
    for (const PlacedPunch* punch : byCard)
        bind(QVariantList{QStringLiteral(""), punch->date} + sameTimeValues(punch->time) + QVariantList{punch->deviceNo});
    if (!existing.exec())
        return fail(existing);
    m_present.clear();
    while (existing.next())
        m_present.addStored(existing.value(0).toString(), existing.value(1), dateOf(existing.value(2)),
                            existing.value(3).toString(), number(existing.value(4)), number(existing.value(5)));
    existing.finish();
    for (const PlacedPunch& punch : batch) {
        const QVariant& cardNo = punch.rest.at(0);
        if (m_present.contains(punch.holderNo, cardNo, punch.date, punch.time, punch.deviceNo, punch.channel)) {
            ++m_counts->skipped;
            continue;
        }
        m_present.add(punch.holderNo, cardNo, punch.date, punch.time, punch.deviceNo, punch.channel);
        if (!insert.add(QVariantList{punch.holderNo, cardNo, punch.date, punch.time, punch.deviceNo, punch.doorNo}
                        + punch.rest.mid(1)))
            return fail(insert);
        ++m_counts->appended;
    }
    batch.clear();
    return true;
}

} // namespace

ImportError importSource(QSqlDatabase& main, QSqlDatabase& source, const PunchSelection& selection,
                         ImportCounts* counts, QString* error, const Progress& progress, const ImportLock::Wait& wait)
{
    QString message;
    std::vector<Row> devices;
    std::vector<Row> doors;
    const TableRead deviceRead{QStringLiteral("DeviceUnit"), kDeviceColumns.join(QLatin1String(", ")), {},
                               QStringLiteral("ORDER BY DeviceNo"), {}};
    const TableRead doorRead{QStringLiteral("DoorUnit"), kDoorColumns.join(QLatin1String(", ")), {},
                             QStringLiteral("ORDER BY DoorNo"), {}};
    // Dates of the sources are ISO text, possibly with a time part: the range ends before the
    // day after the last day, and runs to the end of the source when the last day is the latest
    // date there is.
    TableRead punchRead{QStringLiteral("IOData"), kPunchColumns.join(QLatin1String(", ")), {},
                        QStringLiteral("ORDER BY DataNo"), {}};
    if (!selection.all) {
        punchRead.rangeColumn = QStringLiteral("IODate");
        punchRead.from = selection.from.toString(Qt::ISODate);
        if (const std::optional<QDate> after = storedDayAfter(selection.to))
            punchRead.before = after->toString(Qt::ISODate);
    }
    // A failed read of the source: what it met, the file named where that is a fault of the file.
    const auto unreadable = [&](const QSqlError& failure) {
        if (error)
            *error = readFailureReason(source, failure);
        return sourceError(faultOf(failure));
    };
    // The source is a private copy of one state of the file (SourceDatabase), so that its rows
    // are read as the main database is written while the file's program writes it freely.
    for (const TableRead* read : std::initializer_list<const TableRead*>{&deviceRead, &doorRead, &punchRead})
        if (const SqliteFault fault = checkTableRead(source, *read, &message); fault != SqliteFault::None) {
            if (error)
                *error = message;
            return sourceError(fault);
        }
    int punchCount = 0;
    QSqlQuery punches(source);
    QSqlError failure;
    if (!readRows(source, deviceRead, static_cast<int>(kDeviceColumns.size()), &devices, &failure)
        || !readRows(source, doorRead, static_cast<int>(kDoorColumns.size()), &doors, &failure)
        || !countRows(source, punchRead, &punchCount, &failure))
        return unreadable(failure);
    if (!execSourceRead(punches, punchRead.statement(), punchRead.boundValues()))
        return unreadable(punches.lastError());

    // Held until the write transaction has ended.
    const ImportLock lock(main, wait);
    if (!lock.held()) {
        const bool busy = lock.state() == ServerLock::State::Busy;
        if (error)
            *error = busy ? ImportLock::busyText() : lock.error();
        return busy ? ImportError::Busy : ImportError::MainWriteFailed;
    }
    ImportCounts these;
    bool sourceFailed = false;
    Run run(main, &these, &message, progress);
    const bool written = inWriteTransaction(main, [&] {
        return run.devices(devices) && run.doors(doors) && run.punches(punches, punchCount, &sourceFailed);
    });
    if (sourceFailed)
        return unreadable(punches.lastError());
    if (!written) {
        if (error)
            *error = message.isEmpty() ? main.lastError().text() : message;
        return ImportError::MainWriteFailed;
    }
    if (counts)
        *counts += these;
    return ImportError::None;
}

} // namespace qz::punchimport
