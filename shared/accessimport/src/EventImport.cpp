/*
 * Copies door events from a reader into IOData and leaves out those already there. importEvents
 * takes the import lock, opens one write transaction and hands each event to EventRun, whose
 * prepare() must come before handle(). The run finds door and holder in tables held in memory and
 * compares the event with the stored rows of its date, loaded when the date changes. An unusable
 * event is counted and passed over, while a failure of the database or the reader ends the import.
 * importEventRange starts the reader on a range of dates and then does the same.
 */
#include "qz/accessimport/EventImport.h"

#include "qz/KeyText.h"
#include "qz/PunchPresence.h"
#include "qz/WriteTransaction.h"
#include "qz/accessimport/DoorMap.h"
#include "qz/punchimport/PunchFields.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::accessimport {

QString eventCountsText(const QString& pattern, const EventCounts& counts, const QString& failedPattern)
{
    // The pattern takes %1 to %6 in this order: read, stored, present, no holder, no door, failed.
    QString text = pattern.arg(counts.read)
                       .arg(counts.stored)
                       .arg(counts.present)
                       .arg(counts.noHolder)
                       .arg(counts.noDoor)
                       .arg(counts.failed);
    if (!counts.failedRows.isEmpty() && !failedPattern.isEmpty())
        text += QLatin1Char('\n') + failedPattern.arg(counts.failedRows.join(QLatin1Char('\n')));
    return text;
}

namespace {

// A card number as text, so that 1, 1.0 and "0001" compare alike; empty for none. A value that
// is no card number keeps its own text.
QString cardText(const QVariant& value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return {};
    double number = 0.0;
    if (!punchimport::cardNumber(value, &number))
        return value.toString().trimmed();
    // The cast keeps every digit: QString::number on the double itself would turn 12345678 into
    // "1.23457e+07", and different cards could then share one text.
    return QString::number(static_cast<qlonglong>(number));
}

// Both queries are prepared once and run again with new values. Only one date's rows are held at a
// time.
class EventRun {
public:
    EventRun(Build build, QSqlDatabase& main, EventCounts* counts, QString* error)
        : m_build(build), m_main(main), m_counts(counts), m_error(error), m_day(main), m_insert(main)
    {
    }

    bool prepare();
    bool handle(const SourceEvent& event);

private:
    bool fail(const QSqlQuery& q)
    {
        *m_error = q.lastError().text();
        return false;
    }
    bool loadDay(const QDate& date);
    // Returns true so that handle() can return it directly and the import goes on with the next
    // event.
    bool failRow(const SourceEvent& event, const QString& problem)
    {
        ++m_counts->failed;
        if (m_counts->failedRows.size() < kNamedFailures)
            m_counts->failedRows << QStringLiteral("%1: %2").arg(event.row, problem);
        return true;
    }
    // The channel an event is compared at: TORMIX's door is its device, so the channel takes no
    // part there.
    int channelOf(const SourceEvent& event) const { return m_build == Build::TORMIX ? -1 : event.channel; }

