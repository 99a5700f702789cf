#pragma once
// The MariaDB server that tools/test.sh starts for the tests labelled "mariadb": its address and
// account come from QZTEST_MYSQL_PORT, _USER, _PASS and _DB.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <cstdlib>

namespace qztest {

// True when the test run provides a server.
inline bool testMariaDbConfigured()
{
    return std::getenv("QZTEST_MYSQL_PORT") != nullptr;
}

// A QMYSQL connection of the given name to the test database, not yet opened.
inline QSqlDatabase addTestMariaDb(const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(QByteArray(std::getenv("QZTEST_MYSQL_PORT")).toInt());
    db.setUserName(QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_USER")));
    db.setPassword(QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_PASS")));
    db.setDatabaseName(QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_DB")));
    return db;
}

} // namespace qztest
