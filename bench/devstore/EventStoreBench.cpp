// Times the device event store against its floor. The site: the template's tables with 100
// controllers of 10 doors each (1,000 doors) and 20,000 cards with their holders. The events
// (--events, default 20,000) wait in 100 simulated controllers: punches of known cards at known
// doors, every 50th a door state change, every 200th a card unknown to the site, and a handful
// on channels the site does not know yet (a door row added once). One poll thread per
// controller reads its oldest record, hands it to the database worker and removes it from the
// controller once it is stored; the worker stores what was handed in meanwhile in one
// transaction of at most --batch events (1: one transaction per event).
// The floor writes the same rows with plain prepared statements on a fresh site built the same
// way, with as many commits as the store made and the same rows in each: the punch, door state
// and door rows the store's transaction added, and each controller's last stored record once per
// transaction. Printed: events and transactions, the store's time and rate, the floor's time and
// the ratio. The site is a copy of the template database, or with --mariadb the template's tables
// made afresh on the MariaDB server of QZTEST_MYSQL_* (tools/bench-mariadb.sh). With --export the
// worker writes the IO data export file as well (into the work folder), and the store's time
// includes it; the floor then appends the same lines to files of its own after each commit, each
// file synced once per transaction. A run in which the store fails to store an event says so
// and prints no figure. The work files go into a new folder inside --folder, which is made when
// it does not exist yet.
//
//   devstore_bench [--events N] [--batch N] [--folder DIR] [--mariadb] [--export]
#include "../WorkFolder.h"
#include "../attendance/MariaDbSite.h"
#include "EventStoreWorker.h"
#include "SimController.h"

#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <set>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kControllers = 100;
constexpr int kDoorsPerController = 10;
constexpr int kCards = 20000;

bool exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// The tables the benchmark uses.
const QStringList kTables = {"DeviceUnit", "DoorUnit", "DIUnit", "CardData", "KM490Door", "HolderData", "DepartmentData",
                             "IOData", "DIDOData", "AlarmData", "CommunicationError", "DeviceEventMark",
                             "IODataExportLine", "LeaveData"};

// Opens a connection of that name to a fresh, empty site: a copy of the template in the work
// folder, or on MariaDB (the test server's QZTEST_MYSQL_* variables) the template's tables made
// afresh.
bool openFreshSite(bool mariadb, const QString& file, const QString& name)
{
    QSqlDatabase db;
    if (mariadb) {
        db = benchsupport::openMariaDb(name);
        return db.open() && benchsupport::makeTemplateTables(db, QStringLiteral(QZ_BENCH_TEMPLATE), kTables);
    }
    QFile::remove(file);
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), file))
        return false;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    return db.open() && exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
}

bool fillSite(QSqlDatabase& db)
{
    bool ok = true;
    {
        qz::WriteTransaction transaction(db);
        ok = transaction.isOpen();
        QSqlQuery device(db), door(db), card(db), holder(db);
        device.prepare(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo, DevicePortNo) "
                                      "VALUES (?, ?, ?, 3, 1)"));
        door.prepare(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) "
                                    "VALUES (?, ?, ?, ?, 1)"));
        card.prepare(QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag) VALUES (?, ?, ?, 1)"));
        holder.prepare(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES (?, ?, 'D1')"));
        ok = ok && exec(db, QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works')"));
        for (int d = 1; ok && d <= kControllers; ++d) {
            device.addBindValue(d);
            device.addBindValue(QStringLiteral("Gate%1").arg(d));
            device.addBindValue(d);
            ok = device.exec();
            for (int c = 1; ok && c <= kDoorsPerController; ++c) {
                const int doorNo = (d - 1) * kDoorsPerController + c;
                door.addBindValue(doorNo);
                door.addBindValue(QStringLiteral("Door%1").arg(doorNo));
                door.addBindValue(d);
                door.addBindValue(c);
                ok = door.exec();
            }
        }
        for (int i = 1; ok && i <= kCards; ++i) {
            const QString holderNo = QStringLiteral("H%1").arg(i, 5, 10, QLatin1Char('0'));
            card.addBindValue(double(100000 + i));
            card.addBindValue(QString::number(100000 + i).rightJustified(16, QLatin1Char('0')));
            card.addBindValue(holderNo);
            holder.addBindValue(holderNo);
            holder.addBindValue(holderNo);
            ok = card.exec() && holder.exec();
        }
        ok = ok && transaction.commit();
    }
    return ok;
}

// The n-th event as its controller reports it.
struct Planned {
    int deviceNo;
    std::string record;
};

