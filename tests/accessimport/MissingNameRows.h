#pragma once
// Source files of the GAVREL and TORMIX builds in which departments and holders have no name
// (NULL), and what the department, holder and card copy makes of them on every database, with
// and without the "over" choice: a missing name is taken as an empty one. Every source is read
// twice, once with the names NULL and once with them empty, and both give the same rows.
//
// GAVREL imports the nameless holders with empty names. TORMIX reads only the cards that name
// their holder, so a nameless holder is not read at all, nor its card; its departments are
// imported with empty names as in GAVREL.
#include "KeyAndNameRows.h"
#include "SourceFixture.h"

#include "qz/accessimport/DataImport.h"

#include <QString>
#include <QStringList>

namespace qztest {

// Department D2 and holder H4 are stored with the name "Old"; the source names neither them nor
// the new department D3 and holder H5. missing: the SQL of the missing name ("NULL" or "''").
inline QString missingNameSource(qz::accessimport::Build build, const char* missing)
{
    const char* const gavrel = R"(CREATE TABLE DepartmentData (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE HolderData (HolderNo TEXT, JobTitle TEXT, HolderName TEXT, DepartmentNo TEXT, GetCardNo TEXT);
CREATE TABLE CardData (CardNo INTEGER, CardID TEXT, GetCardHolder TEXT);
INSERT INTO DepartmentData VALUES ('D1', 'Sales');
INSERT INTO DepartmentData VALUES ('D2', %1);
INSERT INTO DepartmentData VALUES ('D3', %1);
INSERT INTO HolderData VALUES ('H1', 'J1', 'Ann', 'D1', '100');
INSERT INTO HolderData VALUES ('H4', 'J4', %1, 'D2', '104');
INSERT INTO HolderData VALUES ('H5', 'J5', %1, 'D3', '105');
INSERT INTO CardData VALUES (100, '1', 'H1');
INSERT INTO CardData VALUES (104, '4', 'H4');
INSERT INTO CardData VALUES (105, '5', 'H5');
)";
    const char* const tormix = R"(CREATE TABLE Department (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE Card (CardNo INTEGER, CardID TEXT, Staff TEXT, Holder TEXT, DepartmentNo TEXT);
INSERT INTO Department VALUES ('D1', 'Sales');
INSERT INTO Department VALUES ('D2', %1);
INSERT INTO Department VALUES ('D3', %1);
INSERT INTO Card VALUES (100, '1', 'H1', 'Ann', 'D1');
INSERT INTO Card VALUES (104, '4', 'H4', %1, 'D2');
INSERT INTO Card VALUES (105, '5', 'H5', %1, 'D3');
)";
    return QString::fromUtf8(build == qz::accessimport::Build::GAVREL ? gavrel : tormix).arg(QLatin1String(missing));
}

// An SQLite file in folder holding the script, opened as the build's source of the data import.
inline std::unique_ptr<qz::accessimport::SourceConnection> openSourceFile(qz::accessimport::Build build,
                                                                         const QString& folder, const QString& script)
{
    static int files = 0;
    const QString file = folder + QStringLiteral("/named-source%1.db").arg(++files);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source-maker"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        QString error;
        EXPECT_TRUE(runScript(db, script, &error)) << error.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("source-maker"));
    qz::accessimport::SourceSettings settings;
    settings.path = file;
    auto source = qz::accessimport::makeSourceConnection(build, settings, kReaderProgram,
                                                         qz::accessimport::dataTables(build));
    QString error;
    EXPECT_TRUE(source->open(&error)) << error.toStdString();
    return source;
}

inline void expectMissingNamesTakenAsEmpty(QSqlDatabase& main, const QString& folder)
{
    using namespace qz::accessimport;
    const char* const stored =
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description) VALUES ('D2', 'Old', 'Old');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, ShowText, DepartmentNo) VALUES ('H4', 'Old', 'Old', 'D2');\n";
    const QStringList departments = {"D1|Sales|Sales", "D2||", "D3||"};
    const QStringList departmentsKept = {"D1|Sales|Sales", "D2|Old|Old", "D3||"};
    const struct {
        Build build;
        bool over;
        StepCounts departments, holders, cards;
        QStringList departmentRows, holderRows, cardRows;
    } cases[] = {
        {Build::GAVREL, false, {2, 0, 1, 0, 0}, {2, 0, 1, 0, 0}, {3, 0, 0, 0, 0}, departmentsKept,
         {"H1|Ann|Ann|D1", "H4|Old|Old|D2", "H5|||D3"}, {"100|H1", "104|H4", "105|H5"}},
        {Build::GAVREL, true, {2, 1, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 0}, departments,
         {"H1|Ann|Ann|D1", "H4|||D2", "H5|||D3"}, {"100|H1", "104|H4", "105|H5"}},
        {Build::TORMIX, false, {2, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, departmentsKept,
         {"H1|Ann|Ann|D1", "H4|Old|Old|D2"}, {"100|H1"}},
        {Build::TORMIX, true, {2, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, departments,
         {"H1|Ann|Ann|D1", "H4|Old|Old|D2"}, {"100|H1"}},
    };
    for (const auto& c : cases) {
        for (const char* missing : {"NULL", "''"}) {
            SCOPED_TRACE(QStringLiteral("%1, %2, names %3")
                             .arg(buildName(c.build), QLatin1String(c.over ? "over" : "without over"),
                                  QLatin1String(missing))
                             .toStdString());
            storeOnly(main, stored);
            const auto source = openSourceFile(c.build, folder, missingNameSource(c.build, missing));
            DataSteps steps;
            steps.overDepartments = steps.overHolders = steps.overCards = c.over;
            DataRows rows;
            DataCounts counts;
            QString error;
            ASSERT_TRUE(readDataRows(c.build, source->db(), steps, HolderKey::HolderNo, &rows, &error))
                << error.toStdString();
            ASSERT_TRUE(importData(main, rows, steps, {"D", "T", "Y"}, QDate(2026, 12, 13), &counts, &error))
                << error.toStdString();
            EXPECT_EQ(counts.departments, c.departments);
            EXPECT_EQ(counts.holders, c.holders);
            EXPECT_EQ(counts.cards, c.cards);
            EXPECT_EQ(sortedRows(main, "SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData"),
                      c.departmentRows);
            EXPECT_EQ(sortedRows(main, "SELECT HolderNo, HolderName, ShowText, DepartmentNo FROM HolderData"),
                      c.holderRows);
            EXPECT_EQ(sortedRows(main, "SELECT CardNo, HolderNo FROM CardData"), c.cardRows);
        }
    }
}

} // namespace qztest
