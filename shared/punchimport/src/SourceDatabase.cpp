#include "qz/punchimport/SourceDatabase.h"

#include "qz/SqliteFile.h"
#include "qz/mdb/ReaderProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace qz::punchimport {

namespace {

// How long a source that another program keeps locked is waited for.
constexpr int kSourceBusyWaitMs = 5000;

enum class FileKind { Unreadable, Folder, Sqlite, Access, Other };

// The kind of the file at path by its first bytes (head), read through SQLite's file layer: the
// file may be open in SQLite in this process (another import reading it), whose locks on it a
// descriptor of its own, once closed, would end.
FileKind kindOf(const QString& path, QByteArray* head, QString* error)
{
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        *error = QStringLiteral("%1 is a folder.").arg(path);
        return FileKind::Folder;
    }
    QString reason;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !readFileStart(path, 20, head, &reason)) {
        *error = path.isEmpty()              ? QStringLiteral("The location is empty.")
                 : !QFileInfo::exists(path) ? QStringLiteral("%1 does not exist.").arg(path)
                                             : QStringLiteral("%1 cannot be opened: %2").arg(path, reason);
        return FileKind::Unreadable;
    }
    if (startsAsSqliteDatabase(*head))
        return FileKind::Sqlite;
    const QByteArray signature = head->mid(4, 15);
    if (signature == QByteArrayLiteral("Standard Jet DB") || signature == QByteArrayLiteral("Standard ACE DB"))
        return FileKind::Access;
    *error = QStringLiteral("%1 is neither an SQLite nor an Access database.").arg(path);
    return FileKind::Other;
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

// Copies the SQLite file at path, and its log where there is one, as copy (and its log), under
// the lock an SQLite reader holds: a read lock on the bytes a writer locks whole to write (a
// writer without the shared-memory index locks them for as long as it has the file open), so that
// the copy holds one state of the file. InUse when a writer holds them for the whole busy wait.
SqliteFault copyForReading(const QString& path, const QString& copy, QString* error)
{
    constexpr off_t kSharedBytes = 0x40000000 + 2; // SQLite's lock bytes: past the pending and reserved bytes
    constexpr off_t kSharedSize = 510;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, source.errorString());
        return SqliteFault::Other;
    }
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedBytes;
    lock.l_len = kSharedSize;
    const QDeadlineTimer wait(kSourceBusyWaitMs);
    while (::fcntl(source.handle(), F_SETLK, &lock) != 0) {
        const int failure = errno;
        const bool busy = failure == EAGAIN || failure == EACCES;
        if (busy && !wait.hasExpired()) {
            QThread::msleep(50);
            continue;
        }
        *error = busy ? faultReason(SqliteFault::InUse, path, QSqlError(QString(), QStringLiteral("database is locked")))
                      : QStringLiteral("%1 cannot be locked for reading: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(failure)));
        return busy ? SqliteFault::InUse : SqliteFault::Other;
    }
    // Read through the handle that holds the lock: closing any handle of the file would end it.
    QFile target(copy);
    if (!target.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(copy, target.errorString());
        return SqliteFault::Other;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size()) {
            *error = QStringLiteral("%1 cannot be copied to %2: %3")
                         .arg(path, copy, block.isEmpty() ? source.errorString() : target.errorString());
            return SqliteFault::Other;
        }
    }
    // The copy is whole only once its buffered bytes reached the file (a full disk fails here).
    if (!target.flush()) {
        *error = QStringLiteral("%1 cannot be copied to %2: %3").arg(path, copy, target.errorString());
        return SqliteFault::Other;
    }
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log) && !QFile::copy(log, copy + QStringLiteral("-wal"))) {
        *error = QStringLiteral("%1 cannot be copied to the folder %2.").arg(log, QFileInfo(copy).absolutePath());
        return SqliteFault::Other;
    }
    return SqliteFault::None;
}

} // namespace

QStringList SourceDatabase::punchTables()
{
    return {QStringLiteral("DeviceUnit"), QStringLiteral("DoorUnit"), QStringLiteral("IOData")};
}