std::vector<std::vector<Planned>> planRounds(int events)
{
    std::vector<std::vector<Planned>> rounds;
    for (int n = 0; n < events; ++n) {
        const int round = n / kControllers;
        if (round >= int(rounds.size()))
            rounds.emplace_back();
        const int deviceNo = n % kControllers + 1;
        const qz::devsim::SimTime when{2024, 3, 5 + round / 3000, 8 + (round / 60) % 10, round % 60, n % 60};
        const bool newChannel = n % 4000 == 7;
        const int channel = newChannel ? 11 + n / 4000 : n % kDoorsPerController + 1;
        const int code = n % 50 == 0 ? 31 + n % 2 : 11 + n % 2;
        const std::uint32_t card = code >= 31 ? 0 : n % 200 == 1 ? 900000000u + n : std::uint32_t(100001 + n % kCards);
        rounds.back().push_back({deviceNo, qz::devsim::family3Record(channel, when, card, code, 0)});
    }
    return rounds;
}

// Appends the next count lines (file, line) from done on, each file opened once and synced once.
bool appendLines(const std::vector<std::pair<QString, QByteArray>>& lines, std::size_t& done, int count)
{
    std::map<QString, QByteArray> byFile;
    for (int i = 0; i < count; ++i, ++done)
        byFile[lines[done].first] += lines[done].second;
    for (const auto& [name, bytes] : byFile) {
        QDir().mkpath(QFileInfo(name).absolutePath());
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size()
            && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            std::fprintf(stderr, "floor: %s cannot be written\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("events"), QStringLiteral("Events stored."), QStringLiteral("N"), QStringLiteral("20000")});
    parser.addOption({QStringLiteral("batch"), QStringLiteral("Events per transaction at most."), QStringLiteral("N"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of the work files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("mariadb"), QStringLiteral("Run on the MariaDB server of QZTEST_MYSQL_*.")});
    parser.addOption({QStringLiteral("export"), QStringLiteral("Write the IO data export file as well.")});
    parser.process(app);
    const int events = parser.value(QStringLiteral("events")).toInt();
    const bool exportFile = parser.isSet(QStringLiteral("export"));
    const int batchSize = std::max(1, parser.value(QStringLiteral("batch")).toInt());
    const std::unique_ptr<QTemporaryDir> work = benchsupport::makeWorkFolder(parser.value(QStringLiteral("folder")));
    if (!work)
        return 1;
    const QString dir = work->path();
    const bool mariadb = parser.isSet(QStringLiteral("mariadb"));
    std::printf("building a site of %d controllers, %d doors and %d cards on %s ...\n", kControllers,
                kControllers * kDoorsPerController, kCards, mariadb ? "MariaDB" : "SQLite");
    std::fflush(stdout);
    if (!openFreshSite(mariadb, dir + QStringLiteral("/site.db"), QStringLiteral("host"))) {
        std::fprintf(stderr, "cannot open the site\n");
        return 1;
    }
    {
        QSqlDatabase host = QSqlDatabase::database(QStringLiteral("host"));
        if (!fillSite(host)) {
            std::fprintf(stderr, "cannot build the site\n");
            return 1;
        }
    }

    // The controllers, loaded with their records.
    std::vector<std::unique_ptr<qz::devsim::SimController>> controllers;
    for (int d = 1; d <= kControllers; ++d)
        controllers.push_back(std::make_unique<qz::devsim::SimController>(3, d));
    for (const auto& round : planRounds(events))
        for (const Planned& p : round)
            controllers[std::size_t(p.deviceNo - 1)]->addEvent(p.record);

    // The store: one poll thread per controller reads its oldest record, hands it to the
    // database worker and removes it from the controller once the worker answers that it is
    // stored; the worker stores whatever the threads handed in meanwhile in one transaction.
    double storeSeconds = 0;
    std::atomic<int> stored{0};
    std::atomic<int> transactions{0};
    QString failure; // the first reason a batch could not be stored
    // The events of each committed transaction, in order, and the punches stored in it.
    std::vector<std::pair<std::vector<qz::com::CollectedEvent>, int>> committed;
    {
        {
            qz::com::EventStoreWorker::Settings settings;
            settings.sourceConnection = QStringLiteral("host");
            settings.connectionName = QStringLiteral("worker");
            settings.store.quarantineFile = dir + QStringLiteral("/quarantine.jsonl");
            settings.maxBatch = batchSize;
            if (exportFile) {
                settings.programIni = dir + QStringLiteral("/QZMain.ini");
                settings.programFolder = dir;
                QFile ini(settings.programIni);
                if (!ini.open(QIODevice::WriteOnly)
                    || ini.write(QStringLiteral("[IODataExport]\nAutoExport=1\nExportPath=%1/IOData/\n").arg(dir).toUtf8()) < 0) {
                    std::fprintf(stderr, "cannot write the program ini\n");
                    return 1;
                }
            }
            qz::com::EventStoreWorker worker(settings, [&](const std::vector<qz::com::CollectedEvent>& batch,
                                                           const qz::com::StoreOutcome& outcome, const QStringList&) {
                if (!outcome.mayAcknowledge && failure.isEmpty())
                    failure = outcome.error;
                stored += outcome.mayAcknowledge ? int(batch.size()) : 0;
                if (outcome.mayAcknowledge)
                    committed.emplace_back(batch, int(outcome.punches.size()));
                ++transactions;
            });
            QElapsedTimer timer;
            timer.start();
            std::vector<std::thread> polls;
            for (int d = 1; d <= kControllers; ++d)
                polls.emplace_back([&, d] {
                    qz::devsim::SimController& sim = *controllers[std::size_t(d - 1)];
                    const qz::device::DeviceProfile profile{3, 0, false};
                    for (std::string body = sim.replyBody("IA"); !body.empty(); body = sim.replyBody("IA")) {
                        const auto record = qz::device::decodeEvent(profile, qz::device::EventRead::Remove, body);
                        if (!record || !worker.submit({{d, 3, *record, {}}}).get())
                            return;
                        sim.replyBody("IB");
                    }
                });
            for (std::thread& poll : polls)
                poll.join();
            storeSeconds = timer.nsecsElapsed() / 1e9;
        }
    }
    if (stored.load() != events) {
        std::printf("the run failed: %d of %d events stored%s%s; no figures\n", stored.load(), events,
                    failure.isEmpty() ? "" : ": ", qPrintable(failure));
        return 1;
    }

    // The floor: the rows of each committed transaction, read back from the stored site, written
    // into a fresh site in as many transactions: the punches and door states in the order they
    // were stored, the door rows of channels first seen in that transaction, and the last record
    // of each controller of the transaction (a row added the first time, changed after).
    double floorSeconds = 0;
    {
        std::vector<std::vector<QVariant>> ioRows, didoRows, doorRows;
        {
            QSqlDatabase source = QSqlDatabase::database(QStringLiteral("host"));
            QSqlQuery io(source), dido(source), doors(source);
            io.exec(QStringLiteral("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, No4 FROM IOData "
                                   "ORDER BY DataNo"));
            dido.exec(QStringLiteral("SELECT DeviceNo, DoorNo, DINo, IODate, IOTime, IOStatus FROM DIDOData ORDER BY DataNo"));
            doors.exec(QStringLiteral("SELECT DoorNo, DoorName, DeviceNo, DoorChannel FROM DoorUnit WHERE DoorNo > %1 "
                                      "ORDER BY DoorNo")
                           .arg(kControllers * kDoorsPerController));
            for (auto [query, rows, width] : {std::tuple{&io, &ioRows, 8}, std::tuple{&dido, &didoRows, 6},
                                              std::tuple{&doors, &doorRows, 4}})
                while (query->next()) {
                    rows->emplace_back();
                    for (int i = 0; i < width; ++i)
                        rows->back().push_back(query->value(i));
                }
        }
        QSqlDatabase::database(QStringLiteral("host")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("host"));

        // With the export, the line of each punch in the order stored: its day's file holds the
        // lines of that day's punches in that order. The floor writes them into files of its own.
        std::vector<std::pair<QString, QByteArray>> lines;
        if (exportFile) {
            std::map<QString, std::pair<QList<QByteArray>, qsizetype>> byFile;
            for (const std::vector<QVariant>& row : ioRows) {
                const QDate date = row[2].toDate();
                const QString name = QString::asprintf("%04d%02d/%02d.txt", date.year(), date.month(), date.day());
                auto found = byFile.find(name);
                if (found == byFile.end()) {
                    QFile file(dir + QStringLiteral("/IOData/") + name);
                    if (!file.open(QIODevice::ReadOnly)) {
                        std::fprintf(stderr, "the export file %s cannot be read\n", qPrintable(file.fileName()));
                        return 1;
                    }
                    QList<QByteArray> read = file.readAll().split('\n');
                    read.removeLast(); // after the last line end
                    found = byFile.emplace(name, std::pair(read, 0)).first;
                }
                auto& [fileLines, next] = found->second;
                if (next >= fileLines.size()) {
                    std::fprintf(stderr, "the export file %s lacks lines\n", qPrintable(name));
                    return 1;
                }
                lines.emplace_back(dir + QStringLiteral("/floor/") + name, fileLines[next++] + '\n');
            }
        }

        // What each transaction writes, worked out before the clock runs.
        struct FloorTransaction {
            int punches = 0, doorStates = 0, newDoors = 0;
            std::vector<std::pair<int, QString>> marks; // controller, its last record
        };
        std::vector<FloorTransaction> plan;
        std::set<std::pair<int, int>> channelsSeen;
        for (const auto& [events, punches] : committed) {
            FloorTransaction t;
            t.punches = punches;
            std::map<int, QString> last;
            for (const qz::com::CollectedEvent& e : events) {
                const qz::device::EventRecord& r = e.record;
                t.doorStates += r.event >= 31 && r.event <= 34 ? 1 : 0;
                if (r.door > kDoorsPerController && channelsSeen.insert({e.deviceNo, r.door}).second)
                    ++t.newDoors;
                last[e.deviceNo] = QString::asprintf("%u|%04d-%02d-%02d|%02d:%02d:%02d|%d|%d", r.card, r.year, r.month,
                                                     r.day, r.hour, r.minute, r.second, r.door, r.event);
            }
            t.marks.assign(last.begin(), last.end());
            plan.push_back(std::move(t));
        }

        if (!openFreshSite(mariadb, dir + QStringLiteral("/floor.db"), QStringLiteral("floor"))) {
            std::fprintf(stderr, "cannot open the floor's site\n");
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("floor"));
        if (!fillSite(db)) {
            std::fprintf(stderr, "cannot build the floor's site\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        {
            QSqlQuery insertIo(db), insertDido(db), insertDoor(db), insertMark(db), updateMark(db);
            insertIo.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, "
                                            "No1, No2, No3, No4, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, 0)"));
            insertDido.prepare(QStringLiteral("INSERT INTO DIDOData (DeviceNo, DoorNo, DINo, DONo, IODate, IOTime, IOStatus) "
                                              "VALUES (?, ?, ?, 0, ?, ?, ?)"));
            insertDoor.prepare(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (?, ?, ?, ?)"));
            insertMark.prepare(QStringLiteral("INSERT INTO DeviceEventMark (EventKey, DeviceNo) VALUES (?, ?)"));
            updateMark.prepare(QStringLiteral("UPDATE DeviceEventMark SET EventKey = ? WHERE DeviceNo = ?"));
            std::size_t next[3] = {0, 0, 0};
            std::size_t linesDone = 0;
            std::set<int> marked;
            const auto write = [](QSqlQuery& query, const std::vector<QVariant>& values) {
                for (int i = 0; i < int(values.size()); ++i)
                    query.bindValue(i, values[std::size_t(i)]);
                if (query.exec())
                    return true;
                std::fprintf(stderr, "floor: %s\n", qPrintable(query.lastError().text()));
                return false;
            };
            for (const FloorTransaction& t : plan) {
                if (!db.transaction())
                    return 1;
                const std::tuple<QSqlQuery*, std::vector<std::vector<QVariant>>*, int> parts[] = {
                    {&insertIo, &ioRows, t.punches}, {&insertDido, &didoRows, t.doorStates}, {&insertDoor, &doorRows, t.newDoors}};
                for (std::size_t p = 0; p < 3; ++p) {
                    auto [query, rows, count] = parts[p];
                    for (int i = 0; i < count; ++i)
                        if (next[p] >= rows->size() || !write(*query, (*rows)[next[p]++]))
                            return 1;
                }
                for (const auto& [deviceNo, key] : t.marks)
                    if (!write(marked.insert(deviceNo).second ? insertMark : updateMark, {key, deviceNo}))
                        return 1;
                if (!db.commit())
                    return 1;
                if (exportFile && !appendLines(lines, linesDone, t.punches))
                    return 1;
            }
            if (next[0] != ioRows.size() || next[1] != didoRows.size() || next[2] != doorRows.size()) {
                std::fprintf(stderr, "floor: the rows of the transactions differ from the rows stored\n");
                return 1;
            }
        }
        floorSeconds = timer.nsecsElapsed() / 1e9;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));

    std::printf("events stored: %d in %d transactions (at most %d events each)\n", stored.load(), transactions.load(),
                batchSize);
    std::printf("store%s: %.3f s, %.0f events/s\n", exportFile ? " with the export file" : "",
                storeSeconds, stored.load() / storeSeconds);
    std::printf("floor: %.3f s (the same rows in as many transactions%s)\n", floorSeconds,
                exportFile ? ", the same lines appended after each, each file synced once" : "");
    std::printf("ratio: %.2f x the floor\n", storeSeconds / floorSeconds);
    return 0;
}