    Build m_build;
    QSqlDatabase& m_main;
    EventCounts* m_counts;
    QString* m_error;
    QSqlQuery m_day;
    QSqlQuery m_insert;
    DoorMap m_doors;
    QSet<QString> m_holders;               // foldedKey of HolderNo
    QHash<QString, QString> m_cardHolders; // TORMIX: card text -> HolderNo
    QHash<QString, int> m_devices;         // TORMIX: DeviceID text -> DeviceNo
    // Starts out invalid, so the first event with a valid date loads its day.
    QDate m_date;
    PunchPresence m_held; // the IOData rows of m_date
};

bool EventRun::prepare()
{
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    // TORMIX events are resolved by card number and controller ID, the others by holder number and
    // channel, so each build loads only its own tables.
    if (m_build == Build::TORMIX) {
        if (!q.exec(QStringLiteral("SELECT T1.CardNo, T2.HolderNo FROM HolderData T2, CardData T1 WHERE T1.HolderNo = T2.HolderNo")))
            return fail(q);
        while (q.next())
            m_cardHolders.insert(cardText(q.value(0)), q.value(1).toString().trimmed());
        // A later insert replaces an earlier one, so the descending order leaves the lowest
        // number: for an ID on devices 4 and 2, 4 is read first and then replaced by 2.
        if (!q.exec(QStringLiteral("SELECT DeviceID, DeviceNo FROM DeviceUnit ORDER BY DeviceNo DESC")))
            return fail(q);
        // The first device of an ID by number is the one found.
        while (q.next())
            m_devices.insert(q.value(0).toString().trimmed(), q.value(1).toInt());
    } else {
        if (!q.exec(QStringLiteral("SELECT HolderNo FROM HolderData")))
            return fail(q);
        while (q.next())
            m_holders.insert(foldedKey(q.value(0).toString()));
        if (!m_doors.load(m_main, m_error))
            return false;
    }
    if (!m_held.loadDoors(m_main, m_error))
        return false;
    m_day.setForwardOnly(true);
    if (!m_day.prepare(QStringLiteral("SELECT HolderNo, CardNo, IOTime, DeviceNo, DoorNo FROM IOData WHERE IODate = ?")))
        return fail(m_day);
    if (!m_insert.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, No1, No2, "
                                         "No3, No4, IOStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(m_insert);
    return true;
}

// Replaces the held rows by those of another date. Nothing is lost when the dates alternate,
// because events inserted earlier in this transaction are read back, but each change of date costs
// a query.
bool EventRun::loadDay(const QDate& date)
{
    m_date = date;
    m_held.clear();
    m_day.bindValue(0, date);
    if (!m_day.exec())
        return fail(m_day);
    while (m_day.next())
        m_held.addStored(m_day.value(0).toString(), m_day.value(1), date, m_day.value(2).toString(),
                         m_day.value(3).toInt(), m_day.value(4).toInt());
    m_day.finish();
    return true;
}

bool EventRun::handle(const SourceEvent& event)
{
    ++m_counts->read;
    bool statusOk = false;
    const int status = event.status.toInt(&statusOk);
    double card = 0.0;
    // An empty card number is allowed and is stored as NULL; only a text that is no card number
    // fails the event.
    const bool cardOk = event.cardNo.isEmpty() || punchimport::cardNumber(event.cardNo, &card);
    if (!event.readable)
        return failRow(event, event.problem);
    if (!statusOk)
        return failRow(event, QStringLiteral("the status is not a number"));
    if (!cardOk)
        return failRow(event, QStringLiteral("the card number \"%1\" is not a whole number from 0 to %2")
                                  .arg(event.cardNo)
                                  .arg(static_cast<qlonglong>(punchimport::kLargestCardNumber)));
    const QString cardKey = cardText(event.cardNo);
    int device = 0;
    int door = 0;
    QString holder = event.holderNo;
    if (m_build == Build::TORMIX) {
        // An unknown controller gives 0, which the test below counts as no door.
        device = m_devices.value(event.controllerId, 0);
        door = device;
        if (device < 1) {
            ++m_counts->noDoor;
            return true;
        }
        const auto found = m_cardHolders.constFind(cardKey);
        // Without a card number there is no way to a TORMIX holder, so such an event counts as one
        // without a holder. The door was tested first, so an event lacking both counts only under
        // noDoor.
        if (cardKey.isEmpty() || found == m_cardHolders.constEnd()) {
            ++m_counts->noHolder;
            return true;
        }
        holder = *found;
    } else {
        device = event.device;
        door = m_doors.door(event.device, event.channel);
        // A controller 0 is refused even if the map has a door for it.
        if (door < 1 || device < 1) {
            ++m_counts->noDoor;
            return true;
        }
        if (!m_holders.contains(foldedKey(holder))) {
            ++m_counts->noHolder;
            return true;
        }
    }
    // Must come before the comparison, which would otherwise look among the rows of another date.
    if (event.date != m_date && !loadDay(event.date))
        return false;
    // Keeps a missing number apart from card 0: an empty text becomes NULL, "0" becomes the number
    // 0.
    const QVariant cardNo = event.cardNo.isEmpty() ? QVariant() : QVariant(card);
    if (m_held.contains(holder, cardNo, event.date, event.time, device, channelOf(event))) {
        ++m_counts->present;
        return true;
    }
    // In the column order of the prepared INSERT; No1 to No4 stay NULL.
    const QVariantList values = {holder,
                                 cardNo,
                                 event.date,
                                 event.time,
                                 device,
                                 door,
                                 QVariant(),
                                 QVariant(),
                                 QVariant(),
                                 QVariant(),
                                 status};
    for (int v = 0; v < values.size(); ++v)
        m_insert.bindValue(v, values[v]);
    if (!m_insert.exec())
        return fail(m_insert);
    // Added at once, so that the same event met again in this source counts as present and is not
    // stored twice.
    m_held.add(holder, cardNo, event.date, event.time, device, channelOf(event));
    ++m_counts->stored;
    return true;
}

} // namespace

bool importEvents(Build build, QSqlDatabase& main, EventReader& reader, EventCounts* counts, QString* error,
                  const EventProgress& progress, FailedSide* side, const punchimport::ImportLock::Wait& wait)
{
    // Held until the write transaction has ended.
    const punchimport::ImportLock lock(main, wait);
    // Without the lock nothing is read or written. A lock held elsewhere is reported as Busy, any
    // other failure to get it as a failure of the main database.
    if (!lock.held()) {
        const bool busy = lock.state() == ServerLock::State::Busy;
        if (error)
            *error = busy ? punchimport::ImportLock::busyText() : lock.error();
        if (side)
            *side = busy ? FailedSide::Busy : FailedSide::Main;
        return false;
    }
    EventCounts these;
    QString message;
    bool sourceFailed = false;
    const bool written = inWriteTransaction(main, [&] {
        // Created inside the transaction, so its lookups and its writes belong to the same one.
        EventRun run(build, main, &these, &message);
        if (!run.prepare())
            return false;
        SourceEvent event;
        int done = 0;
        while (reader.next(&event)) {
            if (!run.handle(event))
                return false;
            if (progress)
                progress(++done, reader.total());
        }
        // next() also returns false when reading breaks off, so this must be asked after the loop;
        // otherwise half a source would be stored as a complete import.
        sourceFailed = reader.failed();
        if (sourceFailed)
            message = reader.error();
        return !sourceFailed;
    });
    if (!written) {
        if (error)
            *error = message.isEmpty() ? main.lastError().text() : message;
        // sourceFailed is set only by the reader, so failures of statements and of the transaction
        // itself count to the main database.
        if (side)
            *side = sourceFailed ? FailedSide::Source : FailedSide::Main;
        return false;
    }
    if (counts)
        *counts = these;
    return true;
}

bool importEventRange(Build build, QSqlDatabase& main, QSqlDatabase& source, const QDate& from, const QDate& to,
                      EventCounts* counts, QString* error, const EventProgress& progress, FailedSide* side,
                      const punchimport::ImportLock::Wait& wait)
{
    EventReader reader(build, source);
    QString message;
    // The reader is started before the lock is taken, so a source that cannot be read ends the
    // import without waiting for the lock.
    if (!reader.start(from, to, &message)) {
        if (error)
            *error = message;
        if (side)
            *side = FailedSide::Source;
        return false;
    }
    return importEvents(build, main, reader, counts, error, progress, side, wait);
}

} // namespace qz::accessimport
