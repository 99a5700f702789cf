// The attendance reports' holder batch picker, opened as a report's batch button opens it and
// driven by its controls: the stored list round-trips any holder number (one made to look like
// SQL included) and is read back bound, a department adds its holders on service once, Cancel
// keeps the stored list, and a Cancel in the progress box still stores every holder.
#include "AttendanceWindowFixture.h"
#include "ProgressBox.h"

#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"
#include "qz/pickers/HolderBatchPicker.h"

#include <QSqlQuery>

using namespace attendancetest;
using qztest::clickNode;
using qztest::clickRow;

namespace {

const QString kHostile = QStringLiteral("A'); DROP TABLE x; --");

class BatchPickerWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H4', 'Dan', 'D1', 0)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cid', 'D2', 1)"}));
        ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, 'Mal', 'D1', 1)",
                         {kHostile}));
    }

    QWidget* openPicker()
    {
        qz::pickers::HolderBatchPicker::open(db, qz::pickers::attendanceBatchPicker(), nullptr);
        QWidget* picker = window("frmTimeAttendanceBatchShow");
        EXPECT_NE(picker, nullptr);
        return picker;
    }

    QString stored() const
    {
        return qz::IniFile::read(folder->path() + "QZMain.ini", "TimeAttendanceAnalyze", "BrowseHolder");
    }

    // The holders a report in batch mode selects with the stored list, its numbers bound.
    QStringList selectedByList()
    {
        const std::optional<QStringList> numbers = qz::pickers::parseBatchList(stored());
        EXPECT_TRUE(numbers.has_value()) << stored().toStdString();
        if (!numbers)
            return {};
        QSqlQuery query(db);
        query.prepare("SELECT HolderNo FROM HolderData WHERE " + qz::pickers::batchCondition("HolderNo", numbers->size())
                      + " ORDER BY HolderNo");
        for (const QString& number : *numbers)
            query.addBindValue(number);
        EXPECT_TRUE(query.exec());
        QStringList holders;
        while (query.next())
            holders << query.value(0).toString();
        return holders;
    }
};

TEST_F(BatchPickerWindowTest, TheStoredListRoundTripsAnyHolderNumberAndCancelKeepsIt)
{
    QWidget* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(gridColumn(picker, "dbgAttendRule", "HolderNo"), (QStringList{kHostile, "H2", "H3"}));
    clickRow(picker, "dbgAttendRule", kHostile, true);
    clickRow(picker, "dbgAttendRule", "H2", true);
    // Office holds Bob (already chosen) and Dan, who is not on service.
    clickNode(picker, "trvDepartment", "Office", true);
    click(picker, "btnOk");
    EXPECT_EQ(window("frmTimeAttendanceBatchShow"), nullptr);
    EXPECT_EQ(qz::pickers::parseBatchList(stored()), (QStringList{kHostile, "H2"}));
    EXPECT_EQ(selectedByList(), (QStringList{kHostile, "H2"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM HolderData"), "4");

    // A second picker closed with Cancel leaves the list as it was.
    const QString before = stored();
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    clickRow(picker, "dbgAttendRule", "H3", true);
    click(picker, "btnCancelNew");
    EXPECT_EQ(window("frmTimeAttendanceBatchShow"), nullptr);
    EXPECT_EQ(stored(), before);

    // Nothing chosen stores the list that matches no holder.
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    click(picker, "btnOk");
    EXPECT_EQ(stored(), "( '')");
    EXPECT_TRUE(selectedByList().isEmpty());
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(BatchPickerWindowTest, ACancelInTheProgressBoxStillStoresEveryHolder)
{
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, 'Many', 'D2', 1)",
                         {QStringLiteral("M%1").arg(i)}));
    QWidget* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Plant's ten holders and Bob: eleven, more than a list is written without a progress box.
    clickRow(picker, "dbgAttendRule", "H2", true);
    clickNode(picker, "trvDepartment", "Plant", true);
    EXPECT_TRUE(qztest::cancelProgressDuring([&] { click(picker, "btnOk"); }));
    const std::optional<QStringList> numbers = qz::pickers::parseBatchList(stored());
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->size(), 11);
    EXPECT_EQ(numbers->front(), "H2");
}

} // namespace
