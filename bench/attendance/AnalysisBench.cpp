// Times one full analysis of a site, a second analysis of the same range over its results (a
// re-analysis of an analysed month) and the floor of the work: on a second, fresh copy of the
// site, plain SELECTs of the same inputs and the rows the analysis wrote, written once with
// multi-row INSERTs in one transaction that commits. No code of the analysis runs in the floor.
//
//   analysis_bench --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--department NO] [--auto-change-shift]
//                  [--previous-month-analysed] [--runs N] [--keep FILE] [--mariadb]
//   analysis_bench --db FILE --month YYYY-MM [--runs N] [--mariadb]
//   analysis_bench --boundary [N,N,...] [--boundary-range day|month] [--boundary-shift day|evening]
//                  [--boundary-keep] [--runs N] [--folder DIR] [--mariadb]
//
// With --month the bench times the ranges a site meets, each against its floor: the whole month,
// the whole month after the previous month was analysed, the 15th alone and the 2nd to the
// month's end. --previous-month-analysed analyses the previous month on every copy before the
// timed runs. Each timed run and each floor runs --runs times, alternating, each on a fresh copy;
// the medians are printed. --keep leaves the copy of the first timed analysis in FILE.
//
// With --boundary the bench writes, for each number of holders (5,000, 20,000 and 40,000 unless
// given), a site whose holders all work a shift from 00:00 that checks in on the evening before
// and one whose holders work a day shift (BoundarySite.h), and times the 15th alone and the whole
// month on each against its floor: the same reads and the rows the analysis wrote, written once.
//
// FILE itself is not changed: the runs work on copies. With --mariadb the site of FILE is
// copied into the MariaDB database named by QZTEST_MYSQL_PORT, _USER, _PASS and _DB (its tables
// of the same names are replaced) for the analyses, and copied afresh for the floor. The
// server's buffer pool should hold the site (tools/bench-mariadb.sh starts such a server).
#include "../WorkFolder.h"
#include "BenchSupport.h"
#include "BoundarySite.h"
#include "MariaDbSite.h"
#include "engine/AttendanceAnalyzer.h"

#include "qz/SqlDialect.h"
#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

using namespace qz::attendance;

