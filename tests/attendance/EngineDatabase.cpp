/*
 * Gives the tests a private SQLite database, fills it from SQL scripts and turns query results
 * into text that can be compared. A test calls open() once to copy the template and connect, runs
 * scripts on the connection, then reads rows back through one formatter, which both the table dump
 * and the golden-file check use. The script builders only return text, laid out so that the script
 * runner can split it. Only the database object owns anything: its folder, its file and its named
 * connection, which end with it.
 */
#include "EngineDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace qztest {

// Gathers lines until one ends in ";", then runs them as one statement. Text after the last such
// line is not run. No transaction is opened here, so after a failure the statements already run
// stay in effect.
bool runScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QString statement;
    const QStringList lines = script.split(u'\n');
    for (const QString& line : lines) {
        // Comment lines are dropped before they are gathered, so one may also stand in the middle
        // of a statement.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + u'\n';
        // Only a ";" at the end of a line ends a statement: "a; b;" on one line goes to the driver
        // as a single text.
        if (!line.trimmed().endsWith(u';'))
            continue;
        QSqlQuery q(db);
        if (!q.exec(statement.trimmed().chopped(1))) {
            if (error)
                *error = q.lastError().text() + QLatin1String(" in ") + statement;
            return false;
        }
        statement.clear();
    }
    return true;
}

// *error is written only on failure, so a caller that tests it for emptiness must pass in an empty
// string. A failed query and one without rows both return an empty list.
QStringList queryRows(QSqlDatabase& db, const QString& sql, QString* error)
{
    QStringList rows;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return rows;
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Null is tested first, as a null date would otherwise print as empty text. Dates and
            // date-times both become yyyy-MM-dd, the time being dropped, so a driver that returns
            // QDate and one that returns "2024-03-04" as text give the same row.
            if (v.isNull())
                values << QStringLiteral("NULL");
            else if (v.metaType().id() == QMetaType::QDate)
                values << v.toDate().toString(Qt::ISODate);
            else if (v.metaType().id() == QMetaType::QDateTime)
                values << v.toDateTime().date().toString(Qt::ISODate);
            else
                values << v.toString().replace(u' ', u'_');
        }
        rows << values.join(u'|');
    }
    return rows;
}

QString readTextFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A random connection name lets several of these objects exist at once: Qt replaces a connection
// when another is added under the same name.
EngineDatabase::EngineDatabase() : m_connection(QUuid::createUuid().toString()) {}

EngineDatabase::~EngineDatabase()
{
    if (m_db.isValid())
        m_db.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so the member is
    // emptied first. m_dir is destroyed after this body, when the file in it is already closed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool EngineDatabase::open()
{
    m_file = m_dir.path() + QStringLiteral("/engine.db");
    // QFile::copy does not overwrite, so a second open() on the same object returns false.
    if (!QFile::copy(QStringLiteral(QZ_TEST_APP_DIR) + QStringLiteral("/QZSource.db"), m_file))
        return false;
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // database that refuses writes.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_file);
    return m_db.open();
}

QStringList analysisTables(QSqlDatabase& db)
{
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("Day%1").arg(d);
    // Only the table name is still open as %1 here, since the Day columns are already filled in.
    // The fixed sort order makes the dumps of two runs comparable line by line.
    const QString monthRows =
        QStringLiteral("SELECT HolderNo, YearNo, MonthNo, ") + days.join(u", ") + QStringLiteral(" FROM %1 ORDER BY HolderNo, YearNo, MonthNo");
    const QStringList statements{
        monthRows.arg("AttendResult"),
        "SELECT HolderNo, ArrangeDate, ArrangeTime, IODate, IOTime, AttendNo, TotalTime, Reason FROM AbsentData"
        " ORDER BY HolderNo, ArrangeDate, AttendNo, ArrangeTime, IOTime",
        "SELECT HolderNo, LeaveDate, FromTime, ToTime, AttendNo, Unit, TotalTime, Reason, Confirm FROM LeaveData"
        " ORDER BY HolderNo, LeaveDate, FromTime, AttendNo",
        "SELECT HolderNo, OverTimeDate, FromTime, ToTime, AttendNo, Unit, TotalTime, Reason, Confirm FROM OverTimeData"
        " ORDER BY HolderNo, OverTimeDate, FromTime, AttendNo",
        monthRows.arg("ArrangeData"),
        "SELECT HolderNo, IODate, oShiftNo, cShiftNo FROM ChangeShift ORDER BY HolderNo, IODate"};
    QStringList all;
    for (const QString& sql : statements)
        all << sql << queryRows(db, sql);
    return all;
}

void expectGoldenRows(QSqlDatabase& db, const QString& expectedFile, bool print)
{
    QString sql;
    QStringList expected;
    // Compares the rows gathered so far with what the current statement returns. It runs when the
    // next statement begins and once more after the loop, as nothing follows the last statement to
    // trigger it.
    auto check = [&]() {
        if (sql.isEmpty())
            return;
        QString queryError;
        const QStringList actual = queryRows(db, sql, &queryError);
        EXPECT_TRUE(queryError.isEmpty()) << queryError.toStdString();
        if (print)
            std::printf("> %s\n%s\n\n", qPrintable(sql), qPrintable(actual.join(u'\n')));
        EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << sql.toStdString();
    };
    for (const QString& line : readTextFile(expectedFile).split(u'\n')) {
        if (line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("> "))) {
            check();
            sql = line.mid(2);
            expected.clear();
        } else if (!line.trimmed().isEmpty()) {
            // Trimming would lose a blank at the end of a row, but queryRows shows it as "_", so a
            // key stored with a trailing blank can still be told apart.
            expected << line.trimmed();
        }
    }
    check();
}

