#include "qz/MainDatabase.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/MainGlobals.h"
#include "qz/SqlDialect.h"
#include "qz/SqliteFile.h"
#include "qz/TemplateSchema.h"
#include "qz/TextUtil.h"
#include "qz/WriteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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

// Refuses a SQLite file that cannot be written before it is opened: its folder must take the
// journal files, an existing file must be a writable regular file. A new file is created
// owner-only; the journal files SQLite creates next to it take its mode.
bool prepareSqliteFile(const QString& path, QString* reason)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const bool writable = folder.isDir() && folder.isWritable()
        && (!file.exists() || (file.isFile() && file.isWritable()));
    if (!writable) {
        *reason = QStringLiteral("The database cannot be written: %1").arg(path);
        return false;
    }
    if (file.exists())
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        *reason = QStringLiteral("The database cannot be created: %1 (%2)").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (fd >= 0)
        ::close(fd);
    return true;
}

// Text that goes into an ODBC connection string may not carry separators of its own.
bool safeOdbcValue(const QString& value)
{
    static const QRegularExpression unsafe(QStringLiteral("[;{}=]"));
    return !value.contains(unsafe);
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

// A port's digits, as a DatabaseIP value or a port box holds them.
const QRegularExpression& portDigits()
{
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    return number;
}

} // namespace

bool readServerPort(const QString& digits, int* port)
{
    *port = 0;
    if (!portDigits().match(digits).hasMatch())
        return false;
    bool ok = false;
    const uint read = digits.toUInt(&ok);
    *port = ok && read <= 65535 ? int(read) : 0;
    return *port > 0;
}

bool splitServerAddress(const QString& address, QString* host, int* port)
{
    *host = address;
    *port = -1;
    int read = -1;
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        if (close < 2)
            return false;
        const QString rest = address.mid(close + 1);
        if (!rest.isEmpty() && !((rest.startsWith(u':') || rest.startsWith(u',')) && readServerPort(rest.mid(1), &read)))
            return false;
        *host = address.mid(1, close - 1);
        *port = read;
        return true;
    }
    // "host,port" (the SQL Server form) after any host; "host:port" after a host without a colon.
    // A host with two colons or more is an IPv6 address without a port.
    qsizetype separator = address.lastIndexOf(u',');
    if (separator < 0 && address.count(u':') == 1)
        separator = address.indexOf(u':');
    if (separator <= 0)
        return true;
    const QString digits = address.mid(separator + 1);
    if (!portDigits().match(digits).hasMatch())
        return true; // no port: the whole value names the host
    if (!readServerPort(digits, &read))
        return false;
    *host = address.left(separator);
    *port = read;
    return true;
}