namespace {

// Reads every row of a plain SELECT and every value of it, as a program that uses the rows
// would; returns the number of rows.
int readAll(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
    int rows = 0;
    qsizetype length = 0;
    while (q.next()) {
        const int columns = q.record().count();
        for (int i = 0; i < columns; ++i)
            length += q.value(i).toString().size();
        ++rows;
    }
    return length >= 0 ? rows : 0;
}

// Multi-row INSERTs of at most 100 rows and 999 bound values a statement (the smallest limit of
// host parameters SQLite is built with), each statement size prepared once.
class RowInserter {
public:
    RowInserter(QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_prefix("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES "),
          m_row("(" + QStringList(columns.size(), "?").join(", ") + ")"), m_columns(int(columns.size())),
          m_perStatement(qMin(100, 999 / m_columns))
    {
    }
    int statements() const { return m_statements; }

    void add(const QVariantList& row)
    {
        m_values += row;
        if (m_values.size() == m_perStatement * m_columns)
            flush();
    }
    void flush()
    {
        const int rows = int(m_values.size() / m_columns);
        if (rows == 0)
            return;
        auto it = m_prepared.find(rows);
        if (it == m_prepared.end()) {
            it = m_prepared.emplace(rows, QSqlQuery(m_db)).first;
            it->second.prepare(m_prefix + QStringList(rows, m_row).join(", "));
        }
        for (int i = 0; i < m_values.size(); ++i)
            it->second.bindValue(i, m_values.at(i));
        if (!it->second.exec()) {
            std::fprintf(stderr, "floor insert: %s\n", qPrintable(it->second.lastError().text()));
            std::exit(1);
        }
        ++m_statements;
        m_values.clear();
    }

private:
    QSqlDatabase& m_db;
    QString m_prefix, m_row;
    int m_columns, m_perStatement;
    std::map<int, QSqlQuery> m_prepared;
    QVariantList m_values;
    int m_statements = 0;
};

QVariant textOf(const QString& s)
{
    return s.isNull() ? QVariant(QString("")) : QVariant(s);
}

QVariant dateOf(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

struct FloorFigures {
    int reads = 0;
    int statements = 0;
};

// The least a plain program does for the analysis' result on a fresh copy of the site: read the
// same inputs with plain SELECTs, then write the rows the analysis wrote, each once, in one
// transaction that commits. A holder's month row goes in whole with its day strings.
[[gnu::noinline]] FloorFigures runFloor(QSqlDatabase& db, const AnalysisRequest& request, const AnalysisOutput& out)
{
    FloorFigures figures;
    const QDate from = request.from, to = request.to;
    const QVariantList month{from.year(), from.month()};
    figures.reads += readAll(db, "SELECT * FROM ShiftType ORDER BY ShiftNo");
    figures.reads += readAll(db, "SELECT AttendNo, AttendUnit, CountRatio, AttendGroup FROM AttendType ORDER BY AttendIndex");
    figures.reads += readAll(db, "SELECT H.HolderNo, H.DepartmentNo, R.OtNoArrange FROM HolderData H"
                                 " LEFT JOIN AttendRule R ON R.HolderNo = H.HolderNo WHERE H.PunchCard = 1");
    figures.reads += readAll(db, "SELECT * FROM AttendResult WHERE YearNo = ? AND MonthNo = ?", month);
    figures.reads += readAll(db, "SELECT * FROM ArrangeData WHERE YearNo = ? AND MonthNo = ?", month);
    if (from.day() == 1) {
        const QDate previous = from.addDays(-1);
        const QString column = "Day" + QString::number(previous.day());
        const QVariantList previousMonth{previous.year(), previous.month()};
        figures.reads += readAll(db, "SELECT HolderNo, " + column + " FROM ArrangeData WHERE YearNo = ? AND MonthNo = ?",
                                 previousMonth);
        figures.reads += readAll(db, "SELECT HolderNo, " + column + " FROM AttendResult WHERE YearNo = ? AND MonthNo = ?",
                                 previousMonth);
        figures.reads += readAll(db, "SELECT HolderNo, IODate, IOTime FROM IOData WHERE IODate >= ? AND IODate <= ?",
                                 {previous, from});
    }
    figures.reads += readAll(db, "SELECT I.HolderNo, I.IODate, I.IOTime FROM IOData I INNER JOIN DoorUnit U"
                                 " ON U.DoorNo = I.DoorNo WHERE U.AttendanceSelect = 1 AND I.IODate >= ? AND I.IODate <= ?"
                                 " ORDER BY I.HolderNo, I.IODate, I.IOTime",
                             {from, to});
    figures.reads += readAll(db, "SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm"
                                 " FROM LeaveData WHERE LeaveDate >= ? AND LeaveDate <= ?",
                             {from, to});
    figures.reads += readAll(db, "SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Confirm FROM OverTimeData"
                                 " WHERE OverTimeDate >= ? AND OverTimeDate <= ?",
                             {from, to});

    qz::WriteTransaction transaction(db);
    QStringList dayColumns;
    for (int d = 1; d <= 31; ++d)
        dayColumns << "Day" + QString::number(d);
    RowInserter results(db, "AttendResult", QStringList{"HolderNo", "YearNo", "MonthNo"} + dayColumns);
    std::map<QString, QSqlQuery> updates; // of rows that exist, by their set of changed columns
    for (const ResultRowWrite& row : out.results) {
        if (row.year == from.year() && row.month == from.month()) {
            QVariantList values{row.holderNo, row.year, row.month};
            for (int d = 1; d <= 31; ++d)
                values << QString("");
            for (const auto& [day, text] : row.days)
                values[2 + day] = textOf(text);
            results.add(values);
            continue;
        }
        QStringList sets;
        QVariantList values;
        for (const auto& [day, text] : row.days) {
            sets << "Day" + QString::number(day) + " = ?";
            values << textOf(text);
        }
        const QString sql = "UPDATE AttendResult SET " + sets.join(", ") + " WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?";
        auto it = updates.find(sql);
        if (it == updates.end()) {
            it = updates.emplace(sql, QSqlQuery(db)).first;
            it->second.prepare(sql);
        }
        values << row.holderNo << row.year << row.month;
        for (int i = 0; i < values.size(); ++i)
            it->second.bindValue(i, values.at(i));
        it->second.exec();
        ++figures.statements;
    }
    results.flush();
    figures.statements += results.statements();

    // Arrangement cells: an existing row gets its changed cells in one UPDATE, a holder without a
    // row gets it whole.
    std::map<QString, QVariantList> newArrangeRows;
    std::map<QString, std::map<int, QString>> changedCells;
    for (const ArrangeCellWrite& cell : out.arrangeCells) {
        if (cell.rowExists) {
            changedCells[cell.holderNo][cell.day] = cell.shiftNo;
            continue;
        }
        QVariantList& row = newArrangeRows[cell.holderNo];
        if (row.isEmpty()) {
            row << cell.holderNo << cell.year << cell.month;
            for (int d = 1; d <= 31; ++d)
                row << QString("");
        }
        row[2 + cell.day] = textOf(cell.shiftNo);
    }
    for (const auto& [holder, cells] : changedCells) {
        QStringList sets;
        QVariantList values;
        for (const auto& [day, shiftNo] : cells) {
            sets << "Day" + QString::number(day) + " = ?";
            values << textOf(shiftNo);
        }
        const QString sql = "UPDATE ArrangeData SET " + sets.join(", ") + " WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?";
        auto it = updates.find(sql);
        if (it == updates.end()) {
            it = updates.emplace(sql, QSqlQuery(db)).first;
            it->second.prepare(sql);
        }
        values << holder << from.year() << from.month();
        for (int i = 0; i < values.size(); ++i)
            it->second.bindValue(i, values.at(i));
        it->second.exec();
        ++figures.statements;
    }
    RowInserter arrangeRows(db, "ArrangeData", QStringList{"HolderNo", "YearNo", "MonthNo"} + dayColumns);
    for (const auto& [holder, row] : newArrangeRows)
        arrangeRows.add(row);
    arrangeRows.flush();
    figures.statements += arrangeRows.statements();

    RowInserter changeShift(db, "ChangeShift", {"HolderNo", "IODate", "oShiftNo", "cShiftNo", "ChangeShift"});
    for (const ChangeShiftRecord& r : out.changeShift)
        changeShift.add({r.holderNo, r.day, textOf(r.oldShiftNo), textOf(r.newShiftNo), 0});
    changeShift.flush();
    RowInserter absent(db, "AbsentData",
                       {"HolderNo", "ArrangeDate", "ArrangeTime", "IODate", "IOTime", "AttendNo", "TotalTime", "Reason"});
    for (const AbsentRecord& r : out.absent)
        absent.add({r.holderNo.trimmed(), dateOf(r.arrangeDate), textOf(r.arrangeTime.trimmed()), dateOf(r.ioDate),
                    textOf(r.ioTime.trimmed()), textOf(r.attendNo), r.totalTime, textOf(r.reason)});
    absent.flush();
    RowInserter overtime(db, "OverTimeData",
                         {"HolderNo", "OverTimeDate", "FromTime", "ToTime", "AttendNo", "Unit", "TotalTime", "MealTimes",
                          "MealPeriod", "Reason", "AutoMark"});
    for (const OverTimeRecord& r : out.overtime)
        overtime.add({r.holderNo.trimmed(), r.overTimeDate, r.fromTime, r.toTime, r.attendNo, r.unit, r.totalTime,
                      r.mealTimes, r.mealPeriod, textOf(r.reason), 1});
    overtime.flush();
    RowInserter leave(db, "LeaveData",
                      {"HolderNo", "LeaveDate", "FromTime", "ToTime", "AttendNo", "Unit", "TotalTime", "Reason", "AutoMark"});
    for (const LeaveRecord& r : out.leave)
        leave.add({r.holderNo.trimmed(), r.leaveDate, r.fromTime, r.toTime, r.attendNo, r.unit, r.totalTime,
                   textOf(r.reason), 1});
    leave.flush();
    figures.statements += changeShift.statements() + absent.statements() + overtime.statements() + leave.statements();
    if (!transaction.commit()) {
        std::fprintf(stderr, "floor commit: %s\n", qPrintable(transaction.error()));
        std::exit(1);
    }
    return figures;
}

// The processor time of this process in milliseconds: on SQLite all the work of a run is done
// here, so a busy machine changes the wall time of a run but hardly this figure.
double cpuMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The site as the timed runs start from it: the site file itself, or, when the previous month is
// to be analysed first, a copy of it on which the previous month's analysis has run.
QString startingSite(const QString& site, const AnalysisRequest& request, bool previousMonthAnalysed)
{
    if (!previousMonthAnalysed)
        return site;
    const QString prepared = site + ".previous";
    {
        QSqlDatabase db = benchsupport::openCopy(site, prepared, "bench_previous");
        AnalysisRequest previous = request;
        const QDate first = QDate(request.from.year(), request.from.month(), 1).addMonths(-1);
        previous.from = first;
        previous.to = first.addMonths(1).addDays(-1);
        AttendanceAnalyzer analyzer(db);
        const AnalysisSummary run = analyzer.analyse(previous);
        if (!run.ok) {
            std::fprintf(stderr, "analysis of the previous month failed: %s\n", qPrintable(run.error));
            std::exit(1);
        }
        QSqlQuery(db).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        db.close();
    }
    QSqlDatabase::removeDatabase("bench_previous");
    return prepared;
}

// The timed analysis, kept out of line so that an instruction count can single it out
// (valgrind --tool=callgrind --toggle-collect='*timedAnalysis*' --toggle-collect='*runFloor*').
[[gnu::noinline]] AnalysisSummary timedAnalysis(AttendanceAnalyzer& analyzer, const AnalysisRequest& request)
{
    return analyzer.analyse(request);
}

// The figures of one range: medians of the timed analyses and of their floors.
struct RangeFigures {
    AnalysisSummary run;
    double runMs = 0, runCpu = 0, floorMs = 0, floorCpu = 0;
    FloorFigures floor;
};

// Times the analysis of the request and its floor runs times each, alternating, each on a fresh
// copy of the starting site; keep, when not empty, receives the copy of the first analysis.
RangeFigures measureRange(const QString& start, const AnalysisRequest& request,
                          const std::function<FloorFigures(QSqlDatabase&)>& floor, int runs, bool mariadb,
                          const QString& keep = {})
{
    RangeFigures figures;
    std::vector<double> runMs, runCpu, floorMs, floorCpu;
    for (int r = 0; r < runs; ++r) {
        {
            QSqlDatabase db = mariadb ? benchsupport::copyToMariaDb(start)
                                      : benchsupport::openCopy(start, start + ".run", "bench_run");
            AttendanceAnalyzer analyzer(db);
            QElapsedTimer timer;
            timer.start();
            const double cpu = cpuMs();
            figures.run = timedAnalysis(analyzer, request);
            runCpu.push_back(cpuMs() - cpu);
            runMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!figures.run.ok) {
                std::fprintf(stderr, "analysis failed: %s\n", qPrintable(figures.run.error));
                std::exit(1);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(mariadb ? "bench_mariadb" : "bench_run");
        if (!mariadb) {
            if (r == 0 && !keep.isEmpty()) {
                benchsupport::removeCopy(keep);
                QFile::rename(start + ".run", keep);
                for (const QString& suffix : {QString("-wal"), QString("-shm")})
                    QFile::rename(start + ".run" + suffix, keep + suffix);
            }
            benchsupport::removeCopy(start + ".run");
        }
        {
            QSqlDatabase fresh = mariadb ? benchsupport::copyToMariaDb(start)
                                         : benchsupport::openCopy(start, start + ".floor", "bench_floor");
            QElapsedTimer timer;
            timer.start();
            const double cpu = cpuMs();
            figures.floor = floor(fresh);
            floorCpu.push_back(cpuMs() - cpu);
            floorMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            fresh.close();
        }
        QSqlDatabase::removeDatabase(mariadb ? "bench_mariadb" : "bench_floor");
        benchsupport::removeCopy(start + ".floor");
    }
    figures.runMs = median(runMs);
    figures.runCpu = median(runCpu);
    figures.floorMs = median(floorMs);
    figures.floorCpu = median(floorCpu);
    return figures;
}

// An untimed analysis of a scratch copy: what a process does once (loading drivers, time-zone
// and locale data) is then not counted against the analysis, and its output gives the rows the
// floor writes.
AnalysisOutput warmOutput(const QString& start, const AnalysisRequest& request)
{
    AnalysisOutput output;
    {
        QSqlDatabase scratch = benchsupport::openCopy(start, start + ".warm", "bench_warm");
        AttendanceAnalyzer warmUp(scratch);
        const AnalysisSummary warm = warmUp.analyse(request);
        if (!warm.ok) {
            std::fprintf(stderr, "analysis failed: %s\n", qPrintable(warm.error));
            std::exit(1);
        }
        output = warmUp.lastOutput();
        scratch.close();
    }
    QSqlDatabase::removeDatabase("bench_warm");
    benchsupport::removeCopy(start + ".warm");
    return output;
}

void printRange(const char* name, const RangeFigures& f)
{
    std::printf("%-32s analysis %8.3f s wall %8.3f s processor %6d statements | floor %8.3f s wall %8.3f s"
                " processor | analysis / floor %.2f wall %.2f processor\n",
                name, f.runMs / 1000.0, f.runCpu / 1000.0, f.run.statements, f.floorMs / 1000.0, f.floorCpu / 1000.0,
                f.floorMs > 0 ? f.runMs / f.floorMs : 0.0, f.floorCpu > 0 ? f.runCpu / f.floorCpu : 0.0);
}

// The ranges a site meets in a month, each against its floor.
int measureMonth(const QString& site, const AnalysisRequest& base, const QDate& first, int runs, bool mariadb)
{
    struct Range {
        const char* name;
        QDate from, to;
        bool previousAnalysed;
    };
    const QDate last = first.addMonths(1).addDays(-1);
    const Range ranges[] = {
        {"month", first, last, false},
        {"month, previous month analysed", first, last, true},
        {"15th alone", first.addDays(14), first.addDays(14), false},
        {"2nd to the month's end", first.addDays(1), last, false},
    };
    std::printf("medians of %d runs each, every run on a fresh copy\n", runs);
    for (const Range& range : ranges) {
        AnalysisRequest request = base;
        request.from = range.from;
        request.to = range.to;
        const QString start = startingSite(site, request, range.previousAnalysed);
        const AnalysisOutput output = warmOutput(start, request);
        const RangeFigures figures = measureRange(
            start, request, [&](QSqlDatabase& fresh) { return runFloor(fresh, request, output); }, runs, mariadb);
        printRange(range.name, figures);
        std::fflush(stdout);
        if (start != site)
            benchsupport::removeCopy(start);
    }
    return 0;
}

// The rows of one table that an analysis left in a site that held none of them before: its
// columns but the auto-number and the rows' values in that order.
struct WrittenTable {
    QString table;
    QStringList columns;
    std::vector<QVariantList> rows;
};

// What an analysis of a boundary site wrote, read from its analysed copy: every row of the tables
// it writes (the site starts without any) and the first and last day that got a day string.
struct WrittenRows {
    std::vector<WrittenTable> tables;
    QDate firstDay, lastDay;
};

WrittenRows writtenRows(QSqlDatabase& db, const QDate& month)
{
    WrittenRows written;
    const QString analysed[] = {"AttendResult", "AbsentData", "LeaveData", "OverTimeData", "ChangeShift"};
    for (const QString& table : analysed) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec("SELECT * FROM " + table)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(table), qPrintable(q.lastError().text()));
            std::exit(1);
        }
        WrittenTable rows{table, {}, {}};
        const QSqlRecord record = q.record();
        std::vector<int> kept;
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i) != QLatin1String("DataNo")) {
                rows.columns << record.fieldName(i);
                kept.push_back(i);
            }
        while (q.next()) {
            QVariantList row;
            for (int i : kept)
                row << q.value(i);
            rows.rows.push_back(std::move(row));
            if (table != QLatin1String("AttendResult"))
                continue;
            for (int d = 1; d <= month.daysInMonth(); ++d)
                if (!q.value("Day" + QString::number(d)).toString().isEmpty()) {
                    const QDate day(month.year(), month.month(), d);
                    written.firstDay = written.firstDay.isValid() ? qMin(written.firstDay, day) : day;
                    written.lastDay = written.lastDay.isValid() ? qMax(written.lastDay, day) : day;
                }
        }
        written.tables.push_back(std::move(rows));
    }
    return written;
}

