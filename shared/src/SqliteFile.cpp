#include "qz/SqliteFile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <latch>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace qz {

namespace {

// SQLite's primary result codes (the driver's native code is the extended one).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;

// An identifier of the file (a table, index or column name) as SQL names it.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The first fault of an integrity check's result ("ok", or one line per fault found, headed by
// "*** in database main ***"); empty for "ok".
QString firstFault(const QString& result)
{
    if (result == QLatin1String("ok"))
        return {};
    for (const QString& line : result.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("***")))
            return line.simplified();
    return result.simplified();
}

// Runs an integrity check (PRAGMA quick_check or integrity_check, of the file or of one table);
// the fault of a failed statement, or None with the first fault the check found in found.
SqliteFault integrityCheck(const QSqlDatabase& db, const QString& pragma, QSqlError* error, QString* found)
{
    QSqlQuery q(db);
    if (!execSourceRead(q, pragma) || !q.next()) {
        *error = q.lastError();
        return faultOf(*error);
    }
    *found = firstFault(q.value(0).toString());
    return SqliteFault::None;
}

// An index of a table as its proof reads it.
struct Index {
    QString name;
    qint64 rootPage = 0;
    QStringList keys; // each term of its key as SQL over the table's columns
    QByteArray order; // how each term is compared, as qz_index_entries takes it (see orderCode)
    QString where;    // the condition of an index of part of the table; empty for one of every row
};

// The terms of the key and the condition of a CREATE INDEX statement: the parenthesised list
// after ON (each term without ASC or DESC) and the text after WHERE. False where the text is not
// of that form.
bool parseIndexSql(const QString& sql, QStringList* terms, QString* where)
{
    static const QRegularExpression order(QStringLiteral("\\s+(ASC|DESC)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    bool on = false;
    int depth = 0;
    qsizetype start = -1;
    qsizetype i = 0;
    for (; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            i = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
            if (i < 0)
                return false;
        } else if (depth == 0 && (c.isLetter() || c == QLatin1Char('_'))) {
            qsizetype end = i;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')
                                        || sql.at(end) == QLatin1Char('$')))
                ++end;
            on = on || sql.mid(i, end - i).compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
            i = end - 1;
        } else if (c == QLatin1Char('(')) {
            if (depth == 0 && !on)
                return false;
            if (++depth == 1)
                start = i + 1;
        } else if (c == QLatin1Char(',') && depth == 1) {
            *terms << sql.mid(start, i - start).trimmed().remove(order);
            start = i + 1;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            *terms << sql.mid(start, i - start).trimmed().remove(order);
            break;
        }
    }
    if (depth != 0 || i >= sql.size())
        return false;
    const QString rest = sql.mid(i + 1).trimmed();
    static const QRegularExpression condition(QStringLiteral("^WHERE\\b(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = condition.match(rest);
    if (!rest.isEmpty() && !match.hasMatch())
        return false;
    *where = match.captured(1).trimmed();
    return true;
}

// The SQLite connection of db; null where it is not one.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The file that SQLite reads on db: the one it opened, which the name the connection goes by may
// stand for (the private copy of a file that cannot be read where it lies). Empty where unknown.
QString openedFile(const QSqlDatabase& db)
{
    sqlite3* const connection = sqliteHandle(db);
    const char* const file = connection ? sqlite3_db_filename(connection, "main") : nullptr;
    return file ? QFile::decodeName(file) : QString();
}

// What tells one state of an SQLite file from another.
struct SourceState {
    // The file's and its write-ahead log's device, inode, size, modification and change times,
    // the file's header (its change counter counts each commit without a log), and in WAL mode the
    // log's header (which changes at each restart of the log) and the header of the log's index
    // (which changes at each commit to the log). Empty where the file cannot be told (no such
    // file, or no longer the one under its name).
    QByteArray identity;
    // The same without the change times, which tells the commits to the file and its log alone: a
    // program of the administrator's changes the log's change time by merely opening it (SQLite
    // gives it the file's owner again).
    QByteArray commits;
    // Whether the newest change time of the file and its log has settled: every write after this
    // look then changes the identity, whatever wrote it (no program can set a change time).
    bool settled = false;
};

// The bytes of a page of the log's index as SQLite maps it; the index's header is its first 96
// bytes (the same 48 twice, so that a reader tells one being written).
constexpr int kLogIndexPage = 32768;
constexpr int kLogIndexHeader = 96;

// Reads the first size bytes of an open file of SQLite's into bytes (zeros past its end); false
// where it cannot.
bool readHead(sqlite3_file* file, int size, QByteArray* bytes)
{
    if (!file || !file->pMethods)
        return false;
    bytes->resize(size);
    const int read = file->pMethods->xRead(file, bytes->data(), size, 0);
    return read == SQLITE_OK || read == SQLITE_IOERR_SHORT_READ;
}

// The state of the main database of the SQLite connection: the file and its log by their names
// (stat opens neither) and their headers through the connection's own files, never through a
// descriptor of this program's, whose closing would end the locks SQLite holds on the file (its
// read lock on the database, or on the log's index in WAL mode).
SourceState sourceState(sqlite3* connection)
{
    SourceState state;
    const char* const name = connection ? sqlite3_db_filename(connection, "main") : nullptr;
    sqlite3_file* file = nullptr;
    int moved = 0;
    if (!name || !*name || sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods || sqlite3_file_control(connection, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK
        || moved)
        return state;
    const QByteArray path(name);
    qint64 newestChange = 0;
    const auto add = [&](const QByteArray& part) {
        state.identity += part;
        state.commits += part;
    };
    for (const char* suffix : {"", "-wal"}) {
        struct stat info {};
        if (::stat((path + suffix).constData(), &info) != 0) {
            if (!*suffix)
                return {};
            add("- ");
            continue;
        }
        for (const qint64 value : {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                                   qint64(info.st_mtim.tv_nsec)})
            add(QByteArray::number(value) + ' ');
        for (const qint64 value : {qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)})
            state.identity += QByteArray::number(value) + ' ';
        newestChange = std::max(newestChange, qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec);
    }
    QByteArray head;
    if (!readHead(file, 100, &head))
        return {};
    add(head.toHex() + ' ');
    // In WAL mode (read version 2), once the connection has read: the log's header, and the
    // header of the log's index, which SQLite writes through shared memory (leaving the index
    // file's times behind) and which this reads where SQLite has mapped it.
    sqlite3_file* log = nullptr;
    QByteArray logHead;
    if (head.at(19) == 2 && sqlite3_file_control(connection, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK
        && readHead(log, 32, &logHead)) {
        add(logHead.toHex() + ' ');
        struct stat info {};
        void volatile* index = nullptr;
        if (::stat((path + "-shm").constData(), &info) == 0 && file->pMethods->iVersion >= 2 && file->pMethods->xShmMap
            && file->pMethods->xShmMap(file, 0, kLogIndexPage, 0, &index) == SQLITE_OK && index) {
            QByteArray header(kLogIndexHeader, '\0');
            for (int i = 0; i < kLogIndexHeader; ++i)
                header[i] = static_cast<const volatile char*>(index)[i];
            add(header.toHex() + ' ');
        }
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state.settled = newestChange <= (qint64(now.tv_sec) - kSourceSettleSeconds) * 1'000'000'000 + now.tv_nsec;
    return state;
}

// What was proven of each SQLite file read (by the file SQLite opened), in one state of it: the
// whole file's check, and the tables proven against their indexes. A state is known by its
// identity where it had settled and stayed as it was while its copy began, else by a key of that
// one copy's own.
struct ProvenState {
    QByteArray key;
    bool fileChecked = false;
    QSet<QString> tables;
};
QMutex provenLock;
QHash<QString, ProvenState> provenStates;
// The state that each connection to a private copy reads, by the connection's name: the file
// copied and the key of its state, and the identity of the copy itself, which the connections of
// a proof's passes read beside it.
struct ReadState {
    QString file;
    QByteArray key;
    bool ownKey = false;
    QByteArray identity; // of the copy the connection reads
};
QHash<QString, ReadState> readStates;
quint64 ownKeys = 0;

// A key of one copy's own.
QByteArray newOwnKey()
{
    const QMutexLocker locker(&provenLock);
    return QByteArray("copy ") + QByteArray::number(++ownKeys);
}

// The file and the key of the state that a proof on db holds for: those SourceCopyReads named for
// db's copy, else file (the file db opened) under the empty key, a proof that holds for no later
// check.
std::pair<QString, QByteArray> provenStateOf(const QSqlDatabase& db, const QString& file)
{
    const QMutexLocker locker(&provenLock);
    const auto named = readStates.constFind(db.connectionName());
    return named == readStates.constEnd() ? std::pair<QString, QByteArray>{file, {}}
                                          : std::pair<QString, QByteArray>{named->file, named->key};
}

// Whether the table (the whole file's check where empty) was proven in the state of file known by key.
bool provenBefore(const QString& file, const QByteArray& key, const QString& table)
{
    const QMutexLocker locker(&provenLock);
    const auto found = provenStates.constFind(file);
    return !key.isEmpty() && found != provenStates.constEnd() && found->key == key
           && (table.isEmpty() ? found->fileChecked : found->tables.contains(table));
}

void rememberProven(const QString& file, const QByteArray& key, const QString& table)
{
    if (key.isEmpty())
        return;
    const QMutexLocker locker(&provenLock);
    ProvenState& state = provenStates[file];
    if (state.key != key)
        state = {key, false, {}};
    if (table.isEmpty())
        state.fileChecked = true;
    else
        state.tables.insert(table);
}

// The reason of a failed call of SQLite's file layer: the system's, where it gave one.
QString layerFailure(int result, int failure)
{
    return failure != 0 ? QString::fromLocal8Bit(std::strerror(failure)) : QString::fromUtf8(sqlite3_errstr(result));
}

// A file of SQLite's own file layer (its default VFS), opened read-only under the name SQLite
// makes of a database file's: the file itself, or its journal or log (side "-journal" or "-wal").
// SQLite counts its descriptor with those of its own connections to the file, and keeps it where
// another connection of this program holds locks on the file until those are gone (closing a
// descriptor ends every lock the program holds on the file); closed, and so unlocked, when it goes.
class LayerFile {
public:
    explicit LayerFile(const QString& path, const char* side = "")
    {
        sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
        if (!vfs)
            return;
        const QByteArray name = QFile::encodeName(path);
        m_name = sqlite3_create_filename(name.constData(), (name + "-journal").constData(), (name + "-wal").constData(),
                                         0, nullptr);
        m_space = std::make_unique<std::max_align_t[]>((size_t(vfs->szOsFile) + sizeof(std::max_align_t) - 1)
                                                       / sizeof(std::max_align_t));
        const bool journal = qstrcmp(side, "-journal") == 0;
        const bool log = qstrcmp(side, "-wal") == 0;
        int flags = SQLITE_OPEN_READONLY
                    | (journal ? SQLITE_OPEN_MAIN_JOURNAL : log ? SQLITE_OPEN_WAL : SQLITE_OPEN_MAIN_DB);
        const char* const opened =
            !m_name ? nullptr : journal ? sqlite3_filename_journal(m_name) : log ? sqlite3_filename_wal(m_name) : m_name;
        errno = 0;
        m_result = opened ? vfs->xOpen(vfs, opened, file(), flags, &flags) : SQLITE_NOMEM;
        m_errno = errno;
    }
    ~LayerFile()
    {
        if (m_space && file()->pMethods)
            file()->pMethods->xClose(file());
        sqlite3_free_filename(m_name);
    }
    LayerFile(const LayerFile&) = delete;
    LayerFile& operator=(const LayerFile&) = delete;

    bool isOpen() const { return m_result == SQLITE_OK; }
    sqlite3_file* file() const { return reinterpret_cast<sqlite3_file*>(m_space.get()); }
    QString error() const { return m_space ? layerFailure(m_result, m_errno) : QStringLiteral("SQLite has no file layer"); }

private:
    sqlite3_filename m_name = nullptr;
    std::unique_ptr<std::max_align_t[]> m_space; // zeroed: no methods until it opened
    int m_result = SQLITE_ERROR;
    int m_errno = 0;
};

// The read that opens a file's log and its index where it has them.
const char* const kFirstRead = "SELECT 1 FROM sqlite_schema LIMIT 1";

// A connection of SQLite's own, closed when it goes; its failures as the Qt driver gives them.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
    int open(const QString& path, int flags)
    {
        const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
        sqlite3_extended_result_codes(db, 1);
        return result;
    }
    int exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    QSqlError error(int result) const
    {
        return QSqlError(QString(), QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result)),
                         QSqlError::StatementError, QString::number(db ? sqlite3_extended_errcode(db) : result));
    }
};

