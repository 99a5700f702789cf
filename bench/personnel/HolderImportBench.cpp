// Measures the holder text import on a large generated file: the file's size, the peak resident
// memory of the process before and after the import, and the time of the check and of the
// write. The file holds --lines holders (default 540,000, about 60 MB) with all nine fields, the
// main database is a copy of the template in a temporary folder. The import's memory does not
// grow with the file: the peak after the import stays a few megabytes above the one before.
//
//   holder_import_bench [--lines N] [--folder DIR]
#include "HolderTextFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Peak resident memory of the process so far, in megabytes.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes the file line by line, as the export writes it.
bool writeHolderFile(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        file.write("H" + n + ",\"Holder Name " + n + "\",holder" + n + "@example.org,1980-0" + QByteArray::number(1 + i % 9)
                   + "-1" + QByteArray::number(i % 10) + ",2020-01-01,,\"Extra " + n + "\",Second,\"Description of "
                   + n + "\"\r\n");
    }
    return file.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"lines", "holders in the file", "N", "540000"});
    parser.addOption({"folder", "folder for the file and the database", "DIR"});
    parser.process(app);
    const int lines = parser.value("lines").toInt();

    QTemporaryDir temporary;
    const QString folder = parser.isSet("folder") ? parser.value("folder") : temporary.path();
    const QString dbPath = folder + "/bench.db";
    const QString filePath = folder + "/holders.txt";
    QFile::remove(dbPath);
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), dbPath) || !writeHolderFile(filePath, lines)) {
        std::fprintf(stderr, "cannot write the database or the file in %s\n", qPrintable(folder));
        return 1;
    }
    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(dbPath);
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(filePath));
        return 1;
    }
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    qz::personnel::HolderFileReader reader(file);
    const std::optional<qz::personnel::HolderImportPlan> plan =
        qz::personnel::planHolderImport(reader, QStringLiteral("123456789"), QLatin1Char(','));
    const qint64 checkMs = timer.restart();
    QString error;
    const std::optional<qz::personnel::HolderImportResult> result =
        plan ? qz::personnel::importHolders(db, reader, *plan, false, {}, {}, &error) : std::nullopt;
    const qint64 writeMs = timer.elapsed();
    if (!result) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
        return 1;
    }
    const double after = peakMegabytes();
    std::printf("holders: %d in a file of %.1f MB\n", result->added, double(file.size()) / (1024.0 * 1024.0));
    std::printf("check: %lld ms, write: %lld ms\n", static_cast<long long>(checkMs), static_cast<long long>(writeMs));
    std::printf("peak RSS: %.1f MB before the import, %.1f MB after (%.1f MB for the import)\n", before, after,
                after - before);
    return 0;
}