// The windows overlap on purpose: N23 is valid until 08:00 and D7 from 06:00, so a punch at 07:00
// falls in both. D7's two parts of 240 minutes make its total of 480.
QString meetingShifts()
{
    return QStringLiteral(
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
        " ('N23', 'Night', '23:00', '07:00', '22:00', '08:00', '23:05', '00:00', '06:55', '06:00', 1, 1, 480);\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, StartTime2, EndTime2,"
        " EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2,"
        " EndCheck2, TotalTime) VALUES ('D7', 'Day', '07:00', '11:00', '06:00', '11:30', '07:05', '08:00', '10:55',"
        " '10:00', 1, 1, '12:00', '16:00', '11:30', '17:00', '12:05', '13:00', '15:55', '15:00', 1, 1, 480);\n");
}

// Needs at least one holder, as each INSERT built from the lists must have a row after VALUES.
QString eveningBeforeSite(int holders, bool padded, bool everyHolderInTheEvening)
{
    QString script = QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
        "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
        " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
        " ('E0', 'From midnight', '00:00', '08:00', '23:00', '10:00', '00:05', '01:00', '07:55', '07:00', 1, 1, 480),"
        " ('D8', 'Day', '08:00', '16:00', '07:00', '18:00', '08:05', '09:00', '15:55', '15:00', 1, 1, 480);\n");
    QStringList holderRows, arrangeRows, punchRows;
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("Day%1").arg(d);
    for (int h = 1; h <= holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 4, 10, QChar(u'0'));
        const bool evening = everyHolderInTheEvening || h % 2 == 1;
        holderRows << QStringLiteral("('%1', 'Holder', 'D01', 1)").arg(no);
        // March has 31 days, so all the Day columns are filled with the holder's one shift.
        arrangeRows << QStringLiteral("('%1', 2024, 3, %2)")
                           .arg(no, QStringList(31, evening ? QStringLiteral("'E0'") : QStringLiteral("'D8'")).join(u", "));
        // Only the punches get the blank; holder and arrangement rows keep the bare number. With
        // padded, H0001 and H0002 punch as "H0001 " and "H0002 ", H0003 without a blank.
        const QString punched = padded && h % 3 != 0 ? no + u' ' : no;
        // Four shifts for each holder. For d = 13 an evening holder arrives on the 12th at 23:55
        // and leaves on the 13th at 08:05, while a day holder has both punches on the 13th.
        for (int d = 13; d <= 16; ++d) {
            const QString day = QStringLiteral("2024-03-%1").arg(d, 2, 10, QChar(u'0'));
            const QString before = QStringLiteral("2024-03-%1").arg(d - 1, 2, 10, QChar(u'0'));
            punchRows << QStringLiteral("('%1', '%2', '%3', 1, 1, 11)").arg(punched, evening ? before : day,
                                                                            evening ? QStringLiteral("23:55:00")
                                                                                    : QStringLiteral("07:55:00"))
                      << QStringLiteral("('%1', '%2', '%3', 1, 1, 12)")
                             .arg(punched, day, evening ? QStringLiteral("08:05:00") : QStringLiteral("16:05:00"));
        }
    }
    // Every INSERT is a single line closed by ";" and a line break, the form in which runScript
    // recognises the end of a statement.
    script += QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ")
        + holderRows.join(u", ") + QStringLiteral(";\n");
    script += QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, ") + days.join(u", ")
        + QStringLiteral(") VALUES ") + arrangeRows.join(u", ") + QStringLiteral(";\n");
    script += QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ")
        + punchRows.join(u", ") + QStringLiteral(";\n");
    return script;
}

} // namespace qztest
