#include "EngineDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace qztest {

bool runScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QString statement;
    const QStringList lines = script.split(u'\n');
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + u'\n';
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

EngineDatabase::EngineDatabase() : m_connection(QUuid::createUuid().toString()) {}

EngineDatabase::~EngineDatabase()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool EngineDatabase::open()
{
    m_file = m_dir.path() + QStringLiteral("/engine.db");
    if (!QFile::copy(QStringLiteral(QZ_TEST_APP_DIR) + QStringLiteral("/QZSource.db"), m_file))
        return false;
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
            expected << line.trimmed();
        }
    }
    check();
}

} // namespace qztest
