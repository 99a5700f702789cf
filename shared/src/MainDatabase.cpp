#include "qz/MainDatabase.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/MainGlobals.h"
#include "qz/SqlDialect.h"
#include "qz/TemplateSchema.h"
#include "qz/TextUtil.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <dlfcn.h>

namespace qz {

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "qz.database")

QString programIniFile()
{
    return GetProgramIniFile ? QString::fromUtf8(GetProgramIniFile()) : QString();
}

QString programPath()
{
    return GetProgramPath ? QString::fromUtf8(GetProgramPath()) : QString();
}

// A [Database] value stored encoded: empty stays empty, else the decoded text.
bool decodeSetting(const QString& stored, QString* plain)
{
    plain->clear();
    if (stored.isEmpty())
        return true;
    if (!StringDecode)
        return false;
    char buffer[512] = {};
    StringDecode(stored.toLatin1().constData(), buffer);
    *plain = QString::fromUtf8(buffer);
    return true;
}

// Text that goes into an ODBC connection string may not carry separators of its own.
bool safeOdbcValue(const QString& value)
{
    static const QRegularExpression unsafe(QStringLiteral("[;{}=]"));
    return !value.contains(unsafe);
}

void splitHostPort(const QString& address, QString* host, int* port)
{
    static const QRegularExpression withPort(QStringLiteral("^(.+)[:,](\\d{1,5})$"));
    const auto match = withPort.match(address);
    *host = match.hasMatch() ? match.captured(1) : address;
    *port = match.hasMatch() ? match.captured(2).toInt() : -1;
}

bool lendToModules(QSqlDatabase* connection)
{
    const std::array<void*, 5> handles = {g_modules.common, g_modules.language, g_modules.userRight,
                                          g_modules.com, g_modules.utility};
    std::array<types::SetADOConnection_t, 5> lenders{};
    for (size_t i = 0; i < handles.size(); ++i) {
        if (!isLoaded(handles[i]))
            return false;
        lenders[i] = reinterpret_cast<types::SetADOConnection_t>(dlsym(handles[i], "SetADOConnection"));
        if (!lenders[i])
            return false;
    }
    bool accepted = true;
    for (types::SetADOConnection_t lend : lenders)
        accepted = (lend(connection) & 1) && accepted;
    return accepted;
}

bool parseType(const QString& text, int* value)
{
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

bool OpenMainDatabase(QSqlDatabase* connection)
{
    const IniFile ini(programIniFile());
    auto raw = [&](const char* key) { return ini.value(QStringLiteral("Database"), QLatin1String(key)).left(249); };

    MainDatabaseSettings& s = mainDatabaseSettings();
    if (!parseType(raw("DatabaseType"), &s.databaseType) || !parseType(raw("SecurityType"), &s.securityType))
        return false;
    if (!decodeSetting(raw("DatabaseID"), &s.login) || !decodeSetting(raw("DatabasePassword"), &s.password)
        || !decodeSetting(raw("DatabaseIP"), &s.serverAddress)
        || !decodeSetting(raw("DatabasePath"), &s.databasePath)
        || !decodeSetting(raw("DatabaseName"), &s.databaseName))
        return false;
    if (s.serverAddress.isEmpty())
        s.serverAddress = QStringLiteral("127.0.0.1");
    if (s.databasePath.isEmpty())
        s.databasePath = programPath() + QLatin1String("KELMAR.db");
    if (s.databaseName.isEmpty())
        s.databaseName = QStringLiteral("KELMAR");

    connection->close();
    *connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kMainConnectionName));

    QString host;
    int port = -1;
    splitHostPort(s.serverAddress, &host, &port);
    switch (s.databaseType) {
    case 0:
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kMainConnectionName));
        connection->setDatabaseName(s.databasePath);
        connection->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        s.connectionString = QStringLiteral("SQLite;Data Source=") + s.databasePath;
        break;
    case 1: {
        if (!safeOdbcValue(host) || !safeOdbcValue(s.databaseName))
            return false;
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(kMainConnectionName));
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;TDS_Version=7.4;ClientCharset=UTF-8;")
                           .arg(host).arg(port > 0 ? port : 1433).arg(s.databaseName);
        if (s.securityType == 0) {
            odbc += QLatin1String("Trusted_Connection=Yes;");
        } else {
            connection->setUserName(s.login);
            connection->setPassword(s.password);
        }
        connection->setDatabaseName(odbc);
        s.connectionString = odbc;
        break;
    }
    case 2:
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QLatin1String(kMainConnectionName));
        connection->setHostName(host);
        if (port > 0)
            connection->setPort(port);
        connection->setDatabaseName(s.databaseName);
        connection->setUserName(s.login);
        connection->setPassword(s.password);
        connection->setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
        s.connectionString = QStringLiteral("MySQL;Server=%1;Database=%2;User=%3").arg(s.serverAddress, s.databaseName, s.login);
        break;
    default:
        return false;
    }
    if (!connection->isValid() || !connection->open()) {
        qCWarning(lcDatabase) << "main database does not open:" << connection->lastError().text();
        return false;
    }
    if (s.databaseType == 0) {
        QSqlQuery pragma(*connection);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return lendToModules(connection);
}

QSqlDatabase OpenTemplateDatabase(const QString& path)
{
    QSqlDatabase::removeDatabase(QLatin1String(kTemplateConnectionName));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kTemplateConnectionName));
    db.setDatabaseName(path + QLatin1String("QZSource.db"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!QFile::exists(db.databaseName()) || !db.open())
        qCWarning(lcDatabase) << "template database does not open:" << db.databaseName();
    return db;
}

