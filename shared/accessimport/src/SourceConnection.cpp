#include "qz/accessimport/SourceConnection.h"

#include "qz/SqliteFile.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace qz::accessimport {

namespace {

class ServerConnection : public SourceConnection {
public:
    ServerConnection(SourceSettings settings, SourceTables tables)
        : m_settings(std::move(settings)),
          m_tables(std::move(tables)),
          m_name(QStringLiteral("access-import-") + QUuid::createUuid().toString())
    {
    }
    ~ServerConnection() override
    {
        close();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool open(QString* error) override
    {
        close();
        QString host;
        int port = kPostgresPort;
        if (!splitServer(m_settings.serverName, &host, &port)) {
            *error = QStringLiteral("The server %1 has no valid port.").arg(m_settings.serverName);
            return false;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        m_db.setHostName(host);
        m_db.setPort(port);
        m_db.setUserName(m_settings.userName);
        m_db.setPassword(m_settings.password);
        m_db.setDatabaseName(m_settings.databaseName);
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (m_db.open() && checkSourceTables(m_db, m_tables, error))
            return true;
        if (!m_db.isValid())
            *error = QStringLiteral("The PostgreSQL driver of Qt (QPSQL) is not installed.");
        else if (!m_db.isOpen())
            *error = m_db.lastError().text();
        close();
        return false;
    }
    void close() override
    {
        if (m_db.isValid())
            m_db.close();
        m_db = QSqlDatabase();
    }
    QSqlDatabase& db() override { return m_db; }

private:
    SourceSettings m_settings;
    SourceTables m_tables;
    QString m_name;
    QSqlDatabase m_db;
};

QStringList tableNames(const SourceTables& tables)
{
    QStringList names;
    for (const SourceTable& table : tables)
        names << table.name;
    return names;
}

class FileConnection : public SourceConnection {
public:
    FileConnection(SourceSettings settings, const QString& readerProgram, SourceTables tables)
        : m_settings(std::move(settings)), m_tables(std::move(tables)), m_source(readerProgram, tableNames(m_tables))
    {
    }

    bool open(QString* error) override
    {
        if (m_source.open(m_settings.path, m_settings.password, error) != punchimport::SourceOpenError::None)
            return false;
        if (checkSourceTables(m_source.db(), m_tables, error))
            return true;
        if (!error->startsWith(m_settings.path))
            *error = QStringLiteral("%1: %2").arg(m_settings.path, *error);
        m_source.close();
        return false;
    }
    void close() override { m_source.close(); }
    QSqlDatabase& db() override { return m_source.db(); }

private:
    SourceSettings m_settings;
    SourceTables m_tables;
    punchimport::SourceDatabase m_source;
};

QStringList names(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* name : list)
        result << QLatin1String(name);
    return result;
}

// The GAVREL controller columns: name, link flag and doors 1 to 4 with their reader flags.
QStringList controllerDataColumns()
{
    QStringList columns = names({"ControllerNo", "ControllerName", "LinkFlag"});
    for (int door = 1; door <= 4; ++door)
        columns << QStringLiteral("DoorName%1").arg(door) << QStringLiteral("Door%1InReader").arg(door)
                << QStringLiteral("Door%1OutReader").arg(door);
    return columns;
}

} // namespace

std::unique_ptr<SourceConnection> makeSourceConnection(Build build, const SourceSettings& settings,
                                                       const QString& readerProgram, const SourceTables& tables)
{
    if (build == Build::PELVA)
        return std::make_unique<ServerConnection>(settings, tables);
    return std::make_unique<FileConnection>(settings, readerProgram, tables);
}

SourceTables deviceTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return {{"controllers", names({"ctrlno", "ctrlname"})}, {"doors", names({"ctrlno", "doorno", "doorname"})}};
    case Build::GAVREL:
        return {{"ControllerData", controllerDataColumns()}};
    case Build::TORMIX:
        break;
    }
    return {{"ControllerUnit", names({"ControllerID", "ControllerName", "ControllerSERIAL"})}};
}

SourceTables dataTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return {{"depdata", names({"depid", "depname", "depdesc"})},
                {"users", names({"id", "empno", "name", "depid"})},
                {"carddata", names({"cardid", "cardcode", "uid"})}};
    case Build::GAVREL:
        return {{"DepartmentData", names({"DepartmentNo", "DepartmentName"})},
                {"HolderData", names({"HolderNo", "JobTitle", "HolderName", "DepartmentNo", "GetCardNo"})},
                {"CardData", names({"CardNo", "CardID", "GetCardHolder"})}};
    case Build::TORMIX:
        break;
    }
    return {{"Department", names({"DepartmentNo", "DepartmentName"})},
            {"Card", names({"CardNo", "CardID", "Staff", "Holder", "DepartmentNo"})}};
}

SourceTables eventTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return {{"users", names({"id", "empno"})},
                {"iodata", names({"id", "cardno", "iodate", "iotime", "iostatus", "ctrlno", "doorno"})}};
    case Build::GAVREL:
        return {{"IOData", names({"IODate", "IOTime", "IOGateNo", "CardNo", "HolderNo"})}};
    case Build::TORMIX:
        break;
    }
    return {{"InOut", names({"IODate", "IOTime", "InOutTypeNo", "ControllerID", "CardNo"})}};
}

bool checkSourceTables(const QSqlDatabase& db, const SourceTables& tables, QString* error)
{
    QStringList missing;
    for (const SourceTable& table : tables) {
        // The table's columns as a read of no row gives them. A read that fails for another reason
        // than a missing table (the file kept locked by its program, a server gone) says so: its
        // empty result names nothing the source lacks.
        QSqlQuery q(db);
        if (!execSourceRead(q, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name))) {
            const QSqlError failure = q.lastError();
            const bool noTable = db.driverName() == QLatin1String("QPSQL")
                                     ? failure.nativeErrorCode() == QLatin1String("42P01") // undefined_table
                                     : failure.databaseText().startsWith(QLatin1String("no such table"));
            if (!noTable) {
                *error = readFailureReason(db, failure);
                return false;
            }
            missing << QStringLiteral("the table %1").arg(table.name);
            continue;
        }
        const QSqlRecord record = q.record();
        QStringList held;
        for (int i = 0; i < record.count(); ++i)
            held << record.fieldName(i).toLower();
        QStringList lacking;
        for (const QString& column : table.columns) {
            if (!held.contains(column.toLower()))
                lacking << column;
        }
        if (!lacking.isEmpty())
            missing << QStringLiteral("the columns %1 of the table %2").arg(lacking.join(QLatin1String(", ")), table.name);
    }
    if (missing.isEmpty())
        return true;
    *error = QStringLiteral("The source database lacks %1.").arg(missing.join(QLatin1String("; ")));
    return false;
}

} // namespace qz::accessimport
