#include "qz/punchimport/SourceDatabase.h"

#include "qz/SqliteFile.h"
#include "qz/mdb/ReaderProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace qz::punchimport {

namespace {

enum class FileKind { Unreadable, Folder, Sqlite, Access, Other };

FileKind kindOf(const QString& path, QString* error)
{
    QFile file(path);
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        *error = QStringLiteral("%1 is a folder.").arg(path);
        return FileKind::Folder;
    }
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = path.isEmpty()              ? QStringLiteral("The location is empty.")
                 : !QFileInfo::exists(path) ? QStringLiteral("%1 does not exist.").arg(path)
                                             : QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString());
        return FileKind::Unreadable;
    }
    const QByteArray head = file.read(20);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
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

    // An Access file is read through its SQLite copy.
    QString file = path;
    if (kind == FileKind::Access) {
        m_copyFolder = std::make_unique<QTemporaryDir>();
        if (!m_copyFolder->isValid()) {
            message = m_copyFolder->errorString();
            return fail(SourceOpenError::NotDatabase);
        }
        file = m_copyFolder->filePath(QStringLiteral("source.db"));
        bool damaged = false;
        if (!mdb::copyTablesToFile(m_readerProgram, path, m_tables, file, &message, {}, &damaged))
            return fail(damaged ? SourceOpenError::Damaged : SourceOpenError::NotDatabase);
    }
    m_db = QSqlDatabase::database(m_connection, false);
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        message = m_db.lastError().text();
        return fail(SourceOpenError::NotDatabase);
    }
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