// Why a file of size bytes in pages of pageSize was cut short, or empty where it ends with a page.
QString cutShort(qint64 size, qint64 pageSize)
{
    if (pageSize > 0 && size % pageSize == 0)
        return {};
    return QStringLiteral("the file ends inside a page (%1 bytes in pages of %2): it was cut short.").arg(size).arg(pageSize);
}

} // namespace

bool startsAsSqliteDatabase(const QByteArray& bytes)
{
    // Every SQLite database file starts with these 16 bytes.
    static const QByteArray kSqliteHeader("SQLite format 3\0", 16);
    return bytes.startsWith(kSqliteHeader);
}

bool isSqliteDatabaseFile(const QString& path, QString* reason)
{
    QByteArray head;
    QString unread;
    if (!readFileStart(path, 16, &head, &unread) || head.isEmpty() || startsAsSqliteDatabase(head))
        return true;
    *reason = QStringLiteral("The file %1 is not a KELMAR-KTR database.").arg(path);
    return false;
}

bool readFileStart(const QString& path, int size, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const LayerFile file(path);
    int result = file.isOpen() ? SQLITE_OK : SQLITE_CANTOPEN;
    sqlite3_file* const opened = file.file();
    sqlite3_int64 length = 0;
    errno = 0;
    if (result == SQLITE_OK)
        result = opened->pMethods->xFileSize(opened, &length);
    if (result == SQLITE_OK && length > 0) {
        bytes->resize(qsizetype(std::min<sqlite3_int64>(size, length)));
        result = opened->pMethods->xRead(opened, bytes->data(), int(bytes->size()), 0);
    }
    if (result == SQLITE_OK)
        return true;
    bytes->clear();
    *error = file.isOpen() ? layerFailure(result, errno) : file.error();
    return false;
}

QByteArray sqliteFileState(const QString& path)
{
    sqlite3* connection = nullptr;
    QByteArray commits;
    // A read opens the log and its index where the file has them (its headers are read there).
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_exec(connection, kFirstRead, nullptr, nullptr, nullptr) == SQLITE_OK)
        commits = sourceState(connection).commits;
    sqlite3_close(connection);
    return commits;
}

