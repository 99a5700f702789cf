// Device engine benchmark against the controller simulator.
// 1. Serial line at 9600 baud: family-3 event records read and acknowledged one by one over a
//    pseudo-terminal whose simulator takes every request byte and sends every reply byte at the
//    pace of a 9600-baud line. The figure is the share of the wire limit, the least time an event
//    can take: for each of the two exchanges ("IA", then "IB") the request and reply frames'
//    bytes at 960 bytes a second one after the other, or the 10 ms pause after sending when that
//    is longer (it starts when the request is handed to the line, so it runs while the bytes
//    go out), and CommunicationDelay after each exchange. The 1 ms turn of the transport and the
//    5 ms looks of the caller are not counted: they are the longest a step may wait, not the
//    least. Goal: at least 90 %.
// 2. 64 TCP controllers polled at once, one caller thread each: no request may miss its
//    time-out.
// 3. Idle: 16 TCP ports with one controller each and no events, the library's poll threads
//    asking every controller at its period; the share of one core the process (the simulated
//    controllers included) takes over a fixed time. Goal: under 5 %.
#include "DeviceCommander.h"
#include "DeviceFrame.h"
#include "Engine.h"
#include "SimLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qz::com;
using qz::devsim::SimLine;

namespace {

constexpr double kBytesPerSecond = 960.0; // 9600 baud, 10 bits a byte
constexpr int kAfterSendMs = 10;

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// The bytes of one exchange on the line: the request frame of a command to a family-3
// controller and the reply frame it sends, measured on a controller of its own.
struct Exchange {
    std::size_t requestBytes = 0;
    std::size_t replyBytes = 0;
    // The least time the exchange holds the line: its bytes one after the other, or the pause
    // after sending when that is longer.
    double seconds() const { return std::max(double(requestBytes + replyBytes) / kBytesPerSecond, kAfterSendMs / 1000.0); }
};

Exchange exchange(qz::devsim::SimController& probe, const char* command)
{
    const std::optional<std::string> frame =
        qz::device::buildRequestFrame(3, 1, command, false, qz::device::Transport::Serial);
    Exchange bytes;
    bytes.requestBytes = frame->size();
    for (const std::string& piece : probe.answer(*frame, qz::devsim::Link::Serial))
        bytes.replyBytes += piece.size();
    return bytes;
}

int serialBench(QSqlDatabase& db, const QString& folder)
{
    SimLine line;
    auto& sim = line.add(3, 1);
    sim.faults.pace9600 = true;
    constexpr int kEvents = 40;
    const qz::devsim::SimTime when{2026, 12, 13, 8, 0, 0};
    for (int i = 0; i < kEvents; ++i)
        sim.addEvent(qz::devsim::family3Record(1, when, 1000u + unsigned(i), 11, 0));
    std::string pty;
    if (!line.openPty(pty)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", line.error().c_str());
        return 1;
    }
    QFile ini(folder + "/QZMain.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(QByteArray("[System]\nCommunicationDelay=50\n[SerialPorts]\nCOM1=") + pty.c_str() + "\n");
    ini.close();
    if (!exec(db, "INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (1, 1, 'COM1:9600,n,8,1')", {})
        || !exec(db, "INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled, DeviceID, DeviceTypeNo, DevicePortNo) VALUES (1, 1, 1, 3, 1)", {}))
        return 1;

    Engine engine(systemClock(), folder);
    engine.setHostConnection(&db);
    engine.openDevicePort();
    engine.holdPolling(); // the library's own poll threads stay held: the bench reads the line alone
    DeviceCommander commander(engine);
    DeliveredEvent event;
    // The first read waits for the line to come up; it is not timed.
    if (commander.readEvent(1, qz::device::EventRead::Remove, event) != 1) {
        std::fprintf(stderr, "the simulated controller does not answer\n");
        return 1;
    }
    const int timed = kEvents - 1;
    const auto start = std::chrono::steady_clock::now();
    int read = 0;
    while (commander.readEvent(1, qz::device::EventRead::Remove, event) == 1) {
        ++read;
        engine.holdPolling();
    }
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    engine.closeDevicePort();

    qz::devsim::SimController probe(3, 1);
    probe.addEvent(qz::devsim::family3Record(1, when, 1000u, 11, 0));
    const Exchange read1 = exchange(probe, "IA");
    const Exchange acknowledge = exchange(probe, "IB");
    const double limitPerEvent = read1.seconds() + acknowledge.seconds() + 2 * engine.delayMs() / 1000.0;
    const double rate = read / elapsed;
    const double limitRate = 1.0 / limitPerEvent;
    std::printf("serial 9600 baud, family 3: %d of %d events in %.2f s: %.2f events/s; wire limit %.2f events/s "
                "(IA %zu + %zu bytes, IB %zu + %zu bytes, at least %d ms each after sending, 2 x %d ms delay); "
                "share %.1f %% (goal 90 %%)\n",
                read, timed, elapsed, rate, limitRate, read1.requestBytes, read1.replyBytes, acknowledge.requestBytes,
                acknowledge.replyBytes, kAfterSendMs, engine.delayMs(), 100.0 * rate / limitRate);
    return 0;
}

// One simulated family-3 controller behind each of count TCP ports, with their port and device
// rows, and the communication settings of the run.
bool addTcpControllers(QSqlDatabase& db, const QString& folder, int count, int retryCount,
                       std::vector<std::unique_ptr<SimLine>>& lines)
{
    QFile ini(folder + "/QZMain.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[System]\nCommunicationTimeout=600\nCommunicationRetryCount=%1\n").arg(retryCount).toUtf8());
    ini.close();
    exec(db, "DELETE FROM DeviceUnit", {});
    exec(db, "DELETE FROM DevicePort", {});
    for (int i = 1; i <= count; ++i) {
        lines.push_back(std::make_unique<SimLine>());
        lines.back()->add(3, 1);
        int port = 0;
        if (!lines.back()->listenTcp(port))
            return false;
        exec(db, "INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (?, 3, ?)",
             {i, QStringLiteral("127.0.0.1:%1").arg(port)});
        exec(db, "INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled, DeviceID, DeviceTypeNo, DevicePortNo) VALUES (?, 1, 1, 3, ?)",
             {i, i});
    }
    return true;
}

// Asks each of the controllers 1 to devices until it answers, so that every link is up.
void waitForLinks(Engine& engine, int devices)
{
    for (int deviceNo = 1; deviceNo <= devices; ++deviceNo) {
        std::string reply;
        int status = 0;
        for (int attempt = 0; attempt < 200 && status != 1; ++attempt)
            status = engine.send(deviceNo, "AB", reply);
    }
}

int tcpBench(QSqlDatabase& db, const QString& folder)
{
    constexpr int kControllers = 64;
    constexpr int kRequestsEach = 50;
    std::vector<std::unique_ptr<SimLine>> lines;
    if (!addTcpControllers(db, folder, kControllers, 1, lines))
        return 1;
    Engine engine(systemClock(), folder);
    engine.setHostConnection(&db);
    engine.openDevicePort();
    engine.holdPolling(); // the library's own poll threads stay held: only the bench's requests count
    waitForLinks(engine, kControllers); // not timed
    engine.holdPolling();
    std::atomic<int> ok{0}, timeouts{0}, other{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> callers;
    for (int deviceNo = 1; deviceNo <= kControllers; ++deviceNo) {
        callers.emplace_back([&, deviceNo] {
            for (int i = 0; i < kRequestsEach; ++i) {
                std::string reply;
                const int status = engine.send(deviceNo, "AB", reply);
                (status == 1 ? ok : status == 5 ? timeouts : other)++;
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    engine.closeDevicePort();
    std::printf("TCP: %d controllers polled at once, %d requests each in %.2f s (%.0f requests/s): %d answered, "
                "%d missed time-outs (goal 0), %d other failures\n",
                kControllers, kRequestsEach, elapsed, kControllers * kRequestsEach / elapsed, ok.load(),
                timeouts.load(), other.load());
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int idleBench(QSqlDatabase& db, const QString& folder)
{
    constexpr int kPorts = 16;
    constexpr int kSeconds = 20;
    std::vector<std::unique_ptr<SimLine>> lines;
    if (!addTcpControllers(db, folder, kPorts, 3, lines))
        return 1;
    Engine engine(systemClock(), folder);
    engine.setHostConnection(&db);
    engine.openDevicePort();
    // Every link up and the poll threads past their start-up wait (not measured).
    waitForLinks(engine, kPorts);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    engine.closeDevicePort();
    std::printf("idle: %d TCP ports, one controller each polled at its period, no events: %.2f s of CPU in %.1f s, "
                "%.1f %% of a core (goal under 5 %%)\n",
                kPorts, cpu, elapsed, 100.0 * cpu / elapsed);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString dbFile = folder.filePath(QStringLiteral("bench.db"));
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), dbFile)) {
        std::fprintf(stderr, "no template database at %s\n", QZ_BENCH_TEMPLATE);
        return 1;
    }
    QFile::setPermissions(dbFile, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(dbFile);
    if (!db.open())
        return 1;
    // "idle" runs the idle figure alone.
    const bool idleOnly = argc > 1 && QByteArray(argv[1]) == "idle";
    const int serial = idleOnly ? 0 : serialBench(db, folder.path());
    const int tcp = idleOnly ? 0 : tcpBench(db, folder.path());
    const int idle = idleBench(db, folder.path());
    return serial || tcp || idle;
}