namespace {

QString findName(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

bool run(QSqlDatabase& db, const QString& sql, SyncReport& report)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    ++report.errors;
    qCWarning(lcDatabase) << "schema statement failed:" << sql << query.lastError().text();
    return false;
}

void copyRows(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, const TableDef& table, SyncReport& report)
{
    const SqlDialect dialect = SqlDialect::of(mainDb);
    QStringList columns, marks;
    for (const ColumnDef& column : table.columns) {
        if (column.autoIncrement)
            continue;
        columns << column.name;
        marks << QStringLiteral("?");
    }
    QSqlQuery source(templateDb);
    if (columns.isEmpty() || !source.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table.name)))
        return;
    QStringList quoted;
    for (const QString& column : columns)
        quoted << dialect.quote(column);
    mainDb.transaction();
    QSqlQuery insert(mainDb);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(dialect.quote(table.name), quoted.join(u','), marks.join(u',')));
    while (source.next()) {
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i, source.value(columns[i]));
        if (insert.exec())
            ++report.rowsCopied;
        else
            ++report.errors; // a row that cannot be copied is skipped
    }
    if (!mainDb.commit())
        mainDb.rollback();
}

int countRows(QSqlDatabase& db, const QString& quotedTable)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable) && query.next() ? query.value(0).toInt() : -1;
}

void syncTable(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, const TableDef& table,
               const QStringList& mainTables, SyncReport& report)
{
    const SqlDialect dialect = SqlDialect::of(mainDb);
    const QString existing = findName(mainTables, table.name);
    if (existing.isEmpty()) {
        const QStringList statements = createTableStatements(table, mainDb);
        if (!run(mainDb, statements.first(), report))
            return;
        ++report.tablesCreated;
        for (qsizetype i = 1; i < statements.size(); ++i)
            run(mainDb, statements[i], report);
        if (countRows(mainDb, dialect.quote(table.name)) == 0)
            copyRows(templateDb, mainDb, table, report);
        return;
    }
    const QSqlRecord record = mainDb.record(existing);
    for (const ColumnDef& column : table.columns) {
        if (record.indexOf(column.name) >= 0) // matched by name, ignoring case
            continue;
        ColumnDef added = column;
        added.notNull = added.notNull && !added.defaultValue.isEmpty(); // existing rows need a value
        if (run(mainDb, QStringLiteral("ALTER TABLE %1 ADD %2").arg(dialect.quote(existing), dialect.columnDefinition(added)), report))
            ++report.columnsAdded;
    }
}

} // namespace

std::array<int, 8> parseQZKeyData(const QString& keyData)
{
    static constexpr int kStarts[8] = {1, 4, 7, 10, 13, 16, 19, 21};
    std::array<int, 8> groups{};
    if (keyData.size() < 23)
        return {};
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        groups[size_t(i)] = keyData.mid(kStarts[i] - 1, 3).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return groups;
}

bool SyncDatabase(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, SyncReport* reportOut)
{
    SyncReport report;
    const QStringList mainTables = mainDb.tables(QSql::Tables);
    for (const TableDef& table : readSqliteSchema(templateDb))
        syncTable(templateDb, mainDb, table, mainTables, report);
    qCInfo(lcDatabase, "schema sync: %d tables created, %d rows copied, %d columns added, %d errors",
           report.tablesCreated, report.rowsCopied, report.columnsAdded, report.errors);

    QSqlQuery key(mainDb);
    QString keyData;
    if (key.exec(QStringLiteral("SELECT KeyData FROM QZKey WHERE KeyName = 'QZKey'")) && key.next())
        keyData = key.value(0).toString();
    const std::array<int, 8> g = parseQZKeyData(keyData);
    if (SetQZKey)
        SetQZKey(g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    if (reportOut)
        *reportOut = report;
    return true;
}

bool LocalizeDefaults(QSqlDatabase& mainDb)
{
    const QString iniPath = programIniFile();
    IniFile ini(iniPath);
    if (ini.value(QStringLiteral("System"), QStringLiteral("ChangeLanguage"), QStringLiteral("1")) == QLatin1String("0"))
        return false;
    ini.setValue(QStringLiteral("System"), QStringLiteral("ChangeLanguage"), QStringLiteral("0"));
    ini.save();

    const SqlDialect dialect = SqlDialect::of(mainDb);
    const QStringList tables = mainDb.tables(QSql::Tables);
    for (const QString& key : ini.keys(QStringLiteral("DatabaseDefault"))) {
        const QStringList items = splitCommaText(ini.value(QStringLiteral("DatabaseDefault"), key));
        if (items.size() < 4)
            continue;
        // Table and field names must name what the database has; the key value is bound.
        const QString table = findName(tables, items[0].trimmed());
        if (table.isEmpty())
            continue;
        const QSqlRecord record = mainDb.record(table);
        QStringList fields;
        for (int i = 0; i < record.count(); ++i)
            fields << record.fieldName(i);
        const QString keyField = findName(fields, items[1].trimmed());
        const QString targetField = findName(fields, items[3].trimmed());
        const QString keyValue = items[2].trimmed();
        if (keyField.isEmpty() || targetField.isEmpty() || !GetMessageString)
            continue;
        QSqlQuery update(mainDb);
        update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                           .arg(dialect.quote(table), dialect.quote(targetField), dialect.quote(keyField)));
        update.addBindValue(QString::fromUtf8(GetMessageString(keyValue.toUtf8().constData())));
        update.addBindValue(keyValue);
        if (!update.exec())
            qCWarning(lcDatabase) << "default row not localised:" << key << update.lastError().text();
    }
    return true;
}

} // namespace qz
