#pragma once
// What the attendance benchmarks share: the median of timed runs, a statement read once in full
// (the floor's reads) and the site database, a copy of the template in a temporary folder.
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of runs of work, in milliseconds.
inline double timed(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// Every row and column of a statement, read once.
inline int readAll(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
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

// Opens db on "site.db", a copy of the template database in dir (owner-only); false with a
// message on stderr when the template cannot be copied or the copy not opened.
inline bool openTemplateCopy(const QTemporaryDir& dir, QSqlDatabase& db)
{
    const QString file = dir.filePath("site.db");
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), file)) {
        std::fprintf(stderr, "cannot copy the template %s\n", QZ_BENCH_TEMPLATE);
        return false;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(file);
    return db.open();
}

} // namespace benchsupport
