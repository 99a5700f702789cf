/*
 * Creates, checks and compacts SQLite files for the setup tool. The checks run over short-lived
 * read-only Qt connections under random names, while creation works on a plain file descriptor so
 * that it can insist on a new file. The functions share no state: they answer with a bool and put
 * the reason for a false into *error. In a compaction the order vacuum, log test, integrity check,
 * rename matters, because the rename is the step that cannot be taken back.
 */
#include "DatabaseFiles.h"

#include "qz/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::setup {

namespace {

// Reads errno, so it has to be called before anything else that can change errno, such as the
// unlink and close calls of the clean-up paths.
QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// A private connection to one SQLite file, removed again when it goes out of scope.
class FileConnection {
public:
    // Qt keeps connections in one global list by name, and adding a name again replaces the
    // earlier connection. The random UUID keeps two FileConnection objects apart even when they
    // are for the same file.
    explicit FileConnection(const QString& file, bool readOnly)
        : m_name(QStringLiteral("qz_setup_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // In this mode SQLite does not create a missing file, so a mere check cannot leave an
        // empty database behind.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~FileConnection()
    {
        {
            // The inner block ends this handle before removeDatabase, which needs every
            // QSqlDatabase copy of the connection gone. The false keeps the lookup from opening
            // the file.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;

    // The returned handle and the queries made from it must be gone before this object is.
    // Declaring them after the FileConnection is enough, since locals are destroyed in reverse
    // order.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The first column of the statement's first row; false with the driver's text on an error.
bool firstValue(const QSqlDatabase& db, const QString& sql, QVariant* value, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    *value = query.value(0);
    return true;
}

// integrity_check answers with the single row "ok" for a sound file and with descriptions of the
// damage otherwise, so the first row decides. The connection is closed on return, before the
// caller renames the copy.
bool checkedCopy(const QString& copy, QString* error)
{
    FileConnection connection(copy, true);
    QSqlDatabase db = connection.database();
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QVariant result;
    if (!firstValue(db, QStringLiteral("PRAGMA integrity_check"), &result, error))
        return false;
    if (result.toString() != QLatin1String("ok")) {
        *error = QStringLiteral("The compacted copy is damaged: %1").arg(result.toString());
        return false;
    }
    return true;
}

} // namespace

// The template is opened first, so an unreadable one leaves no empty target. Once the target
// exists, a failure unlinks it again.
bool createFromTemplate(const QString& templateFile, const QString& target, QString* error)
{
    QFile source(templateFile);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The template database %1 cannot be read: %2").arg(templateFile, source.errorString());
        return false;
    }
    const QByteArray targetName = QFile::encodeName(target);
    // O_EXCL makes the existence test and the creation one step, so a file that appears in between
    // is not overwritten. Mode 0600 applies from the first moment, not after a later chmod.
    const int fd = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno == EEXIST
            ? QStringLiteral("The file %1 exists already; it is not replaced.").arg(target)
            : QStringLiteral("The file %1 cannot be created: %2").arg(target, systemError());
        return false;
    }
    QFile output;
    // With AutoCloseHandle a successful open hands the descriptor to QFile; after a failed one it
    // is still closed by hand. Hence the two branches at the close below.
    bool written = output.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    while (written && !source.atEnd()) {
        // Copies in pieces of 65536 bytes: a template of 150000 bytes goes over as 65536, 65536
        // and 18928. An empty piece before the end means a read error and ends the loop as a
        // failure.
        const QByteArray chunk = source.read(1 << 16);
        written = !chunk.isEmpty() && output.write(chunk) == chunk.size();
    }
    // The flush must come first: fsync brings to disk only what the kernel already has, not what
    // still lies in the QFile buffer.
    written = written && output.flush() && ::fsync(fd) == 0;
    // Taken before the close and the unlink, which can change both the stored error and errno.
    const QString writeError = output.isOpen() ? output.errorString() : systemError();
    if (output.isOpen())
        output.close();
    else
        ::close(fd);
    if (!written) {
        ::unlink(targetName.constData());
        *error = QStringLiteral("The file %1 cannot be written: %2").arg(target, writeError);
        return false;
    }
    return true;
}

bool isReadableDatabase(const QString& file, QString* error)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("The file %1 does not exist.").arg(file);
        return false;
    }
    FileConnection connection(file, true);
    QSqlDatabase db = connection.database();
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QVariant tables;
    // SQLite opens files lazily, so open() succeeds even on a text file. Reading sqlite_master
    // makes it read the header and the schema, and there a foreign file fails.
    return firstValue(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), &tables, error);
}

