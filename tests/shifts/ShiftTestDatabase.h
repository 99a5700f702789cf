#pragma once
// The database of a shift test: a copy of the template database, or with QZ_TEST_MARIADB every
// table of the template afresh on the test MariaDB server, with its seed rows.
#include "ProgramFolder.h"
#include "TestMariaDb.h"

#include "qz/MainDatabase.h"
#include "qz/TemplateSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace qztest {

// Opens the connection of the given name on dir's copy of the template, or on the server; false
// when it cannot be opened.
inline bool openShiftTestDatabase(QSqlDatabase& db, const QString& connection, const QTemporaryDir& dir)
{
#ifdef QZ_TEST_MARIADB
    db = addTestMariaDb(connection);
    if (!db.open())
        return false;
    const QString templateConnection = connection + QStringLiteral("_template");
    {
        QSqlDatabase templ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), templateConnection);
        templ.setDatabaseName(appDir() + QStringLiteral("QZSource.db"));
        templ.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!templ.open())
            return false;
        for (const qz::TableDef& table : qz::readSqliteSchema(templ))
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table.name));
        qz::SyncDatabase(templ, db);
        templ.close();
    }
    QSqlDatabase::removeDatabase(templateConnection);
    return true;
#else
    if (!QFile::copy(appDir() + QStringLiteral("QZSource.db"), dir.filePath(QStringLiteral("KELMAR.db"))))
        return false;
    QFile::setPermissions(dir.filePath(QStringLiteral("KELMAR.db")), QFile::ReadOwner | QFile::WriteOwner);
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(dir.filePath(QStringLiteral("KELMAR.db")));
    return db.open();
#endif
}

} // namespace qztest
