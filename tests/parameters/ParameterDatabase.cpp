/*
 * Gives the parameter window tests a database filled from the shipped template, and small helpers
 * to change and read it. Depending on the build, open() either syncs the template into a MariaDB
 * test database whose relevant tables were dropped first, or copies the template file and opens
 * the copy with SQLite. It has to succeed before any helper is used. The add functions go through
 * exec(), and value() goes through rows(), so binding and text formatting are each done in one
 * place.
 */
#include "ParameterDatabase.h"

#include "ProgramFolder.h"
#include "TestMariaDb.h"

#include "qz/MainDatabase.h"

#include <QFile>
#include <gtest/gtest.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace parameterstest {

// Keeps the name only; no connection exists until open() registers one under it.
ParameterDatabase::ParameterDatabase(QString connectionName) : m_connection(std::move(connectionName)) {}

ParameterDatabase::~ParameterDatabase()
{
    if (m_db.isValid())
        m_db.close();
    // removeDatabase must not run while a handle to the connection is left, so the member is
    // replaced by an empty one first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// Returns false and fills *error on failure, so error must point to a string.
bool ParameterDatabase::open(QString* error)
{
#ifdef QZ_TEST_MARIADB
    m_db = qztest::addTestMariaDb(m_connection);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // The tables of the parameter windows are made anew by the start-up's own sync.
    for (const char* table : {"AttendType", "AttendRule", "SpecialRule", "HolderData", "DepartmentData",
                              "UserRightDept", "ProgramRun"})
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    {
        // The template connection lives in its own block: templ has to be gone before
        // removeDatabase is called for its name below.
        QSqlDatabase templ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection + QStringLiteral("_template"));
        templ.setDatabaseName(qztest::appDir() + QStringLiteral("QZSource.db"));
        // The template is shared by the test runs, so it is opened for reading only.
        templ.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!templ.open()) {
            *error = QStringLiteral("cannot open the template");
            return false;
        }
        qz::SyncReport report;
        qz::SyncDatabase(templ, m_db, &report);
        templ.close();
    }
    QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_template"));
    return true;
#else
    m_file = m_dir.path() + QStringLiteral("/parameters.db");
    if (!QFile::copy(qztest::appDir() + QStringLiteral("QZSource.db"), m_file)) {
        *error = QStringLiteral("cannot copy the template");
        return false;
    }
    // QFile::copy takes over the permissions of the source, and a read-only template would give a
    // copy that cannot be written.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(m_file);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    return true;
#endif
}

// Values are bound to the question marks in order. A statement that cannot be prepared also
// records a test failure; one that fails while running is reported through the result alone.
bool ParameterDatabase::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql)) {
        ADD_FAILURE_AT(__FILE__, __LINE__);
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// Turns each row into one string with bars between the columns, such as 2|40|outside the
// office|11. A failed query comes back as a single row starting with ERROR, so a comparison fails
// with the reason in view.
QStringList ParameterDatabase::rows(const QString& sql, const QVariantList& values)
{
    QStringList result;
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return {QStringLiteral("ERROR: ") + query.lastError().text()};
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant v = query.value(i);
            // NULL is spelled out to keep it apart from an empty string, a time of day is dropped
            // from date values, and other values lose their surrounding blanks.
            if (v.isNull())
                columns << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                columns << v.toDate().toString(Qt::ISODate);
            else
                columns << v.toString().trimmed();
        }
        result << columns.join(u'|');
    }
    return result;
}

// The first row's text, or a null string if there is no row; a row holding NULL gives the word
// NULL instead.
QString ParameterDatabase::value(const QString& sql, const QVariantList& values)
{
    const QStringList found = rows(sql, values);
    return found.isEmpty() ? QString() : found.front();
}

bool ParameterDatabase::addDepartment(const QString& number, const QString& name)
{
    return exec(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) "
                               "VALUES (?, ?, '', '')"),
                {number, name});
}

bool ParameterDatabase::addHolder(const QString& number, const QString& name, const QString& department, int punchCard,
                                  const QDate& start, const QDate& expired, const QString& email)
{
    // An invalid date is bound as a NULL of date type, which lets a test leave either end open. A
    // null email becomes an empty string, since binding it as it is would store NULL.
    return exec(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate, "
                               "ExpiredDate, Email) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {number, name, department, punchCard, start.isValid() ? QVariant(start) : QVariant(QMetaType(QMetaType::QDate)),
                 expired.isValid() ? QVariant(expired) : QVariant(QMetaType(QMetaType::QDate)),
                 email.isNull() ? QStringLiteral("") : email});
}

bool ParameterDatabase::addRule(const QString& holder, int special, int batch, const QString& arrange1)
{
    // As with the email above, a null arrange1 is stored as an empty string and not as NULL.
    return exec(QStringLiteral("INSERT INTO AttendRule (HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday, "
                               "Arrange1, MailList) VALUES (?, 9600, ?, ?, ?, '')"),
                {holder, special, batch, arrange1.isNull() ? QStringLiteral("") : arrange1});
}

} // namespace parameterstest
