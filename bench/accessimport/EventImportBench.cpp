// Times the door event import of the access-data import plug-ins against its floor. The main
// database: a copy of the template with 3,000 holders, one controller of two doors and --main
// punches (default 3,000,000) over earlier days, plus the first tenth of the source's events.
// The source: a file laid out like the GAVREL product's IOData with --source events (default
// 1,000,000): 3,000 holders punching in and out every day. The import reads the source's range
// and stores its new events (each tested against the day's punches); the floor inserts the same
// new punches once with one prepared INSERT in one transaction on a second copy of the main
// database. Printed: rows, the import time, the floor time and their ratio.
//
//   access_event_import_bench [--main N] [--source N] [--folder DIR]
#include "qz/WriteTransaction.h"
#include "qz/accessimport/EventImport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace qz::accessimport;

constexpr int kHolders = 3000;
const QDate kSourceStart(2026, 1, 1);

struct Event {
    QString holder;
    int card;
    QDate date;
    QString time;
    int channel;
};

// The n-th event of a series starting at a date: each holder in on door 1 and out on door 2.
Event eventAt(qint64 n, const QDate& start)
{
    const qint64 pair = n / 2;
    const int holder = static_cast<int>(pair % kHolders);
    const qint64 day = pair / kHolders;
    const bool out = n % 2 == 1;
    return {QStringLiteral("P%1").arg(holder, 5, 10, QLatin1Char('0')), 10000 + holder, start.addDays(day),
            QStringLiteral("%1:%2:%3")
                .arg(out ? 17 : 8, 2, 10, QLatin1Char('0'))
                .arg(holder % 60, 2, 10, QLatin1Char('0'))
                .arg(holder / 60 % 60, 2, 10, QLatin1Char('0')),
            out ? 2 : 1};
}

QSqlDatabase openFile(const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
    return db;
}

bool exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Inserts the events [from, to) of the series starting at start into the main database's IOData.
bool insertPunches(QSqlDatabase& db, qint64 from, qint64 to, const QDate& start)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                  "VALUES (?, ?, ?, ?, 1, ?, 11)"));
    for (qint64 n = from; n < to; ++n) {
        const Event e = eventAt(n, start);
        insert.bindValue(0, e.holder);
        insert.bindValue(1, double(e.card));
        insert.bindValue(2, e.date);
        insert.bindValue(3, e.time);
        insert.bindValue(4, e.channel);
        if (!insert.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return true;
}

bool makeMain(const QString& file, qint64 mainRows, qint64 sourceRows)
{
    QSqlDatabase db = openFile(file, QStringLiteral("main-fill"));
    bool ok = exec(db, QStringLiteral("PRAGMA journal_mode = WAL")) && qz::beginWriteTransaction(db);
    QSqlQuery holder(db);
    holder.prepare(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) VALUES (?, ?)"));
    for (int i = 0; ok && i < kHolders; ++i) {
        holder.bindValue(0, eventAt(2 * i, kSourceStart).holder);
        holder.bindValue(1, QStringLiteral("Holder %1").arg(i));
        ok = holder.exec();
    }
    ok = ok && exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, 1, 1)"))
        && exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (2, 1, 2)"));
    // The earlier punches end the day before the source starts; a tenth of the source is there.
    const qint64 present = sourceRows / 10;
    const qint64 earlier = mainRows - present;
    const qint64 earlierDays = (earlier / 2 + kHolders - 1) / kHolders;
    ok = ok && insertPunches(db, 0, earlier, kSourceStart.addDays(-earlierDays - 1))
        && insertPunches(db, 0, present, kSourceStart) && db.commit();
    db.close();
    return ok;
}

bool makeSource(const QString& file, qint64 rows)
{
    QSqlDatabase db = openFile(file, QStringLiteral("source-fill"));
    bool ok = exec(db, QStringLiteral("CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, "
                                      "HolderNo TEXT)"))
        && db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO IOData VALUES (?, ?, ?, ?, ?)"));
    for (qint64 n = 0; ok && n < rows; ++n) {
        const Event e = eventAt(n, kSourceStart);
        insert.bindValue(0, e.date.toString(Qt::ISODate));
        insert.bindValue(1, e.time);
        insert.bindValue(2, QStringLiteral("1-%1").arg(e.channel));
        insert.bindValue(3, e.card);
        insert.bindValue(4, e.holder);
        ok = insert.exec();
    }
    ok = ok && db.commit() && exec(db, QStringLiteral("CREATE INDEX IOData_Date ON IOData (IODate)"));
    db.close();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("main"), QStringLiteral("punches in the main database"), QStringLiteral("N"),
                      QStringLiteral("3000000")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("events in the source"), QStringLiteral("N"),
                      QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("folder for the files"), QStringLiteral("DIR")});
    parser.process(app);
    const qint64 mainRows = parser.value(QStringLiteral("main")).toLongLong();
    const qint64 sourceRows = parser.value(QStringLiteral("source")).toLongLong();
    QTemporaryDir temporary;
    const QString folder = parser.isSet(QStringLiteral("folder")) ? parser.value(QStringLiteral("folder")) : temporary.path();
    const QString mainFile = folder + QStringLiteral("/main.db");
    const QString floorFile = folder + QStringLiteral("/floor.db");
    const QString sourceFile = folder + QStringLiteral("/KeyLedger.db");
    for (const QString& file : {mainFile, floorFile, sourceFile})
        QFile::remove(file);
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), mainFile) || !makeMain(mainFile, mainRows, sourceRows)
        || !QFile::copy(mainFile, floorFile) || !makeSource(sourceFile, sourceRows)) {
        std::fprintf(stderr, "cannot write the databases\n");
        return 1;
    }

    const QDate last = eventAt(sourceRows - 1, kSourceStart).date;
    QSqlDatabase main = openFile(mainFile, QStringLiteral("main"));
    QSqlDatabase source = openFile(sourceFile, QStringLiteral("source"));
    QElapsedTimer timer;
    timer.start();
    EventCounts counts;
    QString error;
    if (!importEventRange(Build::GAVREL, main, source, kSourceStart, last, &counts, &error)) {
        std::fprintf(stderr, "import: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 importMs = timer.elapsed();

    QSqlDatabase floor = openFile(floorFile, QStringLiteral("floor"));
    timer.restart();
    if (!qz::beginWriteTransaction(floor) || !insertPunches(floor, sourceRows / 10, sourceRows, kSourceStart)
        || !floor.commit()) {
        std::fprintf(stderr, "floor failed\n");
        return 1;
    }
    const qint64 floorMs = timer.elapsed();
    std::printf("main punches %lld, source events %lld: %d read, %d stored, %d already present\n",
                static_cast<long long>(mainRows), static_cast<long long>(sourceRows), counts.read, counts.stored,
                counts.present);
    std::printf("import %.2f s, floor (insert the new punches once) %.2f s, ratio %.2f (goal: 3)\n", importMs / 1000.0,
                floorMs / 1000.0, floorMs > 0 ? double(importMs) / floorMs : 0.0);
    return 0;
}
