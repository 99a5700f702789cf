// The collecting side of a long run against simulated controllers: opens the device engine on a
// database file and a program folder (QZMain.ini with the communication settings and the
// SerialPorts section) and lets its poll threads collect until it is stopped or killed. A
// script starts the simulators, kills and restarts this program, and counts the rows.
//
//   device_collect_run DATABASE FOLDER
#include "Engine.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: device_collect_run DATABASE FOLDER\n");
        return 2;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    qz::com::Engine engine(qz::com::systemClock(), QString::fromLocal8Bit(argv[2]));
    engine.setHostConnection(&db);
    if (!engine.openDevicePort()) {
        std::fprintf(stderr, "the ports cannot be opened\n");
        return 1;
    }
    std::printf("collecting\n");
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::usleep(100000);
    engine.closeDevicePort();
    return 0;
}
