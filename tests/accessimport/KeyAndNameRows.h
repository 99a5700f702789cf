#pragma once
// Source rows of the department, holder and card copy that a server's collation or columns
// treat differently from SQLite, and what the copy must make of them with and without the
// "over" choice.
//
// Keys that differ from a stored or an earlier key by an accent, by the case of a letter outside
// ASCII or by ß for s are different keys; a key that differs only in ASCII case is the same key.
// A database that takes different keys for one (MariaDB's accent- and case-insensitive
// collation) keeps the first: every later one is counted as failed and named, neither kept nor
// written over it, and its card finds no holder.
//
// Names longer than their columns (HolderName 40, ShowText 20, DepartmentName 20 characters)
// are cut to them on every database and named; the other rows are written all the same.
#include "EngineDatabase.h"

#include "qz/accessimport/DataImport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace qz::accessimport {

// A step's counts in a failed expectation.
inline void PrintTo(const StepCounts& c, std::ostream* out)
{
    *out << c.appended << " appended, " << c.rewritten << " rewritten, " << c.kept << " kept, " << c.skipped
         << " skipped, " << c.failed << " failed [" << c.failedRows.join(QStringLiteral("; ")).toStdString() << "], "
         << c.cut << " cut [" << c.cutRows.join(QStringLiteral("; ")).toStdString() << "]";
}

} // namespace qz::accessimport

namespace qztest {

// The rows of a query, sorted, blanks shown as "_".
inline QStringList sortedRows(QSqlDatabase& db, const char* sql)
{
    QStringList rows = queryRows(db, QString::fromUtf8(sql));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Empties the three tables (and those the repair step fills) and stores the script's rows.
inline void storeOnly(QSqlDatabase& db, const char* rows)
{
    QString error;
    ASSERT_TRUE(runScript(db,
                          QStringLiteral("DELETE FROM CardData;\nDELETE FROM HolderData;\nDELETE FROM DepartmentData;\n"
                                         "DELETE FROM OccupationTitle;\nDELETE FROM OccupationType;\n")
                              + QString::fromUtf8(rows),
                          &error))
        << error.toStdString();
}

inline bool importRows(QSqlDatabase& db, const qz::accessimport::DataRows& rows, bool over,
                       qz::accessimport::DataCounts* counts, QString* error)
{
    qz::accessimport::DataSteps steps;
    steps.overDepartments = steps.overHolders = steps.overCards = over;
    return qz::accessimport::importData(db, rows, steps, {"D", "T", "Y"}, QDate(2026, 12, 13), counts, error);
}

// Department A and holder E1 are stored.
inline const char* const kStoredBeforeAccentedKeys =
    "INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description) VALUES ('A', 'Alpha', 'Alpha');\n"
    "INSERT INTO HolderData (HolderNo, HolderName, ShowText, DepartmentNo) VALUES ('E1', 'Ann', 'Ann', 'A');\n";

inline qz::accessimport::DataRows accentedKeyRows()
{
    qz::accessimport::DataRows rows;
    rows.departments = {{"Å", "Ångström", "Ångström"}};
    rows.holders = {{"e1", "Eve", "A"}, {"É1", "Émile", "A"}, {"é1", "Élodie", "Å"}, {"s1", "Sam", "A"}, {"ß1", "Straße", "A"}};
    rows.cards = {{"1", "1", "É1"}, {"2", "2", "é1"}, {"3", "3", "ß1"}, {"4", "4", "s1"}};
    return rows;
}

// Holder H2 and department D2 are stored; H2 gets a name of 28 characters, D2 one of 25; the new
// holder H3 one of 45 characters, of which the 40th lies outside the basic plane and is kept
// whole; the new department D3 one of 26.
inline void expectLongNamesCutAndNamed(QSqlDatabase& db)
{
    using qz::accessimport::StepCounts;
    const QString showH2 = QStringLiteral("HolderNo \"H2\": ShowText cut to 20 characters");
    const QString showH3 = QStringLiteral("HolderNo \"H3\": HolderName cut to 40 characters, ShowText cut to 20 characters");
    const QString nameD2 = QStringLiteral("DepartmentNo \"D2\": DepartmentName cut to 20 characters");
    const QString nameD3 = QStringLiteral("DepartmentNo \"D3\": DepartmentName cut to 20 characters");
    qz::accessimport::DataRows rows;
    rows.departments = {{"D2", "Quality Assurance Section", "Quality Assurance Section"},
                        {"D3", "Research & Development Lab", "Research & Development Lab"}};
    rows.holders = {{"H2", "Bartholomew Fitzgerald-Smyth", "D2"},
                    {"H3", "Ōkubo-Takahashi Hanako Mikoto Yamauchi 𠀋田 Kei", "D3"},
                    {"H4", "Dan", "D3"}};
    const struct {
        bool over;
        StepCounts departments, holders;
        QStringList departmentRows, holderRows;
    } cases[] = {
        {false,
         {1, 0, 1, 0, 0, {}, 1, {nameD3}},
         {2, 0, 1, 0, 0, {}, 1, {showH3}},
         {"D2|Old|Old", "D3|Research_&_Developme|Research_&_Development_Lab"},
         {"H2|Old|Old", "H3|Ōkubo-Takahashi_Hanako_Mikoto_Yamauchi_𠀋|Ōkubo-Takahashi_Hana", "H4|Dan|Dan"}},
        {true,
         {1, 1, 0, 0, 0, {}, 2, {nameD2, nameD3}},
         {2, 1, 0, 0, 0, {}, 2, {showH2, showH3}},
         {"D2|Quality_Assurance_Se|Quality_Assurance_Section", "D3|Research_&_Developme|Research_&_Development_Lab"},
         {"H2|Bartholomew_Fitzgerald-Smyth|Bartholomew_Fitzgera",
          "H3|Ōkubo-Takahashi_Hanako_Mikoto_Yamauchi_𠀋|Ōkubo-Takahashi_Hana", "H4|Dan|Dan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over ? "over" : "without over");
        storeOnly(db, "INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description) VALUES ('D2', 'Old', 'Old');\n"
                      "INSERT INTO HolderData (HolderNo, HolderName, ShowText) VALUES ('H2', 'Old', 'Old');\n");
        qz::accessimport::DataCounts counts;
        QString error;
        ASSERT_TRUE(importRows(db, rows, c.over, &counts, &error)) << error.toStdString();
        EXPECT_EQ(counts.departments, c.departments);
        EXPECT_EQ(counts.holders, c.holders);
        EXPECT_EQ(sortedRows(db, "SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData"), c.departmentRows);
        EXPECT_EQ(sortedRows(db, "SELECT HolderNo, HolderName, ShowText FROM HolderData"), c.holderRows);
    }
}

} // namespace qztest