// The least a plain program does for the result of an analysis of a boundary site on a fresh copy
// of it: read the shifts, types, holders with their rules, the month's arrangements, the punches
// of the days that got a day string and of the evening before the first of them from the
// shift's opening (opening empty: a day shift, whose evening before nobody reads), and the
// range's leave and overtime, with plain SELECTs; then write the rows the analysis left, each
// once, with multi-row INSERTs in one transaction that commits.
[[gnu::noinline]] FloorFigures runBoundaryFloor(QSqlDatabase& db, const AnalysisRequest& request,
                                                const WrittenRows& written, const QString& opening)
{
    FloorFigures figures;
    const QVariantList month{request.from.year(), request.from.month()};
    figures.reads += readAll(db, "SELECT * FROM ShiftType ORDER BY ShiftNo");
    figures.reads += readAll(db, "SELECT AttendNo, AttendUnit, CountRatio, AttendGroup FROM AttendType ORDER BY AttendIndex");
    figures.reads += readAll(db, "SELECT H.HolderNo, H.DepartmentNo, R.OtNoArrange FROM HolderData H"
                                 " LEFT JOIN AttendRule R ON R.HolderNo = H.HolderNo WHERE H.PunchCard = 1");
    figures.reads += readAll(db, "SELECT * FROM ArrangeData WHERE YearNo = ? AND MonthNo = ?", month);
    const QString punches = "SELECT I.HolderNo, I.IODate, I.IOTime FROM IOData I INNER JOIN DoorUnit U ON U.DoorNo ="
                            " I.DoorNo WHERE U.AttendanceSelect = 1 AND ";
    if (!opening.isEmpty())
        figures.reads += readAll(db, punches + "I.IODate = ? AND I.IOTime >= ? ORDER BY I.HolderNo, I.IODate, I.IOTime",
                                 {written.firstDay.addDays(-1), opening});
    figures.reads += readAll(db, punches + "I.IODate >= ? AND I.IODate <= ? ORDER BY I.HolderNo, I.IODate, I.IOTime",
                             {written.firstDay, written.lastDay});
    figures.reads += readAll(db, "SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm"
                                 " FROM LeaveData WHERE LeaveDate >= ? AND LeaveDate <= ?",
                             {request.from, request.to});
    figures.reads += readAll(db, "SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Confirm FROM OverTimeData"
                                 " WHERE OverTimeDate >= ? AND OverTimeDate <= ?",
                             {request.from, request.to});
    qz::WriteTransaction transaction(db);
    for (const WrittenTable& table : written.tables) {
        RowInserter rows(db, table.table, table.columns);
        for (const QVariantList& row : table.rows)
            rows.add(row);
        rows.flush();
        figures.statements += rows.statements();
    }
    if (!transaction.commit()) {
        std::fprintf(stderr, "floor commit: %s\n", qPrintable(transaction.error()));
        std::exit(1);
    }
    return figures;
}

