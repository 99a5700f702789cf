// Runs the analysis of a generated site (make_attendance_site) in every order and every split of
// its range that the suite offers, and compares the tables each way leaves with those of one
// analysis of the whole range: the analysis must read the site the same however it is run.
//
//   analysis_orders --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--seed N] [--beside N] [--mariadb]
//
// FILE is a site of make_attendance_site, for example a month of 600 holders and 60 more without
// an arrangement who work nights and evenings in a row, with stray, forgotten and double taps:
//
//   make_attendance_site --out site.db --holders 600 --seed 129 --unarranged-workers 60
//   analysis_orders --db site.db --from 2024-03-01 --to 2024-03-31
//
// Every way starts from a fresh copy of FILE (a file in a temporary folder whose commits do not
// wait for the disk, as it is thrown away; with --mariadb the site copied into the MariaDB database named by QZTEST_MYSQL_PORT, _USER, _PASS and _DB, its
// tables of the same names replaced). The clock is fixed on the day after the range, so that
// every day of the range has been lived. The ways:
//   month          the range as one run: the reference the others are compared with;
//   departments    each department's holders as a run of the whole range, the last department
//                  first (the analysis takes a department choice, not a holder: one holder is
//                  run alone only by the re-analysis of a holder-day below);
//   days in order  each day of the range as a run of its own, in date order;
//   days shuffled  the same in an order shuffled with --seed;
//   days reversed  the same from the last day to the first;
//   chunks         the range cut into consecutive ranges of 1 to 7 days (lengths drawn with
//                  --seed), run in a shuffled order;
//   queue          on a copy never analysed, every holder-day of the range (holders on service)
//                  queued for re-analysis as the editing windows queue a day, in a shuffled
//                  order, and the queue run;
//   holder-days    the range as one run, then its results made out of date as edits leave them:
//                  every day string it wrote replaced by "#" and every absence row and automatic,
//                  unconfirmed leave and overtime row of the range given a minute more; then every
//                  holder-day re-analysed alone, holder by holder in date order. A string or a
//                  row that a re-analysis did not rewrite shows as a difference.
//   among holders without a shift
//                  on a copy with nine holders on service without an arrangement or a punch beside
//                  each holder of the site, in his department (--beside sets how many), so that
//                  nine in ten of every run have no shift on any day: the range as one run, each
//                  department's holders as a run of the range, and each day as a run of its own,
//                  in date order and from the last day to the first. The site's holders' days
//                  must read as they read analysed among the site's holders alone, as the
//                  holder-days above read them alone; the rows of the added holders are not
//                  compared.
// Compared are the tables the analysis writes: the day strings of AttendResult and the cells of
// ArrangeData, by holder and day, and the rows of AbsentData, ChangeShift, ReAnalyseData and the
// automatic rows of LeaveData and OverTimeData, by holder and day (every column but the
// auto-number). Each way prints its rows that differ from the reference, the first of them with
// both versions, and the time of its runs; the exit code is 1 when any way differs.
#include "BenchSupport.h"
#include "MariaDbSite.h"
#include "engine/AttendanceAnalyzer.h"
#include "qz/WriteTransaction.h"
#include "qz/attendance/ReAnalysisQueue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <vector>

using namespace qz::attendance;

