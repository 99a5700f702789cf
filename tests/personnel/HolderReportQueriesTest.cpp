// The holder list and card-label SELECTs run on the database as the report engine runs them:
// named placeholders bound from the query's values.
#include "HolderDatabase.h"
#include "HolderReportQueries.h"

#include "qz/pickers/BatchList.h"

using namespace qz::personnel;

namespace {

class HolderReportQueriesTest : public personneltest::HolderDatabaseTest {
protected:
    void SetUp() override
    {
        HolderDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Sales'), ('D2', 'Works')");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')");
        exec("INSERT INTO OccupationType (TypeNo, TypeName, PicNoV, PicNoH) VALUES ('Y1', 'Both', 'PV', 'PH'), "
             "('Y2', 'Upright', 'PV', '')");
        exec("INSERT INTO CardPicture (PicNo, PicName) VALUES ('PV', 'V'), ('PH', 'H')");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
             "('H1', 'a', 'D1', 'T1', 'Y1', 1), ('H2', 'b', 'D2', 'T1', 'Y2', 1), ('H3', 'c', 'D1', 'T1', 'Y1', 0), "
             "('H4', 'd', 'D9', 'T1', 'Y1', 1), ('H5', 'e', 'D2', 'T1', 'Y1', 1), ('O''Neil', 'f', 'D2', 'T1', 'Y1', 1)");
    }
    QStringList holdersOf(const ReportQuery& query)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(query.sql)) << q.lastError().text().toStdString();
        for (const auto& [name, value] : query.parameters)
            q.bindValue(QLatin1Char(':') + name, value);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList holders;
        while (q.next())
            holders << q.value(QStringLiteral("HolderNo")).toString();
        return holders;
    }
};

TEST_F(HolderReportQueriesTest, HolderListByDepartmentServiceAndVisibleDepartments)
{
    EXPECT_EQ(holdersOf(holderListQuery("", false, {})), QStringList({"H1", "H3", "H2", "H5", "O'Neil"}));
    EXPECT_EQ(holdersOf(holderListQuery("ALL", true, {})), QStringList({"H1", "H2", "H5", "O'Neil"}));
    EXPECT_EQ(holdersOf(holderListQuery("d2", false, {})), QStringList({"H2", "H5", "O'Neil"}));
    EXPECT_EQ(holdersOf(holderListQuery("", false, {"D1"})), QStringList({"H1", "H3"}));
}

TEST_F(HolderReportQueriesTest, CardLabelsByOrientationBatchAndDepartment)
{
    struct Case {
        const char* what;
        LabelOrientation orientation;
        std::optional<QStringList> batch;
        QString department;
        QStringList visible;
        QStringList printed;
    };
    const Case cases[] = {
        {"vertical", LabelOrientation::Vertical, std::nullopt, "", {}, {"H1", "H2", "H5", "O'Neil"}},
        {"horizontal", LabelOrientation::Horizontal, std::nullopt, "", {}, {"H1", "H5", "O'Neil"}},
        {"department", LabelOrientation::Vertical, std::nullopt, "D1", {}, {"H1"}},
        {"batch", LabelOrientation::Vertical, QStringList({"O'Neil", "H3", "H2"}), "D1", {}, {"H2", "O'Neil"}},
        {"empty batch", LabelOrientation::Vertical, QStringList(), "", {}, {}},
        {"visible departments", LabelOrientation::Horizontal, QStringList({"H1", "H5"}), "", {"D2"}, {"H5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdersOf(cardLabelQuery(c.orientation, c.batch, c.department, c.visible)), c.printed) << c.what;
    // The stored list round-trips into the bound condition.
    const auto stored = qz::pickers::parseBatchList(qz::pickers::formatBatchList({"O'Neil"}));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(holdersOf(cardLabelQuery(LabelOrientation::Vertical, stored, "", {})), QStringList{"O'Neil"});
}

} // namespace