bool isSuiteDatabase(const QString& file, const QString& templateFile, QString* error)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        *error = QStringLiteral("The file %1 does not exist.").arg(file);
        return false;
    }
    // Canonical paths resolve links and "..", so the template is recognised under another name as
    // well. The file exists at this point, so its path is not empty and cannot match the empty
    // path of a missing template.
    if (info.canonicalFilePath() == QFileInfo(templateFile).canonicalFilePath()) {
        *error = QStringLiteral("%1 is the template of new databases, not a database to work in.").arg(file);
        return false;
    }
    if (!qz::isSqliteDatabaseFile(file, error))
        return false;
    const QString notOurs = QStringLiteral("The file %1 is not a KELMAR-KTR database").arg(file);
    FileConnection connection(file, true);
    QSqlDatabase db = connection.database();
    if (!db.open()) {
        *error = notOurs + QStringLiteral(": ") + db.lastError().text();
        return false;
    }
    QVariant tables;
    QVariant keyTables;
    QString queryError;
    if (!firstValue(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), &tables, &queryError)
        || !firstValue(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'QZKey' COLLATE NOCASE"),
                       &keyTables, &queryError)) {
        *error = notOurs + QStringLiteral(": ") + queryError;
        return false;
    }
    // With 0 tables the file passes as a new database. With 12 tables, one of them named "qzkey",
    // it passes because of NOCASE. With 5 tables and no such name it is refused.
    if (tables.toInt() > 0 && keyTables.toInt() == 0) {
        *error = notOurs + QStringLiteral(": its tables are another program's.");
        return false;
    }
    return true;
}

bool compactDatabaseFile(const QString& file, QString* error)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        *error = QStringLiteral("The file %1 does not exist.").arg(file);
        return false;
    }
    const QString path = info.absoluteFilePath();
    const QString copy = path + QStringLiteral(".compact");
    const QByteArray copyName = QFile::encodeName(copy);
    // A copy left by an interrupted compaction is the tool's own; VACUUM INTO needs the name free.
    ::unlink(copyName.constData());
    // Failures after this point return through here, so no partial copy stays. The reason is built
    // as the argument, before the unlink can change errno.
    auto fail = [&](const QString& reason) {
        ::unlink(copyName.constData());
        *error = reason;
        return false;
    };
    {
        // The enclosing block closes this connection before the log is looked for; while it is
        // open, a log file could simply be its own.
        FileConnection connection(path, false);
        QSqlDatabase db = connection.database();
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery vacuum(db);
        // The name is bound as a parameter, so a quote in the path cannot break the statement.
        vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.addBindValue(copy);
        if (!vacuum.exec())
            return fail(vacuum.lastError().text());
    }
    // The last connection to close removes the log; one left means another program has the file
    // open, and its log would be replayed into the compacted file.
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        return fail(QStringLiteral("The database %1 is in use by another program.").arg(path));
    QString checkError;
    if (!checkedCopy(copy, &checkError))
        return fail(checkError);
    // The chmod comes first, so the file never stands under its final name with wider access. The
    // copy lies in the same folder, so the rename swaps it in as one step and a reader finds
    // either the old file or the new one.
    if (::chmod(copyName.constData(), 0600) != 0 || std::rename(copyName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("The compacted copy cannot replace %1: %2").arg(path, systemError()));
    return true;
}

} // namespace qz::setup
