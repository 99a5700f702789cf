// Times the opening of one month in the result view against its floor. The view's grids read
// the result rows and the arrangement rows of the month (all departments) through its models,
// which fetch rows as the grid needs them; the floor runs the same two SELECTs, written here
// plainly, and reads every row and column once. Printed: the time to the first screen of both grids, the time to read
// every row into the models, the floor, and both as ratios of the floor (medians of the runs).
//
//   month_view_bench --db FILE --month YYYY-MM [--runs N]
//
// A site without results for the month (make_attendance_site writes none) is analysed first.
#include "MonthModel.h"
#include "MonthViewQueries.h"
#include "engine/AttendanceAnalyzer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qz::attendance;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The rows of a month of AttendResult or ArrangeData as the view lists them for all departments:
// holders who punch cards, with a department row for the results, in holder order.
qz::records::Statement plainMonthRows(const QString& table, int year, int month)
{
    QString days;
    for (int day = 1; day <= 31; ++day)
        days += QStringLiteral(", %1.Day%2").arg(table).arg(day);
    const QString department = table == QLatin1String("AttendResult")
        ? QStringLiteral(" INNER JOIN DepartmentData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo")
        : QString();
    return {QStringLiteral("SELECT %1.DataNo, %1.HolderNo, HolderData.HolderName%2 FROM %1 INNER JOIN HolderData ON "
                           "HolderData.HolderNo = %1.HolderNo%3 WHERE %1.YearNo = ? AND %1.MonthNo = ? AND "
                           "HolderData.PunchCard = 1 ORDER BY %1.HolderNo")
                .arg(table, days, department),
            {year, month}};
}

int readAll(QSqlDatabase& db, const qz::records::Statement& s)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(s.sql);
    for (const QVariant& v : s.values)
        query.addBindValue(v);
    query.exec();
    int rows = 0;
    const int columns = query.record().count();
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            (void)query.value(c);
        ++rows;
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "Site database file.", "file"});
    parser.addOption({"month", "Month to open.", "yyyy-mm", "2024-03"});
    parser.addOption({"runs", "Timed runs.", "n", "5"});
    parser.process(app);
    const QDate first = QDate::fromString(parser.value("month") + "-01", Qt::ISODate);
    if (parser.value("db").isEmpty() || !first.isValid())
        parser.showHelp(1);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(parser.value("db"));
    if (!db.open())
        return 1;
    const int year = first.year();
    const int month = first.month();

    const MonthFilter all;
    const qz::records::Statement results = resultRowsStatement(year, month, all, {});
    const qz::records::Statement arrangement = arrangeRowsStatement(year, month, all, {});
    const qz::records::Statement plainResults = plainMonthRows(QStringLiteral("AttendResult"), year, month);
    const qz::records::Statement plainArrangement = plainMonthRows(QStringLiteral("ArrangeData"), year, month);
    if (readAll(db, results) == 0) {
        AnalysisRequest request;
        request.from = first;
        request.to = QDate(year, month, first.daysInMonth());
        QElapsedTimer t;
        t.start();
        const AnalysisSummary s = AttendanceAnalyzer(db).analyse(request);
        std::printf("analysed the month first: %s, %d holders, %.2f s\n", s.ok ? "ok" : qPrintable(s.error),
                    s.holders, t.elapsed() / 1000.0);
    }

    std::vector<double> firstScreen, allRows, floor;
    int resultCount = 0, arrangeCount = 0;
    for (int run = 0; run < parser.value("runs").toInt(); ++run) {
        QElapsedTimer t;
        t.start();
        resultCount = readAll(db, plainResults);
        arrangeCount = readAll(db, plainArrangement);
        floor.push_back(t.nsecsElapsed() / 1e6);

        MonthModel attend, arrange;
        t.restart();
        attend.open(db, results);
        arrange.open(db, arrangement);
        QSet<int> holidays;
        QSqlQuery q(db);
        q.prepare("SELECT DayNo FROM HolidayData WHERE YearNo = ? AND MonthNo = ?");
        q.addBindValue(year);
        q.addBindValue(month);
        q.exec();
        while (q.next())
            holidays.insert(q.value(0).toInt());
        attend.setTitles(monthTitles(year, month, holidays));
        arrange.setTitles(monthTitles(year, month, holidays));
        // What the first screen shows: the first rows of both grids.
        for (MonthModel* m : {&attend, &arrange})
            for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    (void)m->data(m->index(r, c), Qt::DisplayRole);
        firstScreen.push_back(t.nsecsElapsed() / 1e6);
        for (MonthModel* m : {&attend, &arrange})
            while (m->canFetchMore())
                m->fetchMore();
        allRows.push_back(t.nsecsElapsed() / 1e6);
    }
    const double f = median(floor);
    std::printf("month %04d-%02d: %d result rows, %d arrangement rows\n", year, month, resultCount, arrangeCount);
    std::printf("floor (both SELECTs, every row once): %.1f ms\n", f);
    std::printf("view, first screen of both grids:      %.1f ms  ratio %.2f\n", median(firstScreen),
                median(firstScreen) / f);
    std::printf("view, every row read into the models:  %.1f ms  ratio %.2f\n", median(allRows), median(allRows) / f);
    return 0;
}
