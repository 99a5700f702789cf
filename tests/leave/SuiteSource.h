#pragma once
// A source database of the record collection: a main database of the suite (SQLite), made from
// the template of the built program folder.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

namespace leavetest {

// A main database of the suite at path holding the statements' rows.
inline void makeSuiteSource(const QString& path, const QStringList& statements)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(QZ_TEST_APP_DIR "/QZSource.db"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(path);
        ASSERT_TRUE(source.open());
        for (const QString& sql : statements) {
            QSqlQuery q(source);
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace leavetest
