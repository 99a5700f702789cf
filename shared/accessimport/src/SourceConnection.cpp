#include "qz/accessimport/SourceConnection.h"

#include "qz/punchimport/SourceDatabase.h"

#include <QSqlError>
#include <QUuid>

namespace qz::accessimport {

namespace {

class ServerConnection : public SourceConnection {
public:
    explicit ServerConnection(SourceSettings settings)
        : m_settings(std::move(settings)), m_name(QStringLiteral("access-import-") + QUuid::createUuid().toString())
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
        if (m_db.open())
            return true;
        *error = m_db.isValid() ? m_db.lastError().text()
                                : QStringLiteral("The PostgreSQL driver of Qt (QPSQL) is not installed.");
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
    QString m_name;
    QSqlDatabase m_db;
};

class FileConnection : public SourceConnection {
public:
    FileConnection(SourceSettings settings, const QString& readerProgram, const QStringList& tables)
        : m_settings(std::move(settings)), m_source(readerProgram, tables)
    {
    }

    bool open(QString* error) override
    {
        return m_source.open(m_settings.path, m_settings.password, error) == punchimport::SourceOpenError::None;
    }
    void close() override { m_source.close(); }
    QSqlDatabase& db() override { return m_source.db(); }

private:
    SourceSettings m_settings;
    punchimport::SourceDatabase m_source;
};

QStringList names(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* name : list)
        result << QLatin1String(name);
    return result;
}

} // namespace

std::unique_ptr<SourceConnection> makeSourceConnection(Build build, const SourceSettings& settings,
                                                       const QString& readerProgram, const QStringList& tables)
{
    if (build == Build::PELVA)
        return std::make_unique<ServerConnection>(settings);
    return std::make_unique<FileConnection>(settings, readerProgram, tables);
}

QStringList deviceTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return names({"controllers", "doors"});
    case Build::GAVREL:
        return names({"ControllerData"});
    case Build::TORMIX:
        break;
    }
    return names({"ControllerUnit"});
}

QStringList dataTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return names({"depdata", "users", "carddata"});
    case Build::GAVREL:
        return names({"DepartmentData", "HolderData", "CardData"});
    case Build::TORMIX:
        break;
    }
    return names({"Department", "Card"});
}

QStringList eventTables(Build build)
{
    switch (build) {
    case Build::PELVA:
        return names({"users", "iodata"});
    case Build::GAVREL:
        return names({"IOData"});
    case Build::TORMIX:
        break;
    }
    return names({"InOut"});
}

} // namespace qz::accessimport
