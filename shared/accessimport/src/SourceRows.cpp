#include "qz/accessimport/SourceRows.h"

#include "qz/PunchPresence.h"
#include "qz/SqliteFile.h"
#include "qz/StoredDate.h"
#include "qz/WholeCharacters.h"
#include "qz/punchimport/PunchFields.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

namespace qz::accessimport {

namespace {

QString text(const QSqlQuery& q, const char* column) { return q.value(QLatin1String(column)).toString().trimmed(); }

bool flag(const QSqlQuery& q, const QString& column)
{
    const QVariant value = q.value(column);
    return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value.toInt() != 0;
}

// Runs a statement on the source; every value bound.
bool select(QSqlDatabase& source, QSqlQuery& q, const QString& sql, const QVariantList& values, QString* error)
{
    if (execSourceRead(q, sql, values))
        return true;
    *error = readFailureReason(source, q.lastError());
    return false;
}

// Runs a read on the source once it is checked against the indexes of its table.
bool select(QSqlDatabase& source, QSqlQuery& q, const TableRead& read, QString* error)
{
    return checkTableRead(source, read, error) == SqliteFault::None && select(source, q, read.statement(), read.boundValues(), error);
}

// The rows of a read, each turned into a T by make.
template <typename T, typename Make>
bool readAll(QSqlDatabase& source, const TableRead& read, QVector<T>* rows, QString* error, Make make)
{
    QSqlQuery q(source);
    if (!select(source, q, read, error))
        return false;
    while (q.next())
        rows->append(make(q));
    if (q.lastError().isValid()) {
        *error = readFailureReason(source, q.lastError());
        return false;
    }
    return true;
}

// A date and time of the source: a date-time of the server, or ISO text of a file's copy
// ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", possibly with fractions).
QDateTime dateTimeOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    QString iso = value.toString().trimmed();
    if (iso.size() <= 10)
        return QDate::fromString(iso, Qt::ISODate).startOfDay();
    iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

bool wholeNumber(const QString& value, int* number)
{
    bool ok = false;
    *number = value.toInt(&ok);
    return ok;
}

struct EventQuery {
    const char* columns;
    const char* tables;
    const char* dateColumn; // the event's date, or its date and time of day
    const char* conditions; // the build's own, beside the range; empty for none
    const char* order;
};

EventQuery eventQuery(Build build)
{
    switch (build) {
    case Build::PELVA:
        return {"T2.empno, T1.cardno, T1.iodate, T1.iostatus, T1.ctrlno, T1.doorno", "users T2, iodata T1", "T1.iodate",
                "T1.id = T2.id", "ORDER BY T1.iodate, T1.iotime"};
    case Build::GAVREL:
        return {"IODate, IOTime, IOGateNo, CardNo, HolderNo", "IOData", "IODate", "", "ORDER BY IODate, IOTime"};
    case Build::TORMIX:
        break;
    }
    return {"IODate, IOTime, InOutTypeNo, ControllerID, CardNo", "InOut", "IODate",
            "InOutTypeNo >= 11 AND InOutTypeNo <= 12", "ORDER BY IODate, IOTime"};
}

} // namespace

bool readSourceDoors(Build build, QSqlDatabase& source, QVector<SourceDoor>* doors, QString* error)
{
    switch (build) {
    case Build::PELVA:
        return readAll(source,
                       {QStringLiteral("doors T2, controllers T1"),
                        QStringLiteral("T1.ctrlno, T1.ctrlname, T2.doorno, T2.doorname"),
                        QStringLiteral("T1.ctrlno = T2.ctrlno"), QStringLiteral("ORDER BY T1.ctrlno, T2.doorno"), {}},
                       doors, error, [&](const QSqlQuery& q) {
                           return SourceDoor{text(q, "ctrlno"), leftCharacters(text(q, "ctrlname"), kNameWidth),
                                             leftCharacters(text(q, "doorno"), kNumberWidth),
                                             leftCharacters(text(q, "doorname"), kNameWidth)};
                       });
    case Build::GAVREL: {
        QSqlQuery q(source);
        if (!select(source, q,
                    {QStringLiteral("ControllerData"), QStringLiteral("*"), QStringLiteral("LinkFlag <> 0"),
                     QStringLiteral("ORDER BY ControllerNo"), {}},
                    error))
            return false;
        while (q.next()) {
            for (int door = 1; door <= 4; ++door) {
                if (!flag(q, QStringLiteral("Door%1InReader").arg(door)) && !flag(q, QStringLiteral("Door%1OutReader").arg(door)))
                    continue;
                doors->append({text(q, "ControllerNo"), leftCharacters(text(q, "ControllerName"), kNameWidth),
                               QString::number(door),
                               leftCharacters(q.value(QStringLiteral("DoorName%1").arg(door)).toString().trimmed(), kNameWidth)});
            }
        }
        if (q.lastError().isValid()) {
            *error = readFailureReason(source, q.lastError());
            return false;
        }
        return true;
    }
    case Build::TORMIX:
        break;
    }
    return readAll(source,
                   {QStringLiteral("ControllerUnit"), QStringLiteral("ControllerID, ControllerName, ControllerSERIAL"), {},
                    QStringLiteral("ORDER BY ControllerID"), {}},
                   doors, error, [&](const QSqlQuery& q) {
                       return SourceDoor{text(q, "ControllerID"), leftCharacters(text(q, "ControllerName"), kNameWidth),
                                         leftCharacters(text(q, "ControllerID"), kNameWidth),
                                         leftCharacters(text(q, "ControllerSERIAL"), kNameWidth)};
                   });
}

bool readDepartments(Build build, QSqlDatabase& source, QVector<SourceDepartment>* rows, QString* error)
{
    if (build == Build::PELVA)
        return readAll(source,
                       {QStringLiteral("depdata"), QStringLiteral("depid, depname, depdesc"), {},
                        QStringLiteral("ORDER BY depid"), {}},
                       rows, error,
                       [](const QSqlQuery& q) {
                           return SourceDepartment{text(q, "depid"), text(q, "depname"), text(q, "depdesc")};
                       });
    const QString table = build == Build::GAVREL ? QStringLiteral("DepartmentData") : QStringLiteral("Department");
    return readAll(source,
                   {table, QStringLiteral("DepartmentNo, DepartmentName"), {}, QStringLiteral("ORDER BY DepartmentNo"), {}},
                   rows, error, [](const QSqlQuery& q) {
                       const QString name = text(q, "DepartmentName");
                       return SourceDepartment{text(q, "DepartmentNo"), name, name};
                   });
}

bool readHolders(Build build, QSqlDatabase& source, HolderKey key, QVector<SourceHolder>* rows, QString* error)
{
    switch (build) {
    case Build::PELVA:
        return readAll(source,
                       {QStringLiteral("users"), QStringLiteral("empno, name, depid"), {}, QStringLiteral("ORDER BY empno"), {}},
                       rows, error,
                       [](const QSqlQuery& q) { return SourceHolder{text(q, "empno"), text(q, "name"), text(q, "depid")}; });
    case Build::GAVREL:
        return readAll(source,
                       {QStringLiteral("HolderData"), QStringLiteral("HolderNo, JobTitle, HolderName, DepartmentNo"),
                        QStringLiteral("GetCardNo <> ''"), QStringLiteral("ORDER BY HolderNo"), {}},
                       rows, error, [key](const QSqlQuery& q) {
                           return SourceHolder{text(q, key == HolderKey::JobTitle ? "JobTitle" : "HolderNo"),
                                               text(q, "HolderName"), text(q, "DepartmentNo")};
                       });
    case Build::TORMIX:
        break;
    }
    return readAll(source,
                   {QStringLiteral("Card"), QStringLiteral("Staff, Holder, DepartmentNo"),
                    QStringLiteral("Staff <> '' AND Holder <> ''"), QStringLiteral("ORDER BY Staff"), {}},
                   rows, error,
                   [](const QSqlQuery& q) { return SourceHolder{text(q, "Staff"), text(q, "Holder"), text(q, "DepartmentNo")}; });
}

bool readCards(Build build, QSqlDatabase& source, QVector<SourceCard>* rows, QString* error)
{
    switch (build) {
    case Build::PELVA:
        return readAll(source,
                       {QStringLiteral("users T2, carddata T1"), QStringLiteral("T1.cardid, T1.cardcode, T2.empno"),
                        QStringLiteral("T1.cardcode IS NOT NULL AND T1.uid = T2.id"), QStringLiteral("ORDER BY T1.cardid"),
                        {}},
                       rows, error,
                       [](const QSqlQuery& q) { return SourceCard{text(q, "cardid"), text(q, "cardcode"), text(q, "empno")}; });
    case Build::GAVREL:
        return readAll(source,
                       {QStringLiteral("CardData"), QStringLiteral("CardNo, CardID, GetCardHolder"),
                        QStringLiteral("GetCardHolder <> ''"), QStringLiteral("ORDER BY CardNo"), {}},
                       rows, error, [](const QSqlQuery& q) {
                           return SourceCard{text(q, "CardNo"), text(q, "CardID"), text(q, "GetCardHolder")};
                       });
    case Build::TORMIX:
        break;
    }
    return readAll(source,
                   {QStringLiteral("Card"), QStringLiteral("CardNo, CardID, Staff"), QStringLiteral("Staff <> '' AND Holder <> ''"),
                    QStringLiteral("ORDER BY CardNo"), {}},
                   rows, error,
                   [](const QSqlQuery& q) { return SourceCard{text(q, "CardNo"), text(q, "CardID"), text(q, "Staff")}; });
}

QString cardIdentity(const QString& code) { return (QStringLiteral("0000000000000000") + code.trimmed()).right(16); }

bool parseGate(const QString& gate, int* device, int* reader)
{
    const qsizetype dash = gate.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return false;
    return wholeNumber(gate.left(dash).trimmed(), device) && wholeNumber(gate.mid(dash + 1).trimmed(), reader);
}

int readerChannel(int reader) { return (reader - 1) % 4 + 1; }

EventReader::EventReader(Build build, QSqlDatabase& source) : m_build(build), m_source(source), m_query(source) {}

bool EventReader::start(const QDate& from, const QDate& to, QString* error)
{
    const EventQuery parts = eventQuery(m_build);
    // Whole days: everything before the day after the last one, its last minute included. The
    // latest date there is has no day after it to bound the range: the range then runs to the
    // end of the source.
    TableRead read{QLatin1String(parts.tables), QLatin1String(parts.columns), QLatin1String(parts.conditions),
                   QLatin1String(parts.order), {}, QLatin1String(parts.dateColumn), from};
    if (const std::optional<QDate> after = storedDayAfter(to))
        read.before = *after;
    // An SQLite source is a private copy of one state of the file (SourceConnection): the check,
    // the count and the read see that state, while the file's program writes the file freely.
    if (checkTableRead(m_source, read, error) != SqliteFault::None)
        return false;
    {
        // A server's forward-only read holds the connection until the query is gone.
        QSqlQuery count(m_source);
        if (!select(m_source, count, read.countStatement(), read.boundValues(), error))
            return false;
        m_total = count.next() ? count.value(0).toInt() : 0;
    }
    return select(m_source, m_query, read.statement(), read.boundValues(), error);
}

bool EventReader::next(SourceEvent* event)
{
    if (!m_query.next())
        return false;
    *event = SourceEvent();
    const QSqlQuery& q = m_query;
    const QSqlRecord record = q.record();
    QStringList values;
    for (int i = 0; i < record.count(); ++i)
        values << QStringLiteral("%1 %2").arg(record.fieldName(i), q.value(i).toString().trimmed());
    event->row = values.join(QLatin1String(", "));
    event->cardNo = text(q, m_build == Build::PELVA ? "cardno" : "CardNo");
    QString timeText;
    switch (m_build) {
    case Build::PELVA: {
        const QDateTime stamp = dateTimeOf(q.value(2));
        event->holderNo = text(q, "empno");
        event->status = text(q, "iostatus");
        event->date = stamp.date();
        timeText = stamp.isValid() ? stamp.time().toString(QStringLiteral("HH:mm:ss")) : QString();
        if (!wholeNumber(text(q, "ctrlno"), &event->device) || !wholeNumber(text(q, "doorno"), &event->channel))
            event->problem = QStringLiteral("the controller or door is not a whole number");
        break;
    }
    case Build::GAVREL: {
        int reader = 0;
        event->holderNo = text(q, "HolderNo");
        event->status = QStringLiteral("11");
        event->date = dateTimeOf(q.value(0)).date();
        timeText = text(q, "IOTime");
        if (!parseGate(text(q, "IOGateNo"), &event->device, &reader))
            event->problem = QStringLiteral("the gate is not a device and a reader joined by \"-\"");
        event->channel = readerChannel(reader);
        break;
    }
    case Build::TORMIX:
        event->controllerId = text(q, "ControllerID");
        event->status = text(q, "InOutTypeNo");
        event->date = dateTimeOf(q.value(0)).date();
        timeText = text(q, "IOTime");
        break;
    }
    event->time = punchTimeText(timeText);
    // The date must fit the DATE column of every database the suite runs on.
    if (!punchimport::punchDate(event->date))
        event->problem = QStringLiteral("the date cannot be read");
    else if (event->time.isEmpty())
        event->problem = QStringLiteral("the time \"%1\" is not a time of day").arg(timeText);
    event->readable = event->problem.isEmpty();
    return true;
}

bool EventReader::failed() const { return m_query.lastError().isValid(); }

QString EventReader::error() const { return readFailureReason(m_source, m_query.lastError()); }

} // namespace qz::accessimport