bool execSourceRead(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& value : values)
        q.addBindValue(value);
    return q.exec();
}

SqliteFault faultOf(const QSqlError& error)
{
    if (!error.isValid())
        return SqliteFault::None;
    // SQLite's own text; the result code does not tell it from other errors.
    if (error.databaseText().startsWith(QLatin1String("no such collation sequence")))
        return SqliteFault::UnknownCollation;
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case kSqliteBusy:
    case kSqliteLocked:
        return SqliteFault::InUse;
    case kSqliteCorrupt:
        return SqliteFault::Damaged;
    default:
        return SqliteFault::Other;
    }
}

QString damagedFileReason(const QString& path, const QString& why)
{
    return QStringLiteral("%1 is damaged and cannot be read whole: %2").arg(path, why);
}

QString faultReason(SqliteFault fault, const QString& path, const QSqlError& error)
{
    switch (fault) {
    case SqliteFault::InUse:
        return QStringLiteral("%1 is in use: another program keeps it locked (%2). Try again when that program has "
                              "finished with it.")
            .arg(path, error.databaseText());
    case SqliteFault::Damaged:
        return damagedFileReason(path, error.databaseText());
    case SqliteFault::UnknownCollation:
        return QStringLiteral("%1 sorts by a collation that this program does not know (%2), so it cannot be read "
                              "here; the file itself may be sound.")
            .arg(path, error.databaseText());
    case SqliteFault::None:
    case SqliteFault::Changed:
    case SqliteFault::NotCopied:
    case SqliteFault::Other:
        break;
    }
    return QStringLiteral("%1: %2").arg(path, error.text());
}

QString readFailureReason(const QSqlDatabase& db, const QSqlError& error)
{
    const SqliteFault fault = db.driverName() == QLatin1String("QSQLITE") ? faultOf(error) : SqliteFault::Other;
    return fault == SqliteFault::Other ? error.text() : faultReason(fault, db.databaseName(), error);
}

SqliteFault isWholeSqliteDatabase(const QSqlDatabase& db, const QString& path, const QStringList& tables,
                                  QString* reason)
{
    QSqlQuery query(db);
    if (!execSourceRead(query, QStringLiteral("PRAGMA page_size")) || !query.next()) {
        const SqliteFault fault = faultOf(query.lastError());
        *reason = faultReason(fault == SqliteFault::InUse ? fault : SqliteFault::Damaged, path, query.lastError());
        return fault == SqliteFault::InUse ? fault : SqliteFault::Damaged;
    }
    // SQLite writes its file in whole pages, with a write-ahead log as without one.
    const QString file = openedFile(db);
    if (const QString cut = cutShort(QFileInfo(file.isEmpty() ? path : file).size(), query.value(0).toLongLong());
        !cut.isEmpty()) {
        *reason = damagedFileReason(path, cut);
        return SqliteFault::Damaged;
    }
    query.finish();
    // Once for each state of the file: the check of the copy of a state holds for that state.
    const auto [copied, key] = provenStateOf(db, file);
    if (provenBefore(copied, key, QString()))
        return SqliteFault::None;
    QSqlError error;
    QString fault;
    SqliteFault failed = integrityCheck(db, QStringLiteral("PRAGMA quick_check"), &error, &fault);
    bool wholeFile = true;
    // Another program's index may sort by a collation of its own, which the whole file's check
    // needs; the check of each table read needs only the collations of that table's indexes.
    if (failed == SqliteFault::UnknownCollation) {
        wholeFile = false;
        failed = SqliteFault::None;
        for (const QString& table : tables) {
            failed = integrityCheck(db, QStringLiteral("PRAGMA quick_check(%1)").arg(quoted(table)), &error, &fault);
            if (failed != SqliteFault::None || !fault.isEmpty())
                break;
        }
    }
    if (failed == SqliteFault::InUse || failed == SqliteFault::UnknownCollation) {
        *reason = faultReason(failed, path, error);
        return failed;
    }
    if (failed != SqliteFault::None) {
        *reason = damagedFileReason(path, error.databaseText());
        return SqliteFault::Damaged;
    }
    if (!fault.isEmpty()) {
        *reason = damagedFileReason(path, fault);
        return SqliteFault::Damaged;
    }
    if (wholeFile)
        rememberProven(copied, key, QString());
    return SqliteFault::None;
}

QString TableRead::condition() const
{
    QStringList parts;
    if (!rangeColumn.isEmpty() && from.isValid())
        parts << rangeColumn + QStringLiteral(" >= ?");
    if (!rangeColumn.isEmpty() && before.isValid())
        parts << rangeColumn + QStringLiteral(" < ?");
    if (!filter.isEmpty())
        parts << filter;
    return parts.join(QStringLiteral(" AND "));
}

QVariantList TableRead::boundValues() const
{
    QVariantList bound;
    if (!rangeColumn.isEmpty() && from.isValid())
        bound << from;
    if (!rangeColumn.isEmpty() && before.isValid())
        bound << before;
    return bound + values;
}

QString TableRead::statement() const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    if (const QString where = condition(); !where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        sql += QLatin1Char(' ') + order;
    return sql;
}

QString TableRead::countStatement() const
{
    TableRead count = *this;
    count.columns = QStringLiteral("COUNT(*)");
    count.order.clear();
    return count.statement();
}

namespace {

// One value of an index entry as its order is told: its type and value, a text in the bytes that
// its term's collation compares.
struct EntryValue {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string bytes;
};

// How qz_index_entries compares the values of a term: B (BINARY, byte for byte in the file's
// encoding), N (NOCASE) or R (RTRIM), in small letters for a descending term. 0 for a collation
// of another name, which only SQLite compares.
char orderCode(const QString& collation, bool descending)
{
    static const QString names[] = {QStringLiteral("BINARY"), QStringLiteral("NOCASE"), QStringLiteral("RTRIM")};
    static const char codes[] = {'B', 'N', 'R'};
    for (int i = 0; i < 3; ++i)
        if (collation.compare(names[i], Qt::CaseInsensitive) == 0)
            return descending ? char(codes[i] + ('a' - 'A')) : codes[i];
    return 0;
}

constexpr bool isDescending(char code) { return code >= 'a'; }
constexpr char collationOf(char code) { return isDescending(code) ? char(code - ('a' - 'A')) : code; }

// The order of two values of a term as an index compares them (compared as SQLite does: NULL
// first, then numbers by value, texts by the collation, blobs byte for byte; where one text or
// blob begins the other, the shorter first): negative, 0 or positive.
int compareEntryValues(const EntryValue& a, const EntryValue& b, char code)
{
    const auto rank = [](int type) {
        return type == SQLITE_NULL ? 0 : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 1 : type == SQLITE_TEXT ? 2 : 3;
    };
    if (rank(a.type) != rank(b.type))
        return rank(a.type) < rank(b.type) ? -1 : 1;
    if (rank(a.type) == 0)
        return 0;
    if (rank(a.type) == 1) {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        const long double x = a.type == SQLITE_INTEGER ? static_cast<long double>(a.integer) : a.real;
        const long double y = b.type == SQLITE_INTEGER ? static_cast<long double>(b.integer) : b.real;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const char collation = a.type == SQLITE_TEXT ? collationOf(code) : 'B';
    size_t left = a.bytes.size();
    size_t right = b.bytes.size();
    if (collation == 'R') {
        while (left > 0 && a.bytes[left - 1] == ' ')
            --left;
        while (right > 0 && b.bytes[right - 1] == ' ')
            --right;
    }
    const size_t common = std::min(left, right);
    const int order = collation == 'N' ? sqlite3_strnicmp(a.bytes.c_str(), b.bytes.c_str(), int(common))
                      : common > 0     ? std::memcmp(a.bytes.data(), b.bytes.data(), common)
                                       : 0;
    return order != 0 ? order : left < right ? -1 : left > right ? 1 : 0;
}

// A 64-bit hash of a row's values, their types and bytes (texts as UTF-8), eight bytes at a time.
class EntryHash {
public:
    void add(int type) { mix(quint64(type)); }
    void add(int type, quint64 value)
    {
        mix(quint64(type));
        mix(value);
    }
    void add(int type, const void* data, int size)
    {
        const auto* const bytes = static_cast<const char*>(data);
        mix(quint64(type) << 32 | quint32(size));
        int at = 0;
        for (; at + 8 <= size; at += 8) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, 8);
            mix(word);
        }
        if (at < size) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, size_t(size - at));
            mix(word);
        }
    }
    quint64 value() const
    {
        quint64 hash = m_hash;
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdULL;
        hash ^= hash >> 33;
        return hash;
    }