QString joinServerAddress(const QString& host, int port)
{
    if (port <= 0)
        return host;
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

// A [Database] value stored encoded: empty stays empty, else the decoded text. A value that is
// not whole blocks of upper-case hex digits, or that decodes to nothing, to broken UTF-8 or to
// control characters (typed by hand, cut, or encoded under another key) is refused: taken as
// it decodes it would open another database, or create a new empty one.
bool decodeSetting(const QString& stored, QString* plain)
{
    plain->clear();
    if (stored.isEmpty())
        return true;
    static const QRegularExpression blocks(QStringLiteral("^(?:[0-9A-F]{16})+$"));
    if (!StringDecode || !blocks.match(stored).hasMatch())
        return false;
    char buffer[512] = {};
    StringDecode(stored.toLatin1().constData(), buffer);
    const QByteArray bytes(buffer);
    QStringDecoder utf8(QStringDecoder::Utf8);
    *plain = utf8.decode(bytes);
    const bool readable = !bytes.isEmpty() && !utf8.hasError()
        && std::none_of(plain->cbegin(), plain->cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!readable)
        plain->clear();
    return readable;
}

bool ConfigureDatabaseConnection(QSqlDatabase* connection, const QString& connectionName, MainDatabaseSettings& s,
                                 const char** badKey)
{
    QString host;
    int port = -1;
    // The server matters to the server types only; the SQLite file has none.
    if (s.databaseType != 0 && !splitServerAddress(s.serverAddress, &host, &port)) {
        *badKey = "DatabaseIP";
        return false;
    }
    switch (s.databaseType) {
    case 0:
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        connection->setDatabaseName(s.databasePath);
        connection->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        s.connectionString = QStringLiteral("SQLite;Data Source=") + s.databasePath;
        break;
    case 1: {
        if (!safeOdbcValue(host)) {
            *badKey = "DatabaseIP";
            return false;
        }
        if (!safeOdbcValue(s.databaseName)) {
            *badKey = "DatabaseName";
            return false;
        }
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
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
        *connection = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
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
        *badKey = "DatabaseType";
        return false;
    }
    return true;
}

bool OpenMainDatabase(QSqlDatabase* connection, QString* reasonOut)
{
    QString ignored;
    QString& reason = reasonOut ? *reasonOut : ignored;
    reason.clear();
    const IniFile ini(programIniFile());
    auto raw = [&](const char* key) { return ini.value(QStringLiteral("Database"), QLatin1String(key)).left(249); };
    auto unreadable = [&](const char* key) {
        reason = QStringLiteral("The setting [Database] %1 of %2 cannot be read; correct it with the setup tool QZSetupKTR (Database Setup).")
                     .arg(QLatin1String(key), QFileInfo(programIniFile()).fileName());
        return false;
    };

    MainDatabaseSettings& s = mainDatabaseSettings();
    if (!parseType(raw("DatabaseType"), &s.databaseType))
        return unreadable("DatabaseType");
    if (!parseType(raw("SecurityType"), &s.securityType))
        return unreadable("SecurityType");
    const std::pair<const char*, QString*> encoded[] = {
        {"DatabaseID", &s.login},         {"DatabasePassword", &s.password}, {"DatabaseIP", &s.serverAddress},
        {"DatabasePath", &s.databasePath}, {"DatabaseName", &s.databaseName},
    };
    for (const auto& [key, value] : encoded)
        if (!decodeSetting(raw(key), value))
            return unreadable(key);
    if (s.serverAddress.isEmpty())
        s.serverAddress = QStringLiteral("127.0.0.1");
    if (s.databasePath.isEmpty())
        s.databasePath = QStringLiteral("KELMAR.db");
    // A relative path is a file of the program folder, wherever the program was started from.
    if (QFileInfo(s.databasePath).isRelative())
        s.databasePath = QDir::cleanPath(QDir(programPath()).absoluteFilePath(s.databasePath));
    if (s.databaseName.isEmpty())
        s.databaseName = QStringLiteral("KELMAR");

    connection->close();
    *connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kMainConnectionName));

    if (s.databaseType == 0 && QFileInfo(s.databasePath).isFile() && !isSqliteDatabaseFile(s.databasePath, &reason))
        return false;
    if (s.databaseType == 0 && !prepareSqliteFile(s.databasePath, &reason))
        return false;
    if (const char* key = nullptr; !ConfigureDatabaseConnection(connection, QLatin1String(kMainConnectionName), s, &key))
        return unreadable(key);
    if (!connection->isValid() || !connection->open()) {
        reason = connection->lastError().text();
        qCWarning(lcDatabase) << "main database does not open:" << reason;
        return false;
    }
    if (s.databaseType == 0) {
        // A file that opened read-only after all (a read-only mount) refuses the write lock or
        // the write-ahead journal. The lock is tried first: a rolled-back first transaction on a
        // new, empty file would drop the journal mode again.
        QSqlQuery check(*connection);
        const bool lockable = check.exec(QStringLiteral("BEGIN IMMEDIATE")) && check.exec(QStringLiteral("ROLLBACK"));
        const bool journal = lockable && check.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && check.next()
            && check.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        check.finish();
        if (!journal) {
            reason = QStringLiteral("The database cannot be written: %1").arg(s.databasePath);
            connection->close();
            return false;
        }
    }
    if (!lendToModules(connection)) {
        reason = QStringLiteral("A library of the program refused the database connection.");
        return false;
    }
    return true;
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

int countRows(QSqlDatabase& db, const QString& quotedTable)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable) && query.next() ? query.value(0).toInt() : -1;
}

