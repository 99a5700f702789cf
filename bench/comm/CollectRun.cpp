// The collecting side of collection runs against simulated controllers, through a QZCom library
// loaded as a host loads it (dlopen, the exports), so that one run can measure two builds of the
// library alike.
//
//   device_collect_run LIBRARY DATABASE FOLDER
//       Collects into the SQLite DATABASE with LIBRARY, copied into FOLDER (whose QZMain.ini holds
//       the communication settings and the SerialPorts section), until it is stopped or killed.
//       collect-run.sh starts the simulators, kills and restarts this program, and counts the rows.
//   device_collect_run --drain SCENARIO LIBRARY
//       Runs one line of controllers of the suite's simulator, with the faults the scenario names,
//       until the controllers that answer are drained; prints one line: the drain time, the
//       punches stored (each once), the offline records of the controllers that answer and of
//       the others. After the drain the poll threads run 31 s more, so that an offline spell
//       begun during the drain has its record logged (it is logged after the re-arm wait).
//   device_collect_run --scenarios
//       Names the scenarios, one a line.
#include "FreePort.h"
#include "SimLine.h"

#include "qz/ExportTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

using qz::devsim::Faults;
using qz::devsim::SimController;
using qz::devsim::SimLine;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// The exports a host needs to collect.
struct ComLibrary {
    void* handle = nullptr;
    qz::types::SetGlobalFunction_t setGlobalFunction = nullptr;
    qz::types::SetADOConnection_t setConnection = nullptr;
    qz::types::OpenNetCommunication_t openNet = nullptr;
    qz::types::OpenDevicePort_t openPorts = nullptr;
    qz::types::CloseDevicePort_t closePorts = nullptr;
    qz::types::CloseCommunication_t closeCommunication = nullptr;

    // Copies the library into the folder (it reads QZMain.ini beside itself) and loads it there.
    bool load(const QString& library, const QString& folder)
    {
        const QString copy = QDir(folder).filePath(QStringLiteral("QZCom.so"));
        if (QFileInfo(library).canonicalFilePath() != QFileInfo(copy).canonicalFilePath()) {
            QFile::remove(copy);
            if (!QFile::copy(library, copy)) {
                std::fprintf(stderr, "%s cannot be copied into %s\n", qPrintable(library), qPrintable(folder));
                return false;
            }
        }
        handle = ::dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            return false;
        }
        const auto bind = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        return bind(setGlobalFunction, "SetGlobalFunction") && bind(setConnection, "SetADOConnection")
            && bind(openNet, "OpenNetCommunication") && bind(openPorts, "OpenDevicePort")
            && bind(closePorts, "CloseDevicePort") && bind(closeCommunication, "CloseCommunication");
    }

    // Opens the ports on the host's connection; the UDP and TCP server transports listen on
    // localPort.
    bool open(QSqlDatabase& db, int localPort)
    {
        setGlobalFunction(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        setConnection(&db);
        openNet(localPort);
        return openPorts() == 1;
    }

    void close()
    {
        closePorts();
        closeCommunication();
        ::dlclose(handle);
        handle = nullptr;
    }
};

bool openDatabase(QSqlDatabase& db, const QString& file)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    if (db.open())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
    return false;
}

int collect(const QString& library, const QString& database, const QString& folder)
{
    QSqlDatabase db;
    ComLibrary com;
    if (!openDatabase(db, database) || !com.load(library, folder))
        return 1;
    if (!com.open(db, 5001)) {
        std::fprintf(stderr, "the ports cannot be opened\n");
        return 1;
    }
    std::printf("collecting\n");
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::usleep(100000);
    com.close();
    return 0;
}

// ---- Drain scenarios

// A controller of a scenario: its type and address on its line, its faults, the punches it
// holds, and whether it answers its requests (in time or late now and then): the drain waits for
// those, and their offline records are counted apart.
struct Controller {
    int typeNo;
    int address;
    int events;
    std::function<void(Faults&)> faults;
    bool answers = true;
    const char* role = nullptr; // named in the result line
};

// A line: port type 1 serial (a pseudo-terminal), 3 TCP (the library dials the simulator), 5 UDP.
struct Line {
    int portType;
    std::vector<Controller> controllers;
};

struct Scenario {
    const char* name;
    const char* what;
    int timeoutMs;
    std::vector<Line> lines;
    int atMostSeconds;
};

std::function<void(Faults&)> lost(int perMille)
{
    return [perMille](Faults& f) {
        f.lostPerMille = perMille;
        f.lostSeed = 82;
    };
}

std::function<void(Faults&)> late(int share)
{
    return [share](Faults& f) {
        f.lateShare = share;
        f.lateMs = 1000;
        f.lateInOrder = true;
    };
}