private:
    void mix(quint64 word)
    {
        m_hash += word * 0xC2B2AE3D27D4EB4FULL;
        m_hash = (m_hash << 31 | m_hash >> 33) * 0x9E3779B185EBCA87ULL;
    }
    quint64 m_hash = 0x27D4EB2F165667C5ULL;
};

// Adds a value of a row to its hash and, where entry is given, reads it into entry, a text in
// the bytes its term's collation (code) compares in a file of the encoding given ('8' UTF-8, 'l'
// UTF-16le, 'b' UTF-16be).
void addEntryValue(sqlite3_value* value, EntryValue* entry, char code, char encoding, EntryHash* hash)
{
    const int type = sqlite3_value_type(value);
    if (entry)
        entry->type = type;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 integer = sqlite3_value_int64(value);
        hash->add(type, quint64(integer));
        if (entry)
            entry->integer = integer;
    } else if (type == SQLITE_FLOAT) {
        const double real = sqlite3_value_double(value);
        quint64 bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        hash->add(type, bits);
        if (entry)
            entry->real = real;
    } else if (type == SQLITE_NULL) {
        hash->add(type);
    } else {
        const void* const bytes =
            type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
        const int size = sqlite3_value_bytes(value);
        hash->add(type, bytes, size);
        if (!entry)
            return;
        // A text compared byte for byte in a UTF-16 file is compared in its UTF-16 bytes.
        if (type == SQLITE_TEXT && collationOf(code) == 'B' && encoding != '8')
            entry->bytes.assign(static_cast<const char*>(encoding == 'l' ? sqlite3_value_text16le(value)
                                                                         : sqlite3_value_text16be(value)),
                                size_t(sqlite3_value_bytes16(value)));
        else
            entry->bytes.assign(static_cast<const char*>(bytes), size_t(size));
    }
}

// The entries counted by qz_index_entries, the sum of their hashes, and how many of them come
// after one they do not sort after.
struct EntryTally {
    qint64 count = 0;
    quint64 sum = 0;
    qint64 disordered = 0;
    std::vector<EntryValue> previous; // the entry before, to tell the order
    std::vector<EntryValue> current;
};

// The SQL aggregate qz_index_entries(counted, order, term, ..., rowid): over the rows where
// counted is not 0, their count and the sum (modulo 2^64) of a hash of each row's terms and
// rowid, so that the rows of a table and the entries of an index over it give the same sum where
// they hold the same entries, in whatever order. Where order is given (the file's encoding, '8',
// 'l' or 'b', then an orderCode for each term) the rows come in an index's order, and each must
// sort after the one before it, by its terms as the index compares them and then by its rowid.
// The result: a blob of three 64-bit numbers, the count, the sum and the rows out of order.
void indexEntriesStep(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto** const slot = static_cast<EntryTally**>(sqlite3_aggregate_context(context, sizeof(EntryTally*)));
    if (!slot || (!*slot && !(*slot = new (std::nothrow) EntryTally))) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const int terms = count - 2; // the rowid last, compared as a number
    const bool ordered = count >= 3 && sqlite3_value_type(values[1]) != SQLITE_NULL;
    const auto* const order = ordered ? reinterpret_cast<const char*>(sqlite3_value_text(values[1])) : nullptr;
    if (count < 3 || (ordered && sqlite3_value_bytes(values[1]) != terms)) {
        sqlite3_result_error(context, "qz_index_entries takes an order for each term of a row and its rowid", -1);
        return;
    }
    if (sqlite3_value_int(values[0]) == 0)
        return;
    EntryTally& tally = **slot;
    EntryHash hash;
    try {
        if (ordered)
            tally.current.resize(size_t(terms));
        for (int i = 0; i < terms; ++i)
            addEntryValue(values[2 + i], ordered ? &tally.current[size_t(i)] : nullptr,
                          ordered && i + 1 < terms ? order[1 + i] : 'B', ordered ? order[0] : '8', &hash);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
        return;
    }
    ++tally.count;
    tally.sum += hash.value();
    if (!ordered)
        return;
    if (!tally.previous.empty()) {
        int after = 0;
        for (int i = 0; i < terms && after == 0; ++i) {
            const char code = i + 1 < terms ? order[1 + i] : 'B';
            after = compareEntryValues(tally.current[size_t(i)], tally.previous[size_t(i)], code);
            if (isDescending(code))
                after = -after;
        }
        if (after <= 0)
            ++tally.disordered;
    }
    std::swap(tally.previous, tally.current);
}

void indexEntriesFinal(sqlite3_context* context)
{
    auto** const slot = static_cast<EntryTally**>(sqlite3_aggregate_context(context, 0));
    const EntryTally* const tally = slot ? *slot : nullptr;
    const qint64 result[3] = {tally ? tally->count : 0, tally ? qint64(tally->sum) : 0, tally ? tally->disordered : 0};
    sqlite3_result_blob(context, result, sizeof result, SQLITE_TRANSIENT);
    delete tally;
}

// What qz_index_entries found of a table's rows or an index's entries.
struct EntryCount {
    qint64 count = 0;
    qint64 sum = 0;
    qint64 disordered = 0;
};

EntryCount entryCount(const QVariant& value)
{
    EntryCount entries;
    const QByteArray blob = value.toByteArray();
    if (blob.size() == 3 * sizeof(qint64)) {
        std::memcpy(&entries.count, blob.constData(), sizeof(qint64));
        std::memcpy(&entries.sum, blob.constData() + sizeof(qint64), sizeof(qint64));
        std::memcpy(&entries.disordered, blob.constData() + 2 * sizeof(qint64), sizeof(qint64));
    }
    return entries;
}

// Makes qz_index_entries known to the SQLite connection; false where SQLite refuses it.
bool createIndexEntries(sqlite3* connection)
{
    return sqlite3_create_function_v2(connection, "qz_index_entries", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, indexEntriesStep, indexEntriesFinal, nullptr)
           == SQLITE_OK;
}

// Makes qz_index_entries known to the SQLite connection db, where it is not yet (a function made
// again ends the statements prepared on the connection); false where db is not one.
bool addIndexEntries(const QSqlDatabase& db)
{
    sqlite3* const connection = sqliteHandle(db);
    if (!connection)
        return false;
    QSqlQuery q(db);
    if (execSourceRead(q, QStringLiteral("SELECT 1 FROM pragma_function_list WHERE name = 'qz_index_entries'")) && q.next())
        return true;
    return createIndexEntries(connection);
}