// The columns that identify a template row: the primary key unless it is an auto-number,
// else the first unique index; empty when the rows have no key of their own.
QStringList rowKey(const TableDef& table)
{
    bool autoKey = false;
    for (const ColumnDef& column : table.columns)
        autoKey = autoKey || column.autoIncrement;
    if (!table.primaryKey.isEmpty() && !autoKey)
        return table.primaryKey;
    for (const IndexDef& index : table.indexes)
        if (index.unique)
            return index.columns;
    return {};
}

// Copies the template's rows that the main table lacks. Rows are matched by their key (in the
// main database's comparison, so "ah" matches "AH") and an existing row is never changed; a
// table whose rows have no key is seeded only while it is empty. A row that cannot be copied
// is skipped and counted. Runs inside the caller's transaction.
void seedRows(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, const TableDef& table,
              const QString& mainName, SyncReport& report)
{
    const SqlDialect dialect = SqlDialect::of(mainDb);
    QStringList columns, marks, quoted;
    for (const ColumnDef& column : table.columns) {
        if (column.autoIncrement)
            continue;
        columns << column.name;
        marks << QStringLiteral("?");
        quoted << dialect.quote(column.name);
    }
    QSqlQuery source(templateDb);
    source.setForwardOnly(true);
    if (columns.isEmpty() || !source.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table.name)) || !source.next())
        return;

    const QStringList key = rowKey(table);
    if (key.isEmpty() && countRows(mainDb, dialect.quote(mainName)) != 0)
        return;
    QStringList conditions;
    for (const QString& column : key)
        conditions << dialect.quote(column) + QLatin1String(" = ?");
    QSqlQuery find(mainDb);
    if (!key.isEmpty())
        find.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                         .arg(dialect.quote(mainName), conditions.join(QLatin1String(" AND "))));
    QSqlQuery insert(mainDb);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(dialect.quote(mainName), quoted.join(u','), marks.join(u',')));
    do {
        if (!key.isEmpty()) {
            for (int i = 0; i < key.size(); ++i)
                find.bindValue(i, source.value(key[i]));
            if (!find.exec() || !find.next()) {
                ++report.errors;
                continue;
            }
            if (find.value(0).toInt() > 0)
                continue;
        }
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i, source.value(columns[i]));
        if (insert.exec())
            ++report.rowsCopied;
        else
            ++report.errors;
    } while (source.next());
}

// Brings one table up to the template: a missing table is created with its indexes and seed
// rows in one transaction, so an interrupted first start never leaves a table without the rows
// the suite relies on (MySQL commits its DDL at once; there the seeding of existing tables
// below makes up for an interruption). An existing table gets the columns it lacks and the
// seed rows it lacks.
void syncTable(const QSqlDatabase& templateDb, QSqlDatabase& mainDb, const TableDef& table,
               const QStringList& mainTables, SyncReport& report)
{
    const SqlDialect dialect = SqlDialect::of(mainDb);
    QString existing = findName(mainTables, table.name);
    WriteTransaction transaction(mainDb);
    if (!transaction.isOpen()) {
        ++report.errors;
        qCWarning(lcDatabase) << "schema sync of" << table.name << "cannot start:" << transaction.error();
        return;
    }
    const SyncReport before = report;
    if (existing.isEmpty()) {
        const QStringList statements = createTableStatements(table, mainDb);
        if (!run(mainDb, statements.first(), report))
            return;
        ++report.tablesCreated;
        for (qsizetype i = 1; i < statements.size(); ++i)
            run(mainDb, statements[i], report);
        existing = table.name;
    } else {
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
    seedRows(templateDb, mainDb, table, existing, report);
    if (!transaction.commit()) {
        qCWarning(lcDatabase) << "schema sync of" << table.name << "not committed:" << transaction.error();
        const int errors = report.errors + 1;
        report = before;
        report.errors = errors;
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