std::vector<Controller> family3(int count, int events, const std::function<void(Faults&)>& faults)
{
    std::vector<Controller> controllers;
    for (int address = 1; address <= count; ++address)
        controllers.push_back({3, address, events, faults});
    return controllers;
}

std::vector<Scenario> scenarios()
{
    const auto none = [](Faults&) {};
    std::vector<Line> udp;
    for (int address = 1; address <= 4; ++address)
        udp.push_back({5, {{3, address, 60, address == 1 ? late(30) : none, true, address == 1 ? "late" : nullptr}}});
    return {
        {"tcp-lost", "4 family-3 controllers on one TCP line, 2 % of replies lost", 300, {{3, family3(4, 150, lost(20))}}, 300},
        {"serial-lost", "2 family-1 and 2 family-3 controllers on one serial line, 2 % of replies lost", 300,
         {{1, {{1, 1, 100, lost(20)}, {1, 2, 100, lost(20)}, {3, 3, 100, lost(20)}, {3, 4, 100, lost(20)}}}}, 300},
        {"tcp8-lost", "8 family-3 controllers on one TCP line, 0.5 % of replies lost", 300, {{3, family3(8, 100, lost(5))}},
         300},
        {"udp-late", "4 controllers each on its own UDP port, one with 3 of 10 replies 1.0-1.3 s late (time-out 600 ms)",
         600, udp, 300},
        {"mixed-late", "one TCP line: one controller always late, one sometimes late, one silent, three live", 600,
         {{3,
           {{3, 1, 100, late(100), false, "always late"},
            {3, 2, 100, late(30), true, "sometimes late"},
            {3, 3, 100, [](Faults& f) { f.silent = true; }, false, "silent"},
            {3, 4, 100, none},
            {3, 5, 100, none},
            {3, 6, 100, none}}}},
         200},
    };
}

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

int scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

// The punch k (below 1000) of a controller as its family records it; its card names the
// controller (DeviceNo * 1000 + k, four digits for a family-1 controller up to DeviceNo 9).
std::string punch(int typeNo, int deviceNo, int k)
{
    const qz::devsim::SimTime when{2026, 12, 14, 6 + k / 3600, k / 60 % 60, k % 60};
    if (typeNo == 1)
        return qz::devsim::family1Record(when, deviceNo * 1000 + k, 11);
    return qz::devsim::family3Record(1, when, std::uint32_t(deviceNo * 1000 + k), 11, 0);
}

