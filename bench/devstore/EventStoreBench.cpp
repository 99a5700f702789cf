// Times the event store against its floor. The site: a copy of the template with 100
// controllers of 10 doors each (1,000 doors) and 20,000 cards with their holders. The events
// (--events, default 20,000) come from the controller simulator as the poll threads read them:
// one record per controller and poll, punches of known cards at known doors, every 50th a door
// state change, every 200th a card unknown to the site, and a handful on channels the site does
// not know yet (a door row added once). The store writes them in batches of --batch events (one
// transaction each; 1 is one transaction per event). The floor writes the same rows once with
// plain prepared INSERTs in one transaction on a fresh copy of the site. Printed: events, the
// store's time and rate, the floor's time and the ratio.
//
//   devstore_bench [--events N] [--batch N] [--folder DIR]
#include "EventStoreWorker.h"
#include "SimController.h"

#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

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

bool fillSite(const QString& file)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        ok = db.open() && exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        qz::WriteTransaction transaction(db);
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
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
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
    parser.process(app);
    const int events = parser.value(QStringLiteral("events")).toInt();
    const int batchSize = std::max(1, parser.value(QStringLiteral("batch")).toInt());
    QTemporaryDir temporary(parser.isSet(QStringLiteral("folder"))
                                ? parser.value(QStringLiteral("folder")) + QStringLiteral("/bench-XXXXXX")
                                : QString());
    const QString dir = temporary.path();
    const QString site = dir + QStringLiteral("/site.db");
    const QString floorSite = dir + QStringLiteral("/floor.db");
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), site)) {
        std::fprintf(stderr, "cannot copy the template\n");
        return 1;
    }
    QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("building a site of %d controllers, %d doors and %d cards ...\n", kControllers,
                kControllers * kDoorsPerController, kCards);
    std::fflush(stdout);
    if (!fillSite(site) || !QFile::copy(site, floorSite)) {
        std::fprintf(stderr, "cannot build the site\n");
        return 1;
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
    {
        QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host"));
        host.setDatabaseName(site);
        host.open();
        {
            qz::com::EventStoreWorker::Settings settings;
            settings.sourceConnection = QStringLiteral("host");
            settings.connectionName = QStringLiteral("worker");
            settings.store.quarantineFile = dir + QStringLiteral("/quarantine.jsonl");
            settings.maxBatch = batchSize;
            qz::com::EventStoreWorker worker(settings, [&](const std::vector<qz::com::CollectedEvent>& batch,
                                                           const qz::com::StoreOutcome& outcome, const QStringList&) {
                if (!outcome.mayAcknowledge)
                    std::fprintf(stderr, "store failed: %s\n", qPrintable(outcome.error));
                stored += outcome.mayAcknowledge ? int(batch.size()) : 0;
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
        host.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("host"));

    // The floor: the same rows written once, read back from the stored site, into a fresh copy.
    double floorSeconds = 0;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        source.setDatabaseName(site);
        source.open();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(floorSite);
        db.open();
        exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        QSqlQuery io(source), dido(source), doors(source);
        io.exec(QStringLiteral("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, No4 FROM IOData ORDER BY DataNo"));
        dido.exec(QStringLiteral("SELECT DeviceNo, DoorNo, DINo, IODate, IOTime, IOStatus FROM DIDOData ORDER BY DataNo"));
        doors.exec(QStringLiteral("SELECT DoorNo, DoorName, DeviceNo, DoorChannel FROM DoorUnit WHERE DoorNo > %1")
                       .arg(kControllers * kDoorsPerController));
        std::vector<std::vector<QVariant>> ioRows, didoRows, doorRows;
        for (auto [query, rows, width] : {std::tuple{&io, &ioRows, 8}, std::tuple{&dido, &didoRows, 6},
                                          std::tuple{&doors, &doorRows, 4}})
            while (query->next()) {
                rows->emplace_back();
                for (int i = 0; i < width; ++i)
                    rows->back().push_back(query->value(i));
            }
        io.finish();
        dido.finish();
        doors.finish();
        QElapsedTimer timer;
        timer.start();
        {
            qz::WriteTransaction transaction(db);
            QSqlQuery insertIo(db), insertDido(db), insertDoor(db);
            insertIo.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, "
                                            "No1, No2, No3, No4, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, 0)"));
            insertDido.prepare(QStringLiteral("INSERT INTO DIDOData (DeviceNo, DoorNo, DINo, DONo, IODate, IOTime, IOStatus) "
                                              "VALUES (?, ?, ?, 0, ?, ?, ?)"));
            insertDoor.prepare(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (?, ?, ?, ?)"));
            for (auto [query, rows] : {std::pair{&insertIo, &ioRows}, std::pair{&insertDido, &didoRows},
                                       std::pair{&insertDoor, &doorRows}})
                for (const auto& row : *rows) {
                    for (int i = 0; i < int(row.size()); ++i)
                        query->bindValue(i, row[std::size_t(i)]);
                    if (!query->exec()) {
                        std::fprintf(stderr, "floor: %s\n", qPrintable(query->lastError().text()));
                        return 1;
                    }
                }
            if (!transaction.commit())
                return 1;
        }
        floorSeconds = timer.nsecsElapsed() / 1e9;
        db.close();
        source.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    QSqlDatabase::removeDatabase(QStringLiteral("source"));

    std::printf("events stored: %d in %d transactions (at most %d events each)\n", stored.load(), transactions.load(),
                batchSize);
    std::printf("store: %.3f s, %.0f events/s\n", storeSeconds, stored.load() / storeSeconds);
    std::printf("floor: %.3f s (the same rows written once)\n", floorSeconds);
    std::printf("ratio: %.2f x the floor\n", storeSeconds / floorSeconds);
    return 0;
}