// The program SQLite makes of a statement: its opcodes, their cursors (p1) and operands.
struct Operation {
    QString opcode;
    int p1 = 0;
    qint64 p2 = 0;
    int p3 = 0;
    int p5 = 0;
};

bool program(QSqlQuery& q, const QString& sql, const QVariantList& values, std::vector<Operation>* operations)
{
    if (!execSourceRead(q, QStringLiteral("EXPLAIN ") + sql, values))
        return false;
    while (q.next())
        operations->push_back(
            {q.value(1).toString(), q.value(2).toInt(), q.value(3).toLongLong(), q.value(4).toInt(), q.value(6).toInt()});
    return !q.lastError().isValid();
}

// The root page a cursor opening of the main file reads (a table's or an index's), or 0.
qint64 openedRoot(const Operation& operation)
{
    constexpr int kRootInRegister = 0x02; // the operand names a register that holds the root page
    const bool opens = operation.opcode == QLatin1String("OpenRead") || operation.opcode == QLatin1String("ReopenIdx");
    return opens && operation.p3 == 0 && !(operation.p5 & kRootInRegister) ? operation.p2 : 0;
}

// The tables that the read reads: each whose own pages, or an index's of it, the program SQLite
// makes of the read opens (a read of a view may be served by an index alone, without a page of
// its table).
bool tablesRead(QSqlQuery& q, const TableRead& read, QStringList* tables)
{
    std::vector<Operation> operations;
    if (!program(q, read.statement(), read.boundValues(), &operations))
        return false;
    QList<qint64> pages;
    for (const Operation& operation : operations)
        if (const qint64 page = openedRoot(operation); page > 0 && !pages.contains(page))
            pages << page;
    for (const qint64 page : pages) {
        if (!execSourceRead(q,
                            QStringLiteral("SELECT tbl_name FROM sqlite_schema WHERE rootpage = ? AND type IN ('table', "
                                           "'index')"),
                            {page}))
            return false;
        if (q.next() && !tables->contains(q.value(0).toString()))
            *tables << q.value(0).toString();
        if (q.lastError().isValid())
            return false;
    }
    return true;
}

// Whether the program SQLite makes of a pass over an index (at indexRoot) reads the index's
// entries alone, first to last: it goes forward through the index and reads nothing of the
// table (at tableRoot), so that the values it gives are the index's own.
bool readsIndexAlone(QSqlQuery& q, const QString& sql, const QVariantList& values, qint64 indexRoot, qint64 tableRoot,
                     bool* alone)
{
    std::vector<Operation> operations;
    if (!program(q, sql, values, &operations))
        return false;
    int indexCursor = -1;
    QSet<int> tableCursors;
    for (const Operation& operation : operations) {
        const qint64 root = openedRoot(operation);
        if (root == indexRoot)
            indexCursor = operation.p1;
        else if (root == tableRoot)
            tableCursors.insert(operation.p1);
    }
    static const QSet<QString> tableReads = {QStringLiteral("Column"), QStringLiteral("Rowid"), QStringLiteral("SeekRowid"),
                                             QStringLiteral("NotExists"), QStringLiteral("FinishSeek")};
    static const QSet<QString> backwards = {QStringLiteral("Last"), QStringLiteral("Prev")};
    *alone = indexCursor >= 0 && std::none_of(operations.begin(), operations.end(), [&](const Operation& operation) {
        return (tableReads.contains(operation.opcode) && tableCursors.contains(operation.p1))
               || (backwards.contains(operation.opcode) && operation.p1 == indexCursor);
    });
    return true;
}

// A statement of a proof, which gives one row, and the values of its placeholders.
struct Pass {
    QString sql;
    QVariantList values;
};

// A pass run on a connection of its own, and what it gave.
struct PassAside {
    const Pass* pass = nullptr;
    QVariantList row;
    QSqlError error;
    bool began = false; // whether its connection began to read
};

// Whether the passes aside run, once it is decided.
struct AsideDecision {
    std::latch begun;      // counted down by each pass aside once its connection began to read, or failed to
    std::latch decided{1}; // counted down once go is set
    std::atomic<bool> go{false};
    explicit AsideDecision(std::ptrdiff_t passes) : begun(passes) {}
};

// Runs a pass on q and appends its one row to row, or false with the failure in error.
bool runPass(QSqlQuery& q, const Pass& pass, QVariantList* row, QSqlError* error)
{
    if (!execSourceRead(q, pass.sql, pass.values) || !q.next()) {
        *error = q.lastError();
        return false;
    }
    const int columns = q.record().count();
    for (int i = 0; i < columns; ++i)
        *row << q.value(i);
    return true;
}

// Runs a pass on the SQLite connection db and appends its one row to row (its values texts
// bound to its placeholders), or false with the failure in error.
bool runPass(const Connection& db, const Pass& pass, QVariantList* row, QSqlError* error)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = pass.sql.toUtf8();
    int result = sqlite3_prepare_v2(db.db, sql.constData(), int(sql.size()), &statement, nullptr);
    for (int i = 0; result == SQLITE_OK && i < pass.values.size(); ++i) {
        const QByteArray text = pass.values.at(i).toString().toUtf8();
        result = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    if (result == SQLITE_OK)
        result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                *row << qint64(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                *row << sqlite3_column_double(statement, i);
                break;
            case SQLITE_NULL:
                *row << QVariant();
                break;
            default:
                *row << QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                                   sqlite3_column_bytes(statement, i));
            }
        }
        result = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    if (result == SQLITE_OK)
        return true;
    *error = db.error(result);
    return false;
}

// Runs a pass on a read-only connection of its own to file (one of SQLite's, so that no thread
// but the read's own touches Qt's list of connections), in a read transaction that begins before
// it counts down begun, once it is decided that the transaction reads the state it should. A
// connection that cannot begin to read within a moment leaves its pass to the read's own
// connection.
void runPassAside(const QString& file, PassAside* aside, AsideDecision* decision)
{
    Connection db;
    aside->began = db.open(file, SQLITE_OPEN_READONLY) == SQLITE_OK
                   && sqlite3_busy_timeout(db.db, 500) == SQLITE_OK && db.exec("BEGIN") == SQLITE_OK
                   && db.exec(kFirstRead) == SQLITE_OK && createIndexEntries(db.db);
    decision->begun.count_down();
    decision->decided.wait();
    if (aside->began && decision->go)
        runPass(db, *aside->pass, &aside->row, &aside->error);
}