int drain(const Scenario& scenario, const QString& library)
{
    QTemporaryDir work;
    const QString folder = work.path() + QLatin1Char('/');
    const QString database = folder + QStringLiteral("run.db");
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), database)) {
        std::fprintf(stderr, "the template database cannot be copied\n");
        return 1;
    }
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db;
    if (!openDatabase(db, database))
        return 1;

    // The lines of simulated controllers, and their rows; the controllers are numbered from 1 in
    // the order of the lines.
    std::vector<std::unique_ptr<SimLine>> lines;
    struct Placed {
        int deviceNo;
        const Controller* controller;
        SimLine* line;
        SimController* sim;
    };
    std::vector<Placed> placed;
    QByteArray serialPorts;
    for (std::size_t l = 0; l < scenario.lines.size(); ++l) {
        const Line& spec = scenario.lines[l];
        const int portNo = int(l) + 1;
        lines.push_back(std::make_unique<SimLine>());
        SimLine& line = *lines.back();
        for (std::size_t c = 0; c < spec.controllers.size(); ++c) {
            const Controller& controller = spec.controllers[c];
            const int deviceNo = int(placed.size()) + 1;
            SimController& sim = line.add(controller.typeNo, controller.address);
            controller.faults(sim.faults);
            for (int k = 0; k < controller.events; ++k)
                sim.addEvent(punch(controller.typeNo, deviceNo, k));
            placed.push_back({deviceNo, &controller, &line, &sim});
            if (!exec(db,
                      QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceEnabled, DeviceID, DeviceTypeNo, "
                                     "DevicePortNo) VALUES (?, ?, 1, ?, ?, ?)"),
                      {deviceNo, QStringLiteral("C%1").arg(deviceNo), controller.address, controller.typeNo, portNo}))
                return 1;
        }
        QString value;
        if (spec.portType == 1) {
            std::string path;
            if (!line.openPty(path)) {
                std::fprintf(stderr, "%s\n", line.error().c_str());
                return 1;
            }
            serialPorts += QStringLiteral("COM%1=%2\n").arg(portNo).arg(QString::fromStdString(path)).toUtf8();
            value = QStringLiteral("COM%1:9600,n,8,1").arg(portNo);
        } else {
            int port = 0;
            if (!(spec.portType == 3 ? line.listenTcp(port) : line.listenUdp(port))) {
                std::fprintf(stderr, "%s\n", line.error().c_str());
                return 1;
            }
            value = QStringLiteral("127.0.0.1:%1").arg(port);
        }
        if (!exec(db, QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (?, ?, ?)"),
                  {portNo, spec.portType, value}))
            return 1;
    }
    QFile ini(folder + QStringLiteral("QZMain.ini"));
    if (!ini.open(QIODevice::WriteOnly)
        || ini.write(QStringLiteral("[System]\nCommunicationTimeout=%1\nCommunicationRetryCount=3\nCommunicationDelay=0\n"
                                    "[SerialPorts]\n")
                         .arg(scenario.timeoutMs)
                         .toUtf8()
                     + serialPorts)
            < 0)
        return 1;
    ini.close();

    ComLibrary com;
    if (!com.load(library, folder))
        return 1;
    QElapsedTimer timer;
    timer.start();
    if (!com.open(db, qztest::freePort())) {
        std::fprintf(stderr, "the ports cannot be opened\n");
        return 1;
    }

    // Drained: the controllers that answer hold no punch, and every punch of theirs is stored.
    int expected = 0;
    QStringList answering;
    for (const Placed& p : placed) {
        if (p.controller->answers) {
            expected += p.controller->events;
            answering << QString::number(p.deviceNo);
        }
    }
    const QString inAnswering = answering.join(QLatin1Char(','));
    const auto left = [&] {
        int total = 0;
        for (const Placed& p : placed) {
            if (!p.controller->answers)
                continue;
            std::lock_guard lock(p.line->mutex());
            total += int(p.sim->events().size());
        }
        return total;
    };
    const auto storedOf = [&](int deviceNo) {
        return scalar(db, QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo = %1").arg(deviceNo));
    };
    const QString storedAnswering = QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo IN (%1)").arg(inAnswering);
    // When each controller with a role had its last punch stored.
    std::vector<std::pair<int, double>> lastStored(placed.size(), {0, 0.0});
    double drainedAt = -1;
    while (timer.elapsed() < scenario.atMostSeconds * 1000LL) {
        QThread::msleep(100);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i].controller->role)
                continue;
            const int stored = storedOf(placed[i].deviceNo);
            if (stored != lastStored[i].first)
                lastStored[i] = {stored, timer.elapsed() / 1000.0};
        }
        if (left() == 0 && scalar(db, storedAnswering) >= expected) {
            drainedAt = timer.elapsed() / 1000.0;
            break;
        }
    }
    QThread::sleep(31);
    com.close();

    const int stored = scalar(db, storedAnswering);
    const int twice = scalar(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT CAST(CardNo AS INTEGER)) FROM IOData"));
    const int elsewhere =
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM IOData WHERE DeviceNo <> CAST(CardNo / 1000 AS INTEGER)"));
    const QString offline = QStringLiteral("SELECT COUNT(*) FROM CommunicationError WHERE CommunicationErrorStatus = 1 "
                                           "AND DeviceNo %1 IN (%2)");
    const int offlineAnswering = scalar(db, offline.arg(QString(), inAnswering));
    const int offlineOthers = scalar(db, offline.arg(QStringLiteral("NOT"), inAnswering));
    QString roles;
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (placed[i].controller->role)
            roles += QStringLiteral("; %1: %2/%3, the last at %4 s")
                         .arg(QLatin1String(placed[i].controller->role))
                         .arg(lastStored[i].first)
                         .arg(placed[i].controller->events)
                         .arg(lastStored[i].second, 0, 'f', 1);
    std::printf("%s: %s in %.1f s; %d/%d stored, %d twice, %d under another controller; offline records: %d of the "
                "controllers that answer, %d of the others%s\n",
                scenario.name, drainedAt >= 0 ? "drained" : "not drained",
                drainedAt >= 0 ? drainedAt : scenario.atMostSeconds * 1.0, stored, expected, twice, elsewhere,
                offlineAnswering, offlineOthers, qPrintable(roles));
    db.close();
    return drainedAt >= 0 && stored == expected && twice == 0 && elsewhere == 0 ? 0 : 3;
}

int usage()
{
    std::fprintf(stderr, "usage: device_collect_run LIBRARY DATABASE FOLDER\n"
                         "       device_collect_run --drain SCENARIO LIBRARY\n"
                         "       device_collect_run --scenarios\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && args[0] == QLatin1String("--scenarios")) {
        for (const Scenario& scenario : scenarios())
            std::printf("%s\t%s\n", scenario.name, scenario.what);
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--drain")) {
        for (const Scenario& scenario : scenarios())
            if (args[1] == QLatin1String(scenario.name))
                return drain(scenario, args[2]);
        std::fprintf(stderr, "no scenario %s\n", qPrintable(args[1]));
        return usage();
    }
    if (args.size() == 3 && !args[0].startsWith(QLatin1String("--")))
        return collect(args[0], args[1], args[2]);
    return usage();
}