namespace {

// The rows of the written tables by "table holder day", each row's values in one text, sorted.
using Tables = std::map<QString, QStringList>;

QString dayOf(const QVariant& value)
{
    const QDate day = value.toDate();
    return day.isValid() ? day.toString(Qt::ISODate) : value.toString();
}

QSqlQuery select(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
    return q;
}

// The holder numbers of the holders a way adds beside the site's: their rows are not compared.
const QString kBesidePrefix = QStringLiteral("ZZBESIDE");

Tables readTables(QSqlDatabase& db)
{
    Tables tables;
    for (const QString table : {"AttendResult", "ArrangeData"}) {
        QSqlQuery q = select(db, "SELECT * FROM " + table);
        while (q.next()) {
            const QDate first(q.value("YearNo").toInt(), q.value("MonthNo").toInt(), 1);
            for (int d = 1; d <= first.daysInMonth(); ++d)
                tables[table + ' ' + q.value("HolderNo").toString() + ' ' + first.addDays(d - 1).toString(Qt::ISODate)]
                    << q.value("Day" + QString::number(d)).toString();
        }
    }
    const std::pair<QString, QString> records[] = {{"AbsentData", "ArrangeDate"},
                                                   {"ChangeShift", "IODate"},
                                                   {"LeaveData WHERE AutoMark = 1", "LeaveDate"},
                                                   {"OverTimeData WHERE AutoMark = 1", "OverTimeDate"},
                                                   {"ReAnalyseData", ""}};
    for (const auto& [from, dayColumn] : records) {
        QSqlQuery q = select(db, "SELECT * FROM " + from);
        const QSqlRecord columns = q.record();
        const QString table = from.section(' ', 0, 0);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < columns.count(); ++i)
                if (columns.fieldName(i) != QLatin1String("DataNo"))
                    values << columns.fieldName(i) + '=' + q.value(i).toString();
            const QVariant day = dayColumn.isEmpty()
                ? QVariant(QDate(q.value("YearNo").toInt(), q.value("MonthNo").toInt(), q.value("DayNo").toInt()))
                : q.value(dayColumn);
            tables[table + ' ' + q.value("HolderNo").toString() + ' ' + dayOf(day)] << values.join(' ');
        }
    }
    std::erase_if(tables, [](const auto& entry) { return entry.first.section(' ', 1, 1).startsWith(kBesidePrefix); });
    for (auto& [key, rows] : tables)
        rows.sort();
    return tables;
}

// Prints the rows of tables that differ from reference, the first five holder-days with both
// versions; returns their number.
int compare(const Tables& reference, const Tables& tables)
{
    std::map<QString, std::pair<QStringList, QStringList>> differing;
    int rows = 0;
    const auto note = [&](const QString& key, const QStringList& was, const QStringList& is) {
        QStringList onlyOne;
        std::set_symmetric_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(onlyOne));
        if (onlyOne.isEmpty())
            return;
        rows += int(onlyOne.size());
        if (differing.size() < 5)
            differing[key] = {was, is};
    };
    for (const auto& [key, was] : reference) {
        const auto found = tables.find(key);
        note(key, was, found == tables.end() ? QStringList() : found->second);
    }
    for (const auto& [key, is] : tables)
        if (!reference.count(key))
            note(key, {}, is);
    std::printf("  %d rows differ\n", rows);
    for (const auto& [key, versions] : differing)
        std::printf("    %s\n      month:    %s\n      this way: %s\n", qPrintable(key),
                    qPrintable(versions.first.join(" / ")), qPrintable(versions.second.join(" / ")));
    return rows;
}

struct Range {
    QDate from, to;
};

// Each range analysed as a run of its own, in the order given, for the department given (empty:
// every department); an error text when one fails.
QString analyseRanges(AttendanceAnalyzer& analyzer, const std::vector<Range>& ranges,
                      const QString& departmentNo = {})
{
    for (const Range& range : ranges) {
        AnalysisRequest request;
        request.departmentNo = departmentNo;
        request.from = range.from;
        request.to = range.to;
        const AnalysisSummary run = analyzer.analyse(request);
        if (!run.ok)
            return range.from.toString(Qt::ISODate) + ".." + range.to.toString(Qt::ISODate) + ": " + run.error;
    }
    return {};
}

std::vector<Range> eachDay(const Range& range)
{
    std::vector<Range> days;
    for (QDate day = range.from; day <= range.to; day = day.addDays(1))
        days.push_back({day, day});
    return days;
}