// Times one day (the 15th) and the whole month on sites of each size whose holders all work a
// shift from 00:00 that checks in on the evening before, beside the same holders on a day shift,
// each against its floor; prints a table and the ratio of the two sites.
int measureBoundary(const QList<int>& sizes, int runs, bool mariadb, const QString& folder, const QString& onlyRange,
                    const QString& onlyShift, bool keepSites)
{
    const auto work = benchsupport::makeWorkFolder(folder);
    if (!work)
        return 1;
    work->setAutoRemove(!keepSites);
    const QDate first(2024, 3, 1);
    struct Range {
        const char* name;
        QDate from, to;
    };
    const Range ranges[] = {{"day", first.addDays(14), first.addDays(14)},
                            {"month", first, first.addMonths(1).addDays(-1)}};
    const std::pair<benchsupport::BoundaryShift, const char*> shifts[] = {
        {benchsupport::BoundaryShift::EveningBefore, "00:00-08:00, evening before"},
        {benchsupport::BoundaryShift::Day, "08:00-16:00"}};
    std::printf("%s; medians of %d runs each, every run on a fresh copy; processor and wall time in seconds\n",
                mariadb ? "MariaDB" : "SQLite", runs);
    std::printf("%7s  %-28s %-5s | %9s %9s %10s | %9s %9s | %8s %8s | %11s\n", "holders", "shift", "range",
                "processor", "wall", "statements", "floor cpu", "floor wall", "/ floor", "/ floor", "cpu/holder");
    std::printf("%7s  %-28s %-5s | %9s %9s %10s | %9s %9s | %8s %8s | %11s\n", "", "", "", "", "", "", "", "",
                "cpu", "wall", "ms");
    for (int holders : sizes) {
        std::map<QString, double> cpuOf; // by range and shift
        for (const auto& [shift, shiftName] : shifts) {
            if (!onlyShift.isEmpty()
                && onlyShift != QLatin1String(shift == benchsupport::BoundaryShift::Day ? "day" : "evening"))
                continue;
            const QString site = work->filePath(QStringLiteral("boundary-%1-%2.db").arg(int(shift)).arg(holders));
            QFile::remove(site);
            if (!QFile::copy(QZ_BENCH_TEMPLATE, site)) {
                std::fprintf(stderr, "cannot copy the template to %s\n", qPrintable(site));
                return 1;
            }
            QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_boundary");
                db.setDatabaseName(site);
                long punches = 0;
                QString error;
                if (!db.open() || !benchsupport::writeBoundarySite(db, {holders, first, shift}, &punches, &error)) {
                    std::fprintf(stderr, "the site was not written: %s\n", qPrintable(error));
                    return 1;
                }
                db.close();
            }
            QSqlDatabase::removeDatabase("bench_boundary");
            const QString opening =
                shift == benchsupport::BoundaryShift::EveningBefore ? benchsupport::boundaryShiftOpening(shift) : QString();
            for (const Range& range : ranges) {
                if (!onlyRange.isEmpty() && onlyRange != QLatin1String(range.name))
                    continue;
                AnalysisRequest request;
                request.from = range.from;
                request.to = range.to;
                WrittenRows written;
                {
                    QSqlDatabase scratch = benchsupport::openCopy(site, site + ".warm", "bench_warm");
                    if (!AttendanceAnalyzer(scratch).analyse(request).ok) {
                        std::fprintf(stderr, "analysis failed\n");
                        return 1;
                    }
                    written = writtenRows(scratch, first);
                    scratch.close();
                }
                QSqlDatabase::removeDatabase("bench_warm");
                benchsupport::removeCopy(site + ".warm");
                const RangeFigures f = measureRange(
                    site, request,
                    [&](QSqlDatabase& fresh) { return runBoundaryFloor(fresh, request, written, opening); }, runs,
                    mariadb);
                cpuOf[QString::fromLatin1(range.name) + QString::number(int(shift))] = f.runCpu;
                std::printf("%7d  %-28s %-5s | %9.3f %9.3f %10d | %9.3f %9.3f | %8.2f %8.2f | %11.4f\n", holders,
                            shiftName, range.name, f.runCpu / 1000.0, f.runMs / 1000.0, f.run.statements,
                            f.floorCpu / 1000.0, f.floorMs / 1000.0, f.floorCpu > 0 ? f.runCpu / f.floorCpu : 0.0,
                            f.floorMs > 0 ? f.runMs / f.floorMs : 0.0, f.runCpu / holders);
                std::fflush(stdout);
            }
            if (keepSites)
                std::printf("%7d  %-28s site kept: %s\n", holders, shiftName, qPrintable(site));
            else
                benchsupport::removeCopy(site);
        }
        for (const Range& range : ranges) {
            const QString name = QString::fromLatin1(range.name);
            const double day = cpuOf[name + QString::number(int(benchsupport::BoundaryShift::Day))];
            std::printf("%7d  evening before / day shift, %s: %.2f processor\n", holders, range.name,
                        day > 0 ? cpuOf[name + QString::number(int(benchsupport::BoundaryShift::EveningBefore))] / day
                                : 0.0);
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "SQLite database file (a main database of the suite).", "file"});
    parser.addOption({"from", "First day.", "yyyy-mm-dd"});
    parser.addOption({"to", "Last day (same month).", "yyyy-mm-dd"});
    parser.addOption({"month", "Time the month's standard ranges instead of one range.", "yyyy-mm"});
    parser.addOption({"department", "Department number (default: all).", "no"});
    parser.addOption({"auto-change-shift", "Change the shift of days that fit another one."});
    parser.addOption({"previous-month-analysed", "Analyse the previous month on every copy first."});
    parser.addOption({"runs", "Timed runs of the analysis and of the floor (default 1).", "n", "1"});
    parser.addOption({"keep", "Leave the copy of the first timed analysis in this file.", "file"});
    parser.addOption({"mariadb", "Copy the site into the MariaDB test database (QZTEST_MYSQL_*) and run there."});
    parser.addOption({"boundary", "Time a day and a month on sites of these sizes whose holders work a shift that checks"
                                  " in on the evening before, beside a day shift.",
                      "n,n,...", "5000,20000,40000"});
    parser.addOption({"folder", "Folder for the --boundary sites (default: the system's temporary folder).", "folder"});
    parser.addOption({"boundary-range", "With --boundary, time only this range: day or month.", "range"});
    parser.addOption({"boundary-shift", "With --boundary, only the site of this shift: day or evening.", "shift"});
    parser.addOption({"boundary-keep", "With --boundary, keep the sites in --folder (to time them again with --db)."});
    parser.process(app);
    AnalysisRequest request;
    request.from = QDate::fromString(parser.value("from"), Qt::ISODate);
    request.to = QDate::fromString(parser.value("to"), Qt::ISODate);
    request.departmentNo = parser.value("department");
    request.shiftChange = parser.isSet("auto-change-shift") ? ShiftChangeMode::Automatic : ShiftChangeMode::None;
    const QString site = parser.value("db");
    const QDate month = QDate::fromString(parser.value("month") + "-01", Qt::ISODate);
    const int runs = std::max(1, parser.value("runs").toInt());
    const bool mariadb = parser.isSet("mariadb");
    if (parser.isSet("boundary")) {
        QList<int> sizes;
        for (const QString& size : parser.value("boundary").split(u','))
            if (size.toInt() > 0)
                sizes << size.toInt();
        return measureBoundary(sizes, runs, mariadb, parser.value("folder"), parser.value("boundary-range"),
                               parser.value("boundary-shift"), parser.isSet("boundary-keep"));
    }
    if (site.isEmpty() || !QFile::exists(site))
        parser.showHelp(1);
    if (month.isValid())
        return measureMonth(site, request, month, runs, mariadb);
    if (!request.from.isValid() || !request.to.isValid())
        parser.showHelp(1);

    const QString start = startingSite(site, request, parser.isSet("previous-month-analysed"));
    const AnalysisOutput output = warmOutput(start, request);
    const RangeFigures figures = measureRange(
        start, request, [&](QSqlDatabase& fresh) { return runFloor(fresh, request, output); }, runs, mariadb,
        parser.value("keep"));

    // A second analysis of the analysed range, over the results of the first.
    QSqlDatabase db = mariadb ? benchsupport::copyToMariaDb(start)
                               : benchsupport::openCopy(start, start + ".run", "bench_again");
    AttendanceAnalyzer analyzer(db);
    if (!analyzer.analyse(request).ok) {
        std::fprintf(stderr, "analysis failed\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    const AnalysisSummary again = analyzer.analyse(request);
    const qint64 againMs = timer.elapsed();
    const double againCpu = cpuMs() - cpu;
    if (!again.ok) {
        std::fprintf(stderr, "re-analysis failed: %s\n", qPrintable(again.error));
        return 1;
    }
    db.close();
    benchsupport::removeCopy(start + ".run");
    if (start != site)
        benchsupport::removeCopy(start);

    const AnalysisSummary& run = figures.run;
    const double runMs = figures.runMs, floorMs = figures.floorMs;
    const int written = run.resultRows + run.arrangeCells + run.changeShiftRows + run.absentRows + run.overtimeRows
        + run.leaveRows;
    std::printf("holders %d, holder-days %d, punches %d\n", run.holders, run.holderDays, run.punches);
    std::printf("rows written %d (AttendResult %d, AbsentData %d, OverTimeData %d, LeaveData %d, ArrangeData %d,"
                " ChangeShift %d)\n",
                written, run.resultRows, run.absentRows, run.overtimeRows, run.leaveRows, run.arrangeCells,
                run.changeShiftRows);
    std::printf("analysis: %.3f s wall, %.3f s processor, %d SQL statements\n", runMs / 1000.0,
                figures.runCpu / 1000.0, run.statements);
    std::printf("re-analysis of the analysed range: %.3f s wall, %.3f s processor, %d SQL statements\n",
                againMs / 1000.0, againCpu / 1000.0, again.statements);
    std::printf("floor (fresh copy: plain reads of %d rows, the rows written once, one transaction): %.3f s wall,"
                " %.3f s processor, %d write statements\n",
                figures.floor.reads, floorMs / 1000.0, figures.floorCpu / 1000.0, figures.floor.statements);
    std::printf("analysis / floor: %.2f wall, %.2f processor\n", floorMs > 0 ? runMs / floorMs : 0.0,
                figures.floorCpu > 0 ? figures.runCpu / figures.floorCpu : 0.0);
    std::printf("re-analysis / analysis: %.2f\n", runMs > 0 ? double(againMs) / runMs : 0.0);
    std::printf("per holder: analysis %.3f ms, re-analysis %.3f ms, floor %.3f ms\n",
                run.holders ? runMs / run.holders : 0.0, run.holders ? double(againMs) / run.holders : 0.0,
                run.holders ? floorMs / run.holders : 0.0);
    return 0;
}