// Runs the passes of a proof and gives the row of each, or false with the failure in error. Where
// db reads a private copy that SourceCopyReads names, the first pass runs on db and each other on
// a connection of its own to the same copy in a thread of its own, where those connections all
// read the state db reads (the copy unchanged since it was named, by its identity, once they all
// have begun to read); otherwise all of them run on db, one after another.
bool runPasses(const QSqlDatabase& db, const std::vector<Pass>& passes, std::vector<QVariantList>* rows, QSqlError* error)
{
    rows->assign(passes.size(), {});
    QSqlQuery q(db);
    const auto runHere = [&](size_t i) { return runPass(q, passes[i], &(*rows)[i], error); };
    const auto runAllHere = [&] {
        for (size_t i = 0; i < passes.size(); ++i)
            if (!runHere(i))
                return false;
        return true;
    };
    const QString file = openedFile(db);
    QByteArray identity;
    {
        const QMutexLocker locker(&provenLock);
        identity = readStates.value(db.connectionName()).identity;
    }
    if (passes.size() < 2 || identity.isEmpty())
        return runAllHere();
    std::vector<PassAside> asides(passes.size() - 1);
    AsideDecision decision(std::ptrdiff_t(asides.size()));
    std::vector<std::thread> threads;
    threads.reserve(asides.size());
    size_t started = 0;
    try {
        for (; started < asides.size(); ++started) {
            asides[started].pass = &passes[started + 1];
            threads.emplace_back(runPassAside, file, &asides[started], &decision);
        }
    } catch (...) { // no thread for the rest (none to be had, or no memory for one): they never begin
        decision.begun.count_down(std::ptrdiff_t(asides.size() - started));
    }
    decision.begun.wait();
    const bool same = started == asides.size()
                      && std::all_of(asides.begin(), asides.end(), [](const PassAside& pass) { return pass.began; })
                      && sourceState(sqliteHandle(db)).identity == identity;
    decision.go = same;
    decision.decided.count_down();
    const bool firstRun = same && runHere(0);
    for (std::thread& thread : threads)
        thread.join();
    if (!same)
        return runAllHere();
    if (!firstRun)
        return false;
    for (size_t i = 0; i < asides.size(); ++i) {
        if (asides[i].error.isValid()) {
            *error = asides[i].error;
            return false;
        }
        (*rows)[i + 1] = asides[i].row;
    }
    return true;
}