// The first column of a statement's rows.
QStringList firstColumn(QSqlDatabase& db, const char* sql)
{
    QStringList values;
    QSqlQuery q = select(db, sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QStringList holdersOnService(QSqlDatabase& db)
{
    return firstColumn(db, "SELECT HolderNo FROM HolderData WHERE PunchCard = 1 ORDER BY HolderNo");
}

// The departments of the site's holders, the last first.
QStringList departmentsOf(QSqlDatabase& db)
{
    return firstColumn(db, "SELECT DISTINCT DepartmentNo FROM HolderData ORDER BY DepartmentNo DESC");
}

// Adds `each` holders on service without an arrangement or a punch beside each holder on service,
// in his department, in statements of up to 100 rows; an error text when that fails.
QString addHoldersBeside(QSqlDatabase& db, int each)
{
    std::vector<std::pair<QString, int>> departments; // and their holders on service
    {
        QSqlQuery q = select(db, "SELECT DepartmentNo, COUNT(*) FROM HolderData WHERE PunchCard = 1 GROUP BY DepartmentNo");
        while (q.next())
            departments.emplace_back(q.value(0).toString(), q.value(1).toInt());
    }
    qz::WriteTransaction transaction(db);
    int added = 0;
    std::vector<QVariantList> rows;
    for (const auto& [department, holders] : departments)
        for (int i = 0; i < holders * each; ++i, ++added) {
            const QString holder = kBesidePrefix + QString::number(added);
            rows.push_back({holder, holder, department});
        }
    for (size_t first = 0; first < rows.size(); first += 100) {
        const size_t count = std::min<size_t>(100, rows.size() - first);
        QStringList placeholders;
        QVariantList values;
        for (size_t i = first; i < first + count; ++i) {
            placeholders << "(?, ?, ?, 1)";
            values += rows[i];
        }
        select(db, "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES " + placeholders.join(", "),
               values);
    }
    if (!transaction.commit())
        return transaction.error();
    std::printf("  %d holders without a shift added beside the site's\n", added);
    return {};
}

// The results of the analysed range made out of date: every day string written replaced by "#",
// every absence row and automatic, unconfirmed leave and overtime row given a minute more.
QString makeStale(QSqlDatabase& db, const Range& range)
{
    QStringList sets;
    for (int d = range.from.day(); d <= range.to.day(); ++d) {
        const QString day = "Day" + QString::number(d);
        sets << QStringLiteral("%1 = CASE WHEN %1 IS NULL OR %1 = '' THEN %1 ELSE '#' END").arg(day);
    }
    const QVariantList days{range.from, range.to};
    const std::pair<QString, QVariantList> statements[] = {
        {"UPDATE AttendResult SET " + sets.join(", ") + " WHERE YearNo = ? AND MonthNo = ?",
         {range.from.year(), range.from.month()}},
        {"UPDATE AbsentData SET TotalTime = TotalTime + 1 WHERE ArrangeDate >= ? AND ArrangeDate <= ?", days},
        {"UPDATE LeaveData SET TotalTime = TotalTime + 1 WHERE AutoMark = 1 AND Confirm = 0 AND LeaveDate >= ?"
         " AND LeaveDate <= ?", days},
        {"UPDATE OverTimeData SET TotalTime = TotalTime + 1 WHERE AutoMark = 1 AND Confirm = 0 AND OverTimeDate >= ?"
         " AND OverTimeDate <= ?", days}};
    qz::WriteTransaction transaction(db);
    QStringList changed;
    for (const auto& [sql, values] : statements) {
        QSqlQuery q = select(db, sql, values);
        changed << sql.section(' ', 1, 1) + ' ' + QString::number(q.numRowsAffected());
    }
    if (!transaction.commit())
        return transaction.error();
    std::printf("  made out of date (rows): %s\n", qPrintable(changed.join(", ")));
    return {};
}

// One way of running the analysis: prepare readies the fresh copy (untimed), run is timed.
struct Way {
    const char* name;
    std::function<QString(QSqlDatabase&, AttendanceAnalyzer&)> prepare, run;
};

struct Site {
    QString file;
    bool mariadb = false;
    QString copy; // the SQLite copy's file
    Clock* clock = nullptr;
};

// Runs the way on a fresh copy of the site and returns the tables it left; exits on a failure.
Tables runWay(const Site& site, const Way& way)
{
    std::printf("%s\n", way.name);
    std::fflush(stdout);
    Tables tables;
    {
        QSqlDatabase db = site.mariadb ? benchsupport::copyToMariaDb(site.file)
                                       : benchsupport::openCopy(site.file, site.copy, "orders_way");
        // The copy is thrown away: its commits need not wait for the disk, which the thousands of
        // runs of the queue and of the holder-days would otherwise do.
        if (!site.mariadb)
            QSqlQuery(db).exec("PRAGMA synchronous=NORMAL");
        AttendanceAnalyzer analyzer(db, *site.clock);
        QString error = way.prepare ? way.prepare(db, analyzer) : QString();
        QElapsedTimer timer;
        timer.start();
        if (error.isEmpty())
            error = way.run(db, analyzer);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", way.name, qPrintable(error));
            std::exit(1);
        }
        std::printf("  runs took %.1f s\n", timer.elapsed() / 1000.0);
        tables = readTables(db);
        db.close();
    }
    if (!site.mariadb) {
        QSqlDatabase::removeDatabase("orders_way");
        benchsupport::removeCopy(site.copy);
    }
    return tables;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "Site file written by make_attendance_site.", "file"});
    parser.addOption({"from", "First day.", "yyyy-mm-dd"});
    parser.addOption({"to", "Last day (same month).", "yyyy-mm-dd"});
    parser.addOption({"seed", "Seed of the shuffled orders and the chunk lengths (default 1).", "n", "1"});
    parser.addOption({"beside", "Holders without a shift added beside each holder of the site in the ways among them"
                                " (default 9).",
                      "n", "9"});
    parser.addOption({"mariadb", "Copy the site into the MariaDB test database (QZTEST_MYSQL_*) and run there."});
    parser.process(app);
    const Range range{QDate::fromString(parser.value("from"), Qt::ISODate),
                      QDate::fromString(parser.value("to"), Qt::ISODate)};
    if (!QFile::exists(parser.value("db")) || !range.from.isValid() || !range.to.isValid() || range.to < range.from
        || range.from.year() != range.to.year() || range.from.month() != range.to.month())
        parser.showHelp(1);
    QTemporaryDir folder;
    FixedClock clock(range.to.addDays(1));
    const Site site{parser.value("db"), parser.isSet("mariadb"), folder.filePath("way.db"), &clock};
    std::mt19937 random(parser.value("seed").toUInt());

    std::vector<Range> shuffled = eachDay(range), reversed = eachDay(range), chunks;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::reverse(reversed.begin(), reversed.end());
    for (QDate first = range.from; first <= range.to;) {
        const QDate last = qMin(range.to, first.addDays(std::uniform_int_distribution<int>(1, 7)(random) - 1));
        chunks.push_back({first, last});
        first = last.addDays(1);
    }
    std::shuffle(chunks.begin(), chunks.end(), random);
    const unsigned queueSeed = random();

    const auto ranges = [](std::vector<Range> list) {
        return [list](QSqlDatabase&, AttendanceAnalyzer& analyzer) { return analyseRanges(analyzer, list); };
    };
    const int beside = parser.value("beside").toInt();
    const auto besideThem = [beside](QSqlDatabase& db, AttendanceAnalyzer&) { return addHoldersBeside(db, beside); };
    const auto month = ranges({range});
    const Tables reference = runWay(site, {"month (the reference)", {}, month});
    std::map<QString, int> rowsOf{{"AbsentData", 0},   {"ArrangeData", 0},  {"AttendResult", 0}, {"ChangeShift", 0},
                                  {"LeaveData", 0},    {"OverTimeData", 0}, {"ReAnalyseData", 0}};
    for (const auto& [key, rows] : reference)
        rowsOf[key.section(' ', 0, 0)] += int(rows.size());
    QStringList counts;
    for (const auto& [table, rows] : rowsOf)
        counts << table + ' ' + QString::number(rows);
    std::printf("  rows compared (day strings and cells by holder-day): %s\n", qPrintable(counts.join(", ")));

    QStringList order;
    for (const Range& chunk : chunks)
        order << QStringLiteral("%1-%2").arg(chunk.from.day()).arg(chunk.to.day());
    const Way ways[] = {
        {"departments: each department's holders as a run of the range, the last department first", {},
         [&](QSqlDatabase& db, AttendanceAnalyzer& analyzer) {
             for (const QString& department : departmentsOf(db))
                 if (const QString error = analyseRanges(analyzer, {range}, department); !error.isEmpty())
                     return department + ' ' + error;
             return QString();
         }},
        {"days in date order", {}, ranges(eachDay(range))},
        {"days shuffled", {}, ranges(shuffled)},
        {"days reversed", {}, ranges(reversed)},
        {"chunks", {}, ranges(chunks)},
        {"queue: every holder-day of a copy never analysed, queued in a shuffled order",
         [&](QSqlDatabase& db, AttendanceAnalyzer&) {
             std::vector<std::pair<QString, QDate>> holderDays;
             for (const QString& holder : holdersOnService(db))
                 for (const Range& day : eachDay(range))
                     holderDays.emplace_back(holder, day.from);
             std::shuffle(holderDays.begin(), holderDays.end(), std::mt19937(queueSeed));
             qz::WriteTransaction transaction(db);
             ReAnalysisQueueWriter queue(db);
             QString error;
             for (const auto& [holder, day] : holderDays)
                 if (!queue.queue(holder, day, &error))
                     return error;
             std::printf("  %d holder-days queued\n", int(holderDays.size()));
             return transaction.commit() ? QString() : transaction.error();
         },
         [](QSqlDatabase&, AttendanceAnalyzer& analyzer) {
             const QueueSummary run = analyzer.runQueue();
             std::printf("  %d queued holder-days analysed\n", run.processed);
             return run.ok ? QString() : run.error;
         }},
        {"holder-days: the month, made out of date, then each holder-day re-analysed alone",
         [&](QSqlDatabase& db, AttendanceAnalyzer& analyzer) {
             const QString error = month(db, analyzer);
             return error.isEmpty() ? makeStale(db, range) : error;
         },
         [&](QSqlDatabase& db, AttendanceAnalyzer& analyzer) {
             int runs = 0;
             for (const QString& holder : holdersOnService(db))
                 for (const Range& day : eachDay(range)) {
                     const AnalysisSummary run = analyzer.reanalyseHolderDay(holder, day.from);
                     if (!run.ok)
                         return holder + ' ' + day.from.toString(Qt::ISODate) + ": " + run.error;
                     ++runs;
                 }
             std::printf("  %d holder-days re-analysed\n", runs);
             return QString();
         }},
        {"among holders without a shift: the range as one run", besideThem, month},
        {"among holders without a shift: each department's holders as a run of the range, the last department first",
         besideThem,
         [&](QSqlDatabase& db, AttendanceAnalyzer& analyzer) {
             for (const QString& department : departmentsOf(db))
                 if (const QString error = analyseRanges(analyzer, {range}, department); !error.isEmpty())
                     return department + ' ' + error;
             return QString();
         }},
        {"among holders without a shift: days in date order", besideThem, ranges(eachDay(range))},
        {"among holders without a shift: days reversed", besideThem, ranges(reversed)},
    };
    std::printf("chunks in their order of running: %s\n", qPrintable(order.join(' ')));
    int differing = 0;
    for (const Way& way : ways)
        differing += compare(reference, runWay(site, way)) > 0 ? 1 : 0;
    std::printf("%d of %d ways differ from the month\n", differing, int(std::size(ways)));
    return differing > 0 ? 1 : 0;
}