SourceDatabase::SourceDatabase(QString readerProgram, QStringList tables)
    : m_readerProgram(std::move(readerProgram)),
      m_tables(std::move(tables)),
      m_connection(QStringLiteral("punch-import-") + QUuid::createUuid().toString())
{
}

SourceDatabase::~SourceDatabase()
{
    close();
    QSqlDatabase::removeDatabase(m_connection);
}

void SourceDatabase::close()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    m_copyFolder.reset();
}

SourceOpenError SourceDatabase::open(const QString& path, const QString& password, QString* error)
{
    Q_UNUSED(password) // neither SQLite files nor libmdb take a database password
    close();
    QString message;
    const auto fail = [&](SourceOpenError kind) {
        close();
        if (error)
            *error = message;
        return kind;
    };
    QByteArray head;
    const FileKind kind = kindOf(path, &head, &message);
    if (kind == FileKind::Unreadable)
        return fail(SourceOpenError::NotFound);
    if (kind == FileKind::Folder)
        return fail(SourceOpenError::Folder);
    if (kind == FileKind::Other)
        return fail(SourceOpenError::NotDatabase);

    // An Access file is read through its SQLite copy, an SQLite file that cannot be read where it
    // lies through a copy of it; both in a private folder.
    QString file = path;
    if (kind == FileKind::Access || unreadableInPlace(path, head)) {
        m_copyFolder = std::make_unique<QTemporaryDir>();
        if (!m_copyFolder->isValid()) {
            message = m_copyFolder->errorString();
            return fail(SourceOpenError::NotDatabase);
        }
        file = m_copyFolder->filePath(kind == FileKind::Access ? QStringLiteral("source.db") : QFileInfo(path).fileName());
    }
    if (kind == FileKind::Sqlite && file != path)
        if (const SqliteFault fault = copyForReading(path, file, &message); fault != SqliteFault::None)
            return fail(openError(fault));
    if (kind == FileKind::Access) {
        bool damaged = false;
        if (!mdb::copyTablesToFile(m_readerProgram, path, m_tables, file, &message, {}, &damaged))
            return fail(damaged ? SourceOpenError::Damaged : SourceOpenError::NotDatabase);
    }
    m_db = QSqlDatabase::database(m_connection, false);
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kSourceBusyWaitMs));
    if (!m_db.open()) {
        message = m_db.lastError().text();
        return fail(SourceOpenError::NotDatabase);
    }
    // The copy of an SQLite file goes by the file's own name, which the checks and reads name in
    // their messages; the name is only told once the connection is open, which stays on the copy.
    if (kind == FileKind::Sqlite)
        m_db.setDatabaseName(path);
    // The file must hold the tables; a file that is no database fails here too, one whose schema
    // lies on a lost or garbled page is damaged, and one that another program keeps locked for
    // the whole busy wait is in use.
    for (const QString& table : m_tables) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))) {
            const SqliteFault fault = faultOf(q.lastError());
            message = faultReason(fault, path, q.lastError());
            return fail(openError(fault));
        }
    }
    // A file cut short or with damaged pages would read as fewer rows without an error. The copy
    // of an Access file is whole: the reader checked the file as it read it.
    if (kind == FileKind::Sqlite)
        if (const SqliteFault fault = isWholeSqliteDatabase(m_db, path, m_tables, &message); fault != SqliteFault::None)
            return fail(openError(fault));
    return SourceOpenError::None;
}

SourceOpenError openError(SqliteFault fault)
{
    switch (fault) {
    case SqliteFault::None:
        return SourceOpenError::None;
    case SqliteFault::InUse:
        return SourceOpenError::InUse;
    case SqliteFault::Damaged:
        return SourceOpenError::Damaged;
    case SqliteFault::UnknownCollation:
        return SourceOpenError::UnknownCollation;
    case SqliteFault::Other:
        break;
    }
    return SourceOpenError::NotDatabase;
}

} // namespace qz::punchimport