// Proves the table of the SQLite file open on db against every index of it: one pass over the
// table gives, for each index, the entries its rows make (a row of a partial index's part, its
// terms and its rowid), counted and summed by their hashes; one pass over each index, reading
// only the index, gives its entries, counted, summed and each told to sort after the one before
// it as the index compares them. They must agree: the index then lists each row of the table,
// under its values, in an order in which every look-up through the index finds it. A table
// without rowid, and one whose index SQLite cannot pass over alone (or that sorts by a collation
// of another name), is left to SQLite's integrity check of the table, which looks each row up in
// each index.
SqliteFault proveTable(const QSqlDatabase& db, const QString& tableName, QString* reason)
{
    const QString path = db.databaseName();
    QSqlQuery q(db);
    const auto failed = [&] {
        const SqliteFault fault = faultOf(q.lastError());
        *reason = faultReason(fault, path, q.lastError());
        return fault;
    };
    const auto damaged = [&](const QString& why) {
        *reason = damagedFileReason(path, why);
        return SqliteFault::Damaged;
    };
    const QString table = quoted(tableName);
    const auto checkedBySqlite = [&] {
        QSqlError error;
        QString fault;
        const SqliteFault checked =
            integrityCheck(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(table), &error, &fault);
        if (checked != SqliteFault::None) {
            *reason = faultReason(checked, path, error);
            return checked;
        }
        return fault.isEmpty() ? SqliteFault::None : damaged(fault);
    };

    if (!execSourceRead(q, QStringLiteral("SELECT sql, rootpage FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                        {tableName}))
        return failed();
    if (!q.next())
        return q.lastError().isValid() ? failed() : SqliteFault::None;
    // A table without rowid keeps its rows in its primary key's index.
    static const QRegularExpression withoutRowid(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (withoutRowid.match(q.value(0).toString()).hasMatch())
        return checkedBySqlite();
    const qint64 tableRoot = q.value(1).toLongLong();
    // The rowid by one of the names SQLite gives it that no column of the table takes.
    if (!execSourceRead(q, QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {tableName}))
        return failed();
    QStringList columns;
    while (q.next())
        columns << q.value(0).toString().toLower();
    QString rowid;
    for (const char* name : {"rowid", "oid", "_rowid_"})
        if (rowid.isEmpty() && !columns.contains(QLatin1String(name)))
            rowid = QLatin1String(name);
    if (!execSourceRead(q, QStringLiteral("PRAGMA encoding")) || !q.next())
        return failed();
    const QString encoding = q.value(0).toString();
    const char encodingCode = encoding.endsWith(QLatin1String("le"), Qt::CaseInsensitive)   ? 'l'
                              : encoding.endsWith(QLatin1String("be"), Qt::CaseInsensitive) ? 'b'
                                                                                            : '8';

    // The table's indexes, by the schema: their terms (a column, or an expression from the
    // index's own statement) with the collation and direction of each, and the condition of an
    // index of part of the table.
    if (!execSourceRead(q, QStringLiteral("SELECT il.name, il.partial, s.sql, s.rootpage FROM pragma_index_list(?) AS il "
                                          "LEFT JOIN sqlite_schema AS s ON s.type = 'index' AND s.name = il.name"),
                        {tableName}))
        return failed();
    struct Listed {
        Index index;
        bool partial;
        QString sql; // the CREATE INDEX statement; empty for an index of a constraint
    };
    std::vector<Listed> listed;
    while (q.next())
        listed.push_back({Index{q.value(0).toString(), q.value(3).toLongLong(), {}, {}, {}}, q.value(1).toInt() != 0,
                          q.value(2).toString()});
    if (q.lastError().isValid())
        return failed();
    if (listed.empty())
        return SqliteFault::None;
    if (rowid.isEmpty() || !addIndexEntries(db))
        return checkedBySqlite();
    std::vector<Index> indexes;
    for (auto& [index, partial, sql] : listed) {
        if (!execSourceRead(q, QStringLiteral("SELECT cid, name, coll, desc FROM pragma_index_xinfo(?) WHERE key = 1 "
                                              "ORDER BY seqno"),
                            {index.name}))
            return failed();
        index.order += encodingCode;
        bool expressions = false;
        while (q.next()) {
            const char code = orderCode(q.value(2).toString(), q.value(3).toInt() != 0);
            if (code == 0)
                return checkedBySqlite();
            index.order += code;
            // A column (cid 0 and up), or the rowid or an expression (below 0), taken from the
            // index's own statement.
            expressions = expressions || q.value(0).toInt() < 0;
            index.keys << (q.value(0).toInt() < 0 ? QString() : quoted(q.value(1).toString()));
        }
        if (q.lastError().isValid())
            return failed();
        if (expressions || partial) {
            QStringList terms;
            if (!parseIndexSql(sql, &terms, &index.where) || terms.size() != index.keys.size())
                return checkedBySqlite();
            for (qsizetype k = 0; k < terms.size(); ++k)
                if (index.keys.at(k).isEmpty())
                    index.keys[k] = QLatin1Char('(') + terms.at(k) + QLatin1Char(')');
        }
        indexes.push_back(std::move(index));
    }

    // The table's pass, which gives the entries each index should hold, and each index's pass,
    // which must read the index alone.
    QStringList made;
    for (const Index& index : indexes)
        made << QStringLiteral("qz_index_entries(%1, NULL, %2, %3)")
                    .arg(index.where.isEmpty() ? QStringLiteral("1")
                                               : QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(index.where),
                         index.keys.join(QStringLiteral(", ")), rowid);
    std::vector<Pass> passes = {{QStringLiteral("SELECT %1 FROM %2 NOT INDEXED").arg(made.join(QStringLiteral(", ")), table), {}}};
    for (const Index& index : indexes) {
        Pass pass{QStringLiteral("SELECT qz_index_entries(1, ?, %1, %2) FROM %3 INDEXED BY %4")
                      .arg(index.keys.join(QStringLiteral(", ")), rowid, table, quoted(index.name)),
                  {QString::fromLatin1(index.order)}};
        if (!index.where.isEmpty())
            pass.sql += QStringLiteral(" WHERE ") + index.where;
        bool alone = false;
        if (!readsIndexAlone(q, pass.sql, pass.values, index.rootPage, tableRoot, &alone))
            return failed();
        if (!alone)
            return checkedBySqlite();
        passes.push_back(std::move(pass));
    }
    std::vector<QVariantList> results;
    QSqlError error;
    if (!runPasses(db, passes, &results, &error)) {
        const SqliteFault fault = faultOf(error);
        *reason = faultReason(fault, path, error);
        return fault;
    }
    for (size_t i = 0; i < indexes.size(); ++i) {
        const Index& index = indexes[i];
        const EntryCount rows = entryCount(results[0].value(qsizetype(i)));
        const EntryCount entries = entryCount(results[i + 1].value(0));
        const QString disagrees = QStringLiteral("the index %1 of the table %2 does not agree with the table: ")
                                      .arg(index.name, tableName);
        if (entries.count != rows.count)
            return damaged(disagrees + QStringLiteral("the table holds %1 rows%2, the index lists %3.")
                                           .arg(QString::number(rows.count),
                                                index.where.isEmpty() ? QString() : QStringLiteral(" of its part"),
                                                QString::number(entries.count)));
        if (entries.disordered != 0)
            return damaged(disagrees + QStringLiteral("%1 of its %2 entries are out of order, so that a look-up "
                                                      "through it misses rows.")
                                           .arg(QString::number(entries.disordered), QString::number(entries.count)));
        if (entries.sum != rows.sum)
            return damaged(disagrees + QStringLiteral("it lists other entries than the table's rows make."));
    }
    return SqliteFault::None;
}

} // namespace

SqliteFault checkTableRead(const QSqlDatabase& db, const TableRead& read, QString* reason)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return SqliteFault::None;
    QSqlQuery q(db);
    QStringList tables;
    // A read that SQLite cannot make (a table or column the file does not hold) is left to the
    // read, which fails with SQLite's reason.
    if (!tablesRead(q, read, &tables)) {
        const SqliteFault fault = faultOf(q.lastError());
        if (fault != SqliteFault::Other)
            *reason = faultReason(fault, db.databaseName(), q.lastError());
        return fault == SqliteFault::Other ? SqliteFault::None : fault;
    }
    const auto [file, key] = provenStateOf(db, openedFile(db));
    for (const QString& table : tables) {
        if (provenBefore(file, key, table))
            continue;
        if (const SqliteFault fault = proveTable(db, table, reason); fault != SqliteFault::None)
            return fault;
        rememberProven(file, key, table);
    }
    return SqliteFault::None;
}

namespace {

// Copies the open layer file into the new file to, a block at a time; false with the reason. A
// read past the file's end (the file made shorter meanwhile) sets shortened and ends the copy.
bool copyLayerFile(sqlite3_file* from, const QString& to, bool* shortened, QString* error)
{
    sqlite3_int64 size = 0;
    int result = from->pMethods->xFileSize(from, &size);
    if (result != SQLITE_OK) {
        *error = layerFailure(result, errno);
        return false;
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        *error = target.errorString();
        return false;
    }
    std::vector<char> block(size_t(1) << 20);
    for (sqlite3_int64 at = 0; at < size;) {
        const int length = int(std::min<sqlite3_int64>(sqlite3_int64(block.size()), size - at));
        errno = 0;
        result = from->pMethods->xRead(from, block.data(), length, at);
        if (result == SQLITE_IOERR_SHORT_READ) {
            *shortened = true;
            return true;
        }
        if (result != SQLITE_OK) {
            *error = layerFailure(result, errno);
            return false;
        }
        if (target.write(block.data(), length) != length) {
            *error = target.errorString();
            return false;
        }
        at += length;
    }
    // The copy is whole only once its buffered bytes reached the file (a full disk fails here).
    if (!target.flush()) {
        *error = target.errorString();
        return false;
    }
    return true;
}

// The device, inode, size and modification time of the file at path, by its name (which opens
// nothing); "-" where there is none. Not its change time: SQLite gives a journal or log it opens
// for the administrator the file's owner again, which changes it.
QByteArray fileStamp(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return "-";
    QByteArray stamp;
    for (const qint64 value : {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                               qint64(info.st_mtim.tv_nsec)})
        stamp += QByteArray::number(value) + ' ';
    return stamp;
}

QString notCopiedReason(const QString& path, const QString& copy, const QString& why)
{
    return QStringLiteral("%1 cannot be copied for reading into the folder %2: %3")
        .arg(path, QFileInfo(copy).absolutePath(), why);
}

QString changedReason(const QString& path)
{
    return QStringLiteral("%1 changed while it was copied for reading, though SQLite's lock kept its programs from "
                          "writing it: another program wrote it without that lock, as one that copies another file "
                          "over it does. Nothing of it was read; import again once it is no longer written that way.")
        .arg(path);
}

// Copies the SQLite file at path, and the file beside it named by side ("-wal" or "-journal")
// where there is one, into copy and its namesake, byte for byte through SQLite's file layer,
// under the read lock SQLite takes on the file, waited for as long as a read's busy wait: no
// program writes either through SQLite meanwhile. A journal is copied only where no program
// holds the file's reserved lock: one that does is amid a write, of which the file holds nothing
// yet, and keeps the journal to itself; otherwise the journal is hot, left by a program that
// stopped amid a write. Changed where either file changed meanwhile.
SqliteFault copyLockedFile(const QString& path, const QString& copy, const char* side, QString* reason)
{
    LayerFile file(path);
    if (!file.isOpen()) {
        *reason = QStringLiteral("%1 cannot be opened: %2").arg(path, file.error());
        return SqliteFault::Other;
    }
    sqlite3_file* const opened = file.file();
    const QDeadlineTimer wait(kSourceBusyWaitMs);
    int locked = SQLITE_BUSY;
    while ((locked = opened->pMethods->xLock(opened, SQLITE_LOCK_SHARED)) == SQLITE_BUSY && !wait.hasExpired())
        QThread::msleep(20);
    if (locked == SQLITE_BUSY) {
        *reason = faultReason(SqliteFault::InUse, path, QSqlError(QString(), QStringLiteral("database is locked")));
        return SqliteFault::InUse;
    }
    if (locked != SQLITE_OK) {
        *reason = QStringLiteral("%1 cannot be locked for reading: %2").arg(path, layerFailure(locked, 0));
        return SqliteFault::Other;
    }
    int reserved = 0;
    if (qstrcmp(side, "-journal") == 0 && opened->pMethods->xCheckReservedLock(opened, &reserved) != SQLITE_OK)
        reserved = 1;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray before = fileStamp(name) + '/' + fileStamp(name + side);
    bool shortened = false;
    QString why;
    if (!copyLayerFile(opened, copy, &shortened, &why)) {
        *reason = notCopiedReason(path, copy, why);
        return SqliteFault::NotCopied;
    }
    if (!reserved && fileStamp(name + side) != "-") {
        LayerFile beside(path, side);
        if (!beside.isOpen() || !copyLayerFile(beside.file(), copy + QLatin1String(side), &shortened, &why)) {
            *reason = notCopiedReason(path + QLatin1String(side), copy, beside.isOpen() ? why : beside.error());
            return SqliteFault::NotCopied;
        }
    }
    if (shortened || fileStamp(name) + '/' + fileStamp(name + side) != before) {
        *reason = changedReason(path);
        return SqliteFault::Changed;
    }
    return SqliteFault::None;
}

// Whether SQLite cannot read the SQLite file at path, which starts with head, where it lies: a
// file in WAL mode is read through the shared-memory index beside it (its -shm file), which
// SQLite makes when it is missing; in a folder this user may not write, it cannot, and refuses
// the file, sound as it is, as "unable to open database file" (its log, the -wal file, beside it)
// or "attempt to write a readonly database" (none).
bool unreadableInPlace(const QString& path, const QByteArray& head)
{
    const QByteArray versions = head.mid(18, 2); // the versions that write and read it: 2 in WAL mode
    return versions == QByteArrayLiteral("\2\2") && !QFileInfo::exists(path + QStringLiteral("-shm"))
        && !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

// Copies the SQLite file at path, that a program left amid a write when it stopped, with its hot
// journal, and undoes that write on the copy, as the program does when it opens the file again:
// the copy then holds what was last committed.
SqliteFault copyInterrupted(const QString& path, const QString& copy, QString* reason)
{
    const auto interrupted = [&](const QString& why) {
        *reason = QStringLiteral("%1 was left amid a write by a program that stopped (the write's journal %1-journal "
                                 "lies beside it), and that write cannot be undone on a copy of it: %2. Import again "
                                 "once that program has opened the file again, which undoes the write, or import from "
                                 "a copy that program made of it.")
                      .arg(path, why);
        return SqliteFault::NotCopied;
    };
    if (const SqliteFault fault = copyLockedFile(path, copy, "-journal", reason); fault != SqliteFault::None)
        return fault == SqliteFault::NotCopied ? interrupted(*reason) : fault;
    Connection copied;
    int result = copied.open(copy, SQLITE_OPEN_READWRITE);
    if (result == SQLITE_OK)
        result = copied.exec(kFirstRead);
    return result == SQLITE_OK ? SqliteFault::None : interrupted(copied.error(result).databaseText());
}

} // namespace

SqliteFault copySqliteFile(const QString& path, const QString& copy, SqliteCopyState* state, QString* reason)
{
    QByteArray head;
    QString unread;
    if (!readFileStart(path, 20, &head, &unread)) {
        *reason = QStringLiteral("%1 cannot be opened: %2").arg(path, unread);
        return SqliteFault::Other;
    }
    *state = {QFileInfo(path).absoluteFilePath(), newOwnKey(), true};
    if (unreadableInPlace(path, head)) {
        const SqliteFault fault = copyLockedFile(path, copy, "-wal", reason);
        if (fault != SqliteFault::Changed || !QFileInfo::exists(path + QStringLiteral("-shm")))
            return fault;
        // A program opened the file meanwhile, making its index: SQLite reads it where it lies now.
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
    }
    Connection source;
    const auto failed = [&](int result) {
        const QSqlError error = source.error(result);
        const SqliteFault fault = faultOf(error);
        *reason = faultReason(fault, path, error);
        return fault;
    };
    int result = source.open(path, SQLITE_OPEN_READONLY);
    if (result != SQLITE_OK)
        return failed(result);
    sqlite3_busy_timeout(source.db, kSourceBusyWaitMs);
    const QString file = QFile::decodeName(sqlite3_db_filename(source.db, "main"));
    state->file = file;
    // A read before the transaction opens the file's log and its index where it has them, so that
    // the state is looked at alike before the transaction and in it.
    result = source.exec(kFirstRead);
    const SourceState before = sourceState(source.db);
    if (result == SQLITE_OK && (result = source.exec("BEGIN")) == SQLITE_OK)
        result = source.exec(kFirstRead);
    if (result == SQLITE_READONLY_ROLLBACK) {
        sqlite3_close_v2(source.db);
        source.db = nullptr;
        return copyInterrupted(path, copy, reason);
    }
    if (result != SQLITE_OK)
        return failed(result);
    // The transaction reads the file as it is at its first read, here: the state known before
    // and after it, where that state had settled and stayed as it was; else one of its own.
    if (before.settled && !before.identity.isEmpty() && sourceState(source.db).identity == before.identity)
        *state = {file, before.identity, false};
    sqlite3_stmt* pages = nullptr;
    result = sqlite3_prepare_v2(source.db, "PRAGMA page_size", -1, &pages, nullptr);
    const qint64 pageSize = result == SQLITE_OK && sqlite3_step(pages) == SQLITE_ROW ? sqlite3_column_int64(pages, 0) : 0;
    sqlite3_finalize(pages);
    // SQLite writes its file in whole pages, with a write-ahead log as without one; a copy is
    // made of whole pages, so a file cut short is told here.
    if (const QString cut = cutShort(QFileInfo(path).size(), pageSize); !cut.isEmpty()) {
        *reason = damagedFileReason(path, cut);
        return SqliteFault::Damaged;
    }
    Connection target;
    result = target.open(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A private copy read once: no journal, no wait for the disk.
    if (result == SQLITE_OK && (result = target.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF")) == SQLITE_OK) {
        sqlite3_backup* const backup = sqlite3_backup_init(target.db, "main", source.db, "main");
        result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_extended_errcode(target.db);
        const int finished = backup ? sqlite3_backup_finish(backup) : result;
        if (result == SQLITE_DONE)
            result = finished;
    }
    // The file is free again: the rest is the copy's.
    source.exec("COMMIT");
    if (result != SQLITE_OK) {
        // Pages SQLite cannot read are the file's; anything else, the copy's.
        const int code = result & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            *reason = damagedFileReason(path, QString::fromUtf8(sqlite3_errstr(result)));
            return SqliteFault::Damaged;
        }
        *reason = notCopiedReason(path, copy, QString::fromUtf8(target.db ? sqlite3_errmsg(target.db) : sqlite3_errstr(result)));
        return SqliteFault::NotCopied;
    }
    // The copy of a file in WAL mode says so in its header: it is read without a log.
    if ((result = target.exec("PRAGMA journal_mode = DELETE")) != SQLITE_OK) {
        *reason = notCopiedReason(path, copy, QString::fromUtf8(sqlite3_errmsg(target.db)));
        return SqliteFault::NotCopied;
    }
    return SqliteFault::None;
}

SqliteCopyState privateFileState(const QString& file) { return {QFileInfo(file).absoluteFilePath(), newOwnKey(), true}; }

SourceCopyReads::SourceCopyReads(QSqlDatabase db, const SqliteCopyState& state) : m_db(std::move(db))
{
    sqlite3* const connection = m_db.driverName() == QLatin1String("QSQLITE") ? sqliteHandle(m_db) : nullptr;
    if (!connection)
        return;
    sqlite3_exec(connection, kFirstRead, nullptr, nullptr, nullptr);
    const QByteArray identity = sourceState(connection).identity;
    const QMutexLocker locker(&provenLock);
    readStates.insert(m_db.connectionName(), ReadState{state.file, state.key, state.ownKey, identity});
    m_named = true;
}

SourceCopyReads::~SourceCopyReads()
{
    if (!m_named)
        return;
    // What was proven under a key of a copy's own holds for no other.
    const QMutexLocker locker(&provenLock);
    const ReadState state = readStates.take(m_db.connectionName());
    if (state.ownKey && provenStates.value(state.file).key == state.key)
        provenStates.remove(state.file);
}

} // namespace qz
