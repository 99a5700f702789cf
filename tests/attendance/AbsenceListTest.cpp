// The absence view's list read from a small site: which records each filter and period lists,
// the report's order after a column title click, and the holders the view offers.
#include "AbsenceList.h"

#include "EngineDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

class AbsenceList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Ann','D01',1), "
            "('H2','Bob','D02',1), ('H3','Cy','D01',0), ('H4','Di','D99',1);\n"
            // Listed: H1's LA and XX (the period's first and last day), H2's SH. Left out: a
            // normal day, a type not shown by the view, a code without a type, days outside the
            // period, a holder off service, one without a department and one without a row.
            "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES "
            "('H1','2024-03-01','LA',30), ('H1','2024-03-31','XX',120), ('H2','2024-03-10','SH',480), "
            "('H1','2024-03-15','VV',5), ('H1','2024-03-16','CS',5), ('H1','2024-03-17','ZZ',5), "
            "('H1','2024-04-01','LA',5), ('H1','2024-02-29','LA',5), ('H3','2024-03-02','LA',10), "
            "('H4','2024-03-03','LA',10), ('H9','2024-03-04','LA',10);"), &error)) << qPrintable(error);
    }

    // HolderNo|AttendNo|ArrangeDate of each listed record.
    QStringList listed(const AbsenceQuery& list, const QDate& from = {2024, 3, 1}, const QDate& to = {2024, 3, 31})
    {
        QSqlQuery query(database.db());
        QString error;
        EXPECT_TRUE(openAbsenceList(query, list, from, to, &error)) << qPrintable(error);
        QStringList rows;
        while (query.next())
            rows << QStringList{query.value("HolderNo").toString(), query.value("AttendNo").toString(),
                                query.value("ArrangeDate").toDate().toString(Qt::ISODate)}
                        .join(u'|');
        return rows;
    }

    qztest::EngineDatabase database;
};

} // namespace

TEST_F(AbsenceList, ListsTheShownAbsencesOfOnServiceHoldersOfTheChosenDepartments)
{
    struct Case { const char* name; AbsenceFilter filter; QDate from; QDate to; QStringList rows; };
    const QDate first(2024, 3, 1), last(2024, 3, 31);
    const Case cases[] = {
        // By department name: Office before Works.
        {"every department", {}, first, last, {"H2|SH|2024-03-10", "H1|LA|2024-03-01", "H1|XX|2024-03-31"}},
        {"the user's departments", {{}, {"D01"}, {}, {}}, first, last, {"H1|LA|2024-03-01", "H1|XX|2024-03-31"}},
        {"one department", {"D02", {"D01", "D02"}, {}, {}}, first, last, {"H2|SH|2024-03-10"}},
        // One taken from the user since the window listed it: nothing.
        {"one department outside the user's", {"D02", {"D01"}, {}, {}}, first, last, {}},
        {"one holder", {{}, {}, "H1", {}}, first, last, {"H1|LA|2024-03-01", "H1|XX|2024-03-31"}},
        {"one type", {{}, {}, {}, "XX"}, first, last, {"H1|XX|2024-03-31"}},
        {"the last day alone", {}, last, last, {"H1|XX|2024-03-31"}},
        {"typed text is a value", {{}, {}, "H1' OR '1'='1", {}}, first, last, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(absenceListQuery(c.filter), c.from, c.to), c.rows) << c.name;
}

// The report prints the records the list read, each once, every column as text, in its own
// order: by department number, then by the field of the last title click, then by date.
TEST_F(AbsenceList, TheReportIsOrderedByDepartmentThenByTheClickedFieldThenByDate)
{
    QSqlQuery query(database.db());
    ASSERT_TRUE(openAbsenceList(query, absenceListQuery({}), {2024, 3, 1}, {2024, 3, 31}));
    std::vector<QSqlRecord> rows;
    while (query.next())
        rows.push_back(query.record());
    const QSqlRecord fields = query.record();
    struct Case { const char* sort; QStringList order; };
    const Case cases[] = {
        {"", {"H1|LA", "H1|XX", "H2|SH"}},
        {"HolderNo DESC", {"H1|LA", "H1|XX", "H2|SH"}},
        {"TotalTime", {"H1|LA", "H1|XX", "H2|SH"}},        // 30 before 120: numbers by value
        {"TotalTime DESC", {"H1|XX", "H1|LA", "H2|SH"}},
        {"HolderName DESC", {"H1|LA", "H1|XX", "H2|SH"}},
        {"ArrangeDate", {"H1|LA", "H1|XX", "H2|SH"}},
        {"ArrangeDate DESC", {"H1|XX", "H1|LA", "H2|SH"}},
        {"DataNo; DELETE", {"H1|LA", "H1|XX", "H2|SH"}},   // not a shown field: no such key
    };
    for (const Case& c : cases) {
        const qz::reportdata::RecordSet report = absenceReportRecords(fields, rows, QString::fromLatin1(c.sort));
        QStringList order;
        for (int row = 0; row < report.rowCount(); ++row)
            order << report.value(row, "HolderNo") + u'|' + report.value(row, "AttendNo");
        EXPECT_EQ(order, c.order) << c.sort;
    }
    const qz::reportdata::RecordSet report = absenceReportRecords(fields, rows, {});
    ASSERT_EQ(int(report.fields().size()), fields.count());
    EXPECT_EQ(report.row(1).mid(0, 9), QStringList({"H1", "Ann", "Absent", "", "2024-03-31", "", "", "", "120"}));
    EXPECT_EQ(report.value(1, "DepartmentName"), "Works");
}

TEST_F(AbsenceList, TheHolderListKeepsToOnServiceHoldersOfTheChosenDepartments)
{
    struct Case { const char* name; AbsenceFilter filter; QStringList holders; };
    const Case cases[] = {
        {"every department", {}, {"H1", "H2", "H4"}},
        {"the user's departments", {{}, {"D02"}, {}, {}}, {"H2"}},
        {"one department", {"D01", {}, {}, {}}, {"H1"}},
    };
    for (const Case& c : cases) {
        QSqlQuery query(database.db());
        ASSERT_TRUE(qz::records::runQuery(query, absenceHolderStatement(c.filter)));
        QStringList holders;
        while (query.next())
            holders << query.value(0).toString();
        EXPECT_EQ(holders, c.holders) << c.name;
    }
}
