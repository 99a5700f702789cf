// Times the leave and the overtime summary of a period, as their windows run them for all
// departments (the type list, the grouped sums per holder and type, the cross table and its
// report data file), against their floor: one grouped SELECT of the same sums per holder and
// type, read to the end. Printed per summary: records in the period, holders, the summary time
// and its data-file part, the floor time and their ratio with and without the data file
// (medians of the runs). One untimed run of both warms the caches first, and the timed runs
// alternate which of the two goes first, so neither always meets the other's leftovers.
//
//   make_attendance_site --out site.db --holders 2000 --leave-year 2024
//   leave_summary_bench --db site.db [--year 2024] [--runs 5]
#include "qz/leave/RecordSummary.h"
#include "qz/reportdata/DataPacket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qz::leave;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The floor: the sums alone, straight from the records table.
bool floorSums(QSqlDatabase& db, RecordKind kind, const QDate& from, const QDate& to, long* groups)
{
    const bool leave = kind == RecordKind::Leave;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(leave ? QStringLiteral("SELECT HolderNo, AttendNo, SUM(TotalTime), COUNT(*) FROM LeaveData "
                                         "WHERE LeaveDate >= ? AND LeaveDate <= ? GROUP BY HolderNo, AttendNo")
                        : QStringLiteral("SELECT HolderNo, AttendNo, SUM(TotalTime), COUNT(*) FROM OverTimeData "
                                         "WHERE OverTimeDate >= ? AND OverTimeDate <= ? GROUP BY HolderNo, AttendNo"));
    query.addBindValue(from);
    query.addBindValue(to);
    if (!query.exec()) {
        std::fprintf(stderr, "floor: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    long count = 0;
    while (query.next()) {
        query.value(2).toLongLong();
        ++count;
    }
    *groups = count;
    return true;
}

long recordCount(QSqlDatabase& db, RecordKind kind, const QDate& from, const QDate& to)
{
    QSqlQuery query(db);
    query.prepare(kind == RecordKind::Leave
                      ? QStringLiteral("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate >= ? AND LeaveDate <= ?")
                      : QStringLiteral("SELECT COUNT(*) FROM OverTimeData WHERE OverTimeDate >= ? AND OverTimeDate <= ?"));
    query.addBindValue(from);
    query.addBindValue(to);
    return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "Site database written by make_attendance_site --leave-year.", "file"});
    parser.addOption({"year", "Year summarised.", "yyyy", "2024"});
    parser.addOption({"runs", "Runs of each measurement.", "n", "5"});
    parser.process(app);
    const int year = parser.value("year").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());
    if (parser.value("db").isEmpty() || year < 1900)
        parser.showHelp(1);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(parser.value("db"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(parser.value("db")));
        return 1;
    }
    QTemporaryDir folder;
    const QDate from(year, 1, 1), to(year, 12, 31);
    for (RecordKind kind : {RecordKind::Leave, RecordKind::OverTime}) {
        std::vector<double> summaryTimes, fileTimes, floorTimes;
        size_t holders = 0;
        // One summary with its data file; false after a failure.
        auto timeSummary = [&](bool timed) {
            QElapsedTimer timer;
            timer.start();
            SummaryRequest request;
            request.kind = kind;
            request.from = from;
            request.to = to;
            QString error;
            const std::optional<SummaryResult> summary = summariseRecords(db, request, &error);
            if (!summary) {
                std::fprintf(stderr, "summary: %s\n", qPrintable(error));
                return false;
            }
            const qint64 summed = timer.nsecsElapsed();
            const qz::reportdata::RecordSet records =
                summaryRecordSet(*summary, kind, 29, QStringLiteral("h"), QStringLiteral("x"));
            if (!qz::reportdata::writeDataPacket(records, folder.filePath(QStringLiteral("Sum.xml")), &error)) {
                std::fprintf(stderr, "data file: %s\n", qPrintable(error));
                return false;
            }
            if (timed) {
                summaryTimes.push_back(timer.nsecsElapsed() / 1e6);
                fileTimes.push_back((timer.nsecsElapsed() - summed) / 1e6);
            }
            holders = summary->lines.size();
            return true;
        };
        auto timeFloor = [&](bool timed) {
            QElapsedTimer timer;
            timer.start();
            long groups = 0;
            if (!floorSums(db, kind, from, to, &groups))
                return false;
            if (timed)
                floorTimes.push_back(timer.nsecsElapsed() / 1e6);
            return true;
        };
        if (!timeSummary(false) || !timeFloor(false))
            return 1;
        for (int run = 0; run < runs; ++run) {
            const bool summaryFirst = run % 2 == 0;
            if (!(summaryFirst ? timeSummary(true) && timeFloor(true) : timeFloor(true) && timeSummary(true)))
                return 1;
        }
        const double summaryMs = median(summaryTimes), floorMs = median(floorTimes);
        const double fileMs = median(fileTimes);
        std::printf("%s summary %d: %ld records, %zu holders; summary %.1f ms (sums and cross table %.1f ms, data file "
                    "%.1f ms), floor %.1f ms; ratio %.2f (without the data file %.2f)\n",
                    kind == RecordKind::Leave ? "leave" : "overtime", year, recordCount(db, kind, from, to), holders,
                    summaryMs, summaryMs - fileMs, fileMs, floorMs, floorMs > 0 ? summaryMs / floorMs : 0.0,
                    floorMs > 0 ? (summaryMs - fileMs) / floorMs : 0.0);
    }
    return 0;
}
