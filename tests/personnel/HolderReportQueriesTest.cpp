// The holder list and card-label SELECTs run on the database as the report engine runs them:
// named placeholders bound from the query's values.
#include "HolderDatabase.h"
#include "HolderReportQueries.h"
#include "HolderTextFile.h"

#include "qz/pickers/BatchList.h"

#include <QBuffer>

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
    // The holders a query lists, by HolderNo; names, when given, receives each one's department,
    // title and type names joined by "|".
    QStringList holdersOf(const ReportQuery& query, QStringList* names = nullptr)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(query.sql)) << q.lastError().text().toStdString();
        for (const auto& [name, value] : query.parameters)
            q.bindValue(QLatin1Char(':') + name, value);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList holders;
        while (q.next()) {
            holders << q.value(QStringLiteral("HolderNo")).toString();
            if (names)
                *names << QStringList{q.value(QStringLiteral("DepartmentName")).toString(),
                                      q.value(QStringLiteral("TitleName")).toString(),
                                      q.value(QStringLiteral("TypeName")).toString()}
                              .join(u'|');
        }
        return holders;
    }
};

TEST_F(HolderReportQueriesTest, HolderListByDepartmentServiceAndVisibleDepartments)
{
    // H4's department has no row: listed all the same, last (by department number).
    QStringList names;
    EXPECT_EQ(holdersOf(holderListQuery("", false, {}), &names), QStringList({"H1", "H3", "H2", "H5", "O'Neil", "H4"}));
    EXPECT_EQ(names.last(), "|Clerk|Both");
    EXPECT_EQ(holdersOf(holderListQuery("ALL", true, {})), QStringList({"H1", "H2", "H5", "O'Neil", "H4"}));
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
        {"vertical", LabelOrientation::Vertical, std::nullopt, "", {}, {"H1", "H2", "H5", "O'Neil", "H4"}},
        // H2's type has no horizontal picture: his label prints without one.
        {"horizontal", LabelOrientation::Horizontal, std::nullopt, "", {}, {"H1", "H2", "H5", "O'Neil", "H4"}},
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
    // The holders named for a label without picture.
    EXPECT_EQ(holdersOf(labelPictureMissingQuery(LabelOrientation::Horizontal, std::nullopt, "", {})), QStringList{"H2"});
    EXPECT_EQ(holdersOf(labelPictureMissingQuery(LabelOrientation::Vertical, std::nullopt, "", {})), QStringList());
}

// Holders as the text import writes them, without department, title or type, are on the holder
// list with those names empty, and once on service they get card labels (without a picture,
// their type naming none) and are not named for a missing picture.
TEST_F(HolderReportQueriesTest, HoldersAsTheImportWritesThemAreListedWithBlankNames)
{
    QByteArray bytes("I1,Ivy\r\nI2,Jon\r\n");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    HolderFileReader file(buffer);
    const std::optional<HolderImportPlan> plan = planHolderImport(file, "12", ',');
    ASSERT_TRUE(plan.has_value());
    QString error;
    const std::optional<HolderImportResult> imported = importHolders(db, file, *plan, false, {}, {}, &error);
    ASSERT_TRUE(imported.has_value()) << error.toStdString();
    ASSERT_EQ(imported->added, 2);

    QStringList names;
    EXPECT_EQ(holdersOf(holderListQuery("", false, {}), &names),
              QStringList({"I1", "I2", "H1", "H3", "H2", "H5", "O'Neil", "H4"}));
    EXPECT_EQ(names.mid(0, 3), QStringList({"||", "||", "Sales|Clerk|Both"}));
    EXPECT_EQ(holdersOf(holderExportQuery("", false, {})).mid(0, 2), QStringList({"I1", "I2"}));
    EXPECT_EQ(holdersOf(cardLabelQuery(LabelOrientation::Vertical, std::nullopt, "", {})),
              QStringList({"H1", "H2", "H5", "O'Neil", "H4"}))
        << "the import leaves new holders off service";

    exec("UPDATE HolderData SET PunchCard = 1 WHERE HolderNo IN ('I1', 'I2')");
    for (const LabelOrientation orientation : {LabelOrientation::Vertical, LabelOrientation::Horizontal}) {
        names.clear();
        EXPECT_EQ(holdersOf(cardLabelQuery(orientation, std::nullopt, "", {}), &names),
                  QStringList({"I1", "I2", "H1", "H2", "H5", "O'Neil", "H4"}));
        EXPECT_EQ(names.mid(0, 2), QStringList({"||", "||"}));
        EXPECT_FALSE(holdersOf(labelPictureMissingQuery(orientation, std::nullopt, "", {})).contains("I1"));
    }
    EXPECT_EQ(holdersOf(cardLabelQuery(LabelOrientation::Vertical, QStringList({"I2"}), "", {})), QStringList{"I2"});
}

} // namespace
