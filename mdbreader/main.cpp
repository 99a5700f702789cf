// QZMdbReader: copies tables of an Access .mdb file into a new SQLite file, for the programs of
// the suite that read such files (see qz/mdb/ReaderProcess.h). They run it once per file under
// a memory and a time limit, since libmdb may crash or run away on a damaged file.
//
//   QZMdbReader ACCESS-FILE SQLITE-FILE TABLE...
//
// Exit status 0 when every table was copied; otherwise 1 with the reason as one line on
// standard output, or 2 with it when a table could not be read whole (the file is damaged).
// libmdb's own notes on what it reads (on both standard channels) are dropped, so that this
// line is all the caller reads.
#include "qz/mdb/MdbReader.h"
#include "qz/mdb/ReaderProcess.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>

#include <fcntl.h>
#include <unistd.h>

namespace {

int reasonChannel = STDOUT_FILENO;

int fail(const QString& reason, int status = 1)
{
    const QByteArray line = reason.simplified().toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = write(reasonChannel, line.constData(), static_cast<size_t>(line.size()));
    return status;
}

// Keeps standard output for the reason and sends everything else written to either channel
// to /dev/null.
void silenceLibraryOutput()
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int kept = dup(STDOUT_FILENO);
    if (null < 0 || kept < 0)
        return;
    reasonChannel = kept;
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    silenceLibraryOutput();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 3)
        return fail(QStringLiteral("Usage: QZMdbReader ACCESS-FILE SQLITE-FILE TABLE..."));
    QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    target.setDatabaseName(arguments[1]);
    if (!target.open())
        return fail(target.lastError().text());
    QString error;
    bool damaged = false;
    if (!qz::mdb::copyTables(arguments[0], arguments.mid(2), target, &error, &damaged))
        return fail(error, damaged ? qz::mdb::kReaderDamagedExit : 1);
    target.close();
    return 0;
}
