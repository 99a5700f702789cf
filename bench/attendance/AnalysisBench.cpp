// Times one full analysis on a database file and its floor: the same reads and the same
// writes in one transaction on the same file, without the computation.
//
//   analysis_bench --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--department NO] [--auto-change-shift]
#include "engine/AttendanceAnalyzer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

using namespace qz::attendance;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "SQLite database file (a main database of the suite).", "file"});
    parser.addOption({"from", "First day.", "yyyy-mm-dd"});
    parser.addOption({"to", "Last day (same month).", "yyyy-mm-dd"});
    parser.addOption({"department", "Department number (default: all).", "no"});
    parser.addOption({"auto-change-shift", "Change the shift of days that fit another one."});
    parser.process(app);
    AnalysisRequest request;
    request.from = QDate::fromString(parser.value("from"), Qt::ISODate);
    request.to = QDate::fromString(parser.value("to"), Qt::ISODate);
    request.departmentNo = parser.value("department");
    request.shiftChange = parser.isSet("auto-change-shift") ? ShiftChangeMode::Automatic : ShiftChangeMode::None;
    if (parser.value("db").isEmpty() || !request.from.isValid() || !request.to.isValid())
        parser.showHelp(1);

    // Both timed runs start with the file in the page cache.
    QFile warm(parser.value("db"));
    if (warm.open(QIODevice::ReadOnly))
        while (!warm.read(1 << 20).isEmpty()) {
        }

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(parser.value("db"));
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(parser.value("db")));
        return 1;
    }
    QSqlQuery(db).exec("PRAGMA journal_mode=WAL"); // as the main program opens its database

    AttendanceAnalyzer analyzer(db);
    QElapsedTimer timer;
    timer.start();
    const AnalysisSummary run = analyzer.analyse(request);
    const qint64 runMs = timer.elapsed();
    if (!run.ok) {
        std::fprintf(stderr, "analysis failed: %s\n", qPrintable(run.error));
        return 1;
    }
    timer.restart();
    const AnalysisSummary floor = analyzer.replayLastOutput(request);
    const qint64 floorMs = timer.elapsed();
    if (!floor.ok) {
        std::fprintf(stderr, "floor run failed: %s\n", qPrintable(floor.error));
        return 1;
    }
    const int written = run.resultRows + run.arrangeCells + run.changeShiftRows + run.absentRows + run.overtimeRows
        + run.leaveRows;
    std::printf("holders %d, holder-days %d, punches %d\n", run.holders, run.holderDays, run.punches);
    std::printf("rows written %d (AttendResult %d, AbsentData %d, OverTimeData %d, LeaveData %d, ArrangeData %d)\n",
                written, run.resultRows, run.absentRows, run.overtimeRows, run.leaveRows, run.arrangeCells);
    std::printf("analysis: %.3f s wall, %d SQL statements (%d besides the row writes)\n", runMs / 1000.0,
                run.statements, run.statements - written);
    std::printf("floor (same reads and writes, one transaction): %.3f s, %d SQL statements\n", floorMs / 1000.0,
                floor.statements);
    std::printf("analysis / floor: %.2f\n", floorMs > 0 ? double(runMs) / double(floorMs) : 0.0);
    return 0;
}
