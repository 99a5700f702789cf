#include "qz/punchimport/SourceDatabase.h"

#include "qz/SqliteFile.h"
#include "qz/mdb/ReaderProcess.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace qz::punchimport {

namespace {

enum class FileKind { Unreadable, Folder, Sqlite, Access, Other };

// The kind of the file at path by its first bytes, read through SQLite's file layer: the file may
// be open in SQLite in this process (another import reading it), whose locks on it a descriptor
// of its own, once closed, would end.
FileKind kindOf(const QString& path, QString* error)
{
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        *error = QStringLiteral("%1 is a folder.").arg(path);
        return FileKind::Folder;
    }
    QString reason;
    QByteArray head;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !readFileStart(path, 20, &head, &reason)) {
        *error = path.isEmpty()              ? QStringLiteral("The location is empty.")
                 : !QFileInfo::exists(path) ? QStringLiteral("%1 does not exist.").arg(path)
                                             : QStringLiteral("%1 cannot be opened: %2").arg(path, reason);
        return FileKind::Unreadable;
    }
    if (startsAsSqliteDatabase(head))
        return FileKind::Sqlite;
    const QByteArray signature = head.mid(4, 15);
    if (signature == QByteArrayLiteral("Standard Jet DB") || signature == QByteArrayLiteral("Standard ACE DB"))
        return FileKind::Access;
    *error = QStringLiteral("%1 is neither an SQLite nor an Access database.").arg(path);
    return FileKind::Other;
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
    m_reads.reset();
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
    const FileKind kind = kindOf(path, &message);
    if (kind == FileKind::Unreadable)
        return fail(SourceOpenError::NotFound);
    if (kind == FileKind::Folder)
        return fail(SourceOpenError::Folder);
    if (kind == FileKind::Other)
        return fail(SourceOpenError::NotDatabase);

    // Every source is read from a copy in a private folder: an Access file through the copy of
    // its tables, an SQLite file through a copy of one committed state of it, taken under its
    // lock, which is held no longer than the copy takes.
    m_copyFolder = std::make_unique<QTemporaryDir>();
    if (!m_copyFolder->isValid()) {
        message = QStringLiteral("%1 cannot be copied for reading: %2").arg(path, m_copyFolder->errorString());
        return fail(SourceOpenError::NotCopied);
    }
    const QString file =
        m_copyFolder->filePath(kind == FileKind::Access ? QStringLiteral("source.db") : QFileInfo(path).fileName());
    SqliteCopyState state;
    if (kind == FileKind::Sqlite) {
        if (const SqliteFault fault = copySqliteFile(path, file, &state, &message); fault != SqliteFault::None)
            return fail(openError(fault));
    } else {
        bool damaged = false;
        if (!mdb::copyTablesToFile(m_readerProgram, path, m_tables, file, &message, {}, &damaged))
            return fail(damaged ? SourceOpenError::Damaged : SourceOpenError::NotDatabase);
        state = privateFileState(file);
    }
    m_db = QSqlDatabase::database(m_connection, false);
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_db.open()) {
        message = m_db.lastError().text();
        return fail(SourceOpenError::NotDatabase);
    }
    // The copy of an SQLite file goes by the file's own name, which the checks and reads name in
    // their messages; the name is only told once the connection is open, which stays on the copy.
    if (kind == FileKind::Sqlite)
        m_db.setDatabaseName(path);
    m_reads = std::make_unique<SourceCopyReads>(m_db, state);
    // The file must hold the tables; one whose schema lies on a lost or garbled page is damaged.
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
    case SqliteFault::Changed:
        return SourceOpenError::Changed;
    case SqliteFault::NotCopied:
        return SourceOpenError::NotCopied;
    case SqliteFault::Other:
        break;
    }
    return SourceOpenError::NotDatabase;
}

} // namespace qz::punchimport
