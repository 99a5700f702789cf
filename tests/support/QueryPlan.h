#pragma once
// The plan SQLite makes for a statement (EXPLAIN QUERY PLAN), for tests that a read looks its rows
// up through the indexes it is meant to rather than reading a table whole for each row, and the
// plan of a list that finds each row's holder.
#include "qz/records/RecordQueries.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace qztest {

// The plan's steps in order, each indented by two blanks for each step it lies under:
// "SCAN AttendRule USING INDEX ...", "CORRELATED SCALAR SUBQUERY 1", "  SEARCH ...".
inline QStringList queryPlan(const QSqlDatabase& db, const qz::records::Statement& statement)
{
    QSqlQuery plan(db);
    EXPECT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql)) << plan.lastError().text().toStdString();
    for (const QVariant& value : statement.values)
        plan.addBindValue(value);
    EXPECT_TRUE(plan.exec()) << plan.lastError().text().toStdString();
    QStringList steps;
    QHash<int, int> depths; // a step's id, its depth
    while (plan.next()) {
        const int depth = depths.value(plan.value(1).toInt(), -1) + 1;
        depths.insert(plan.value(0).toInt(), depth);
        steps << QString(2 * depth, QLatin1Char(' ')) + plan.value(3).toString();
    }
    return steps;
}

// The steps of the plan that lie under no other.
inline QStringList topSteps(const QStringList& plan)
{
    QStringList top;
    for (const QString& step : plan)
        if (!step.startsWith(QLatin1Char(' ')))
            top << step;
    return top;
}

// Expects of the plan of a list of rows with their holders that it looks each row's holder up
// once: one look-up of the holder key's index, then the holder's row by its rowid
// (qz::attendance::holderOfRow).
inline void expectOneHolderLookUpPerRow(const QStringList& plan)
{
    const std::string shown = plan.join(QLatin1Char('\n')).toStdString();
    const QStringList top = topSteps(plan);
    EXPECT_TRUE(top.contains(QStringLiteral("SEARCH HolderData USING INTEGER PRIMARY KEY (rowid=?)"))) << shown;
    EXPECT_FALSE(top.contains(QStringLiteral("MULTI-INDEX OR"))) << shown;
    const qsizetype lookUp = plan.indexOf(QStringLiteral("CORRELATED SCALAR SUBQUERY 1"));
    ASSERT_GE(lookUp, 0) << shown;
    EXPECT_EQ(plan.value(lookUp + 1),
              QStringLiteral("  SEARCH HolderKey USING COVERING INDEX sqlite_autoindex_HolderData_1 (HolderNo=?)"))
        << shown;
}

} // namespace qztest
