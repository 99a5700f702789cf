// The holder window's Batch Setting: the batch picker of the card labels, opened once however
// often the button is pressed. Its stored list round-trips any holder number (one made to look
// like SQL included), Cancel keeps it, and the picker goes with the holder window.
#include "PersonnelFixture.h"

#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace personneltest;

namespace {

const QString kHostile = QStringLiteral("A'); DROP TABLE x; --");

class BatchSettingTest : public PersonnelTest {
protected:
    QString stored() const { return qz::IniFile::read(folder->path() + "QZMain.ini", "QZHolderLabel", "BrowseHolder"); }

    int pickersOpen() const
    {
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += widget->objectName() == "frmBatchShow" && widget->isVisible() ? 1 : 0;
        return open;
    }
};

TEST_F(BatchSettingTest, TheStoredListRoundTripsAnyHolderNumberAndCancelKeepsIt)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, 'Mal', 'D1', 1)", {kHostile});
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D1', 1), "
         "('H3', 'Off', 'D1', 0)");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    click(form, "btnBatchSet");
    click(form, "btnBatchSet");
    EXPECT_EQ(pickersOpen(), 1);
    QWidget* picker = window("frmBatchShow");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(gridColumn(picker, "dbgAttendRule", "HolderNo"), (QStringList{kHostile, "H2"}));
    clickRow(picker, "dbgAttendRule", kHostile, true);
    click(picker, "btnOk");
    EXPECT_EQ(window("frmBatchShow"), nullptr);
    EXPECT_EQ(qz::pickers::parseBatchList(stored()), QStringList{kHostile});
    EXPECT_EQ(value("SELECT COUNT(*) FROM HolderData"), "3");

    // Cancel keeps the list; a department adds only its holders on service.
    const QString before = stored();
    click(form, "btnBatchSet");
    picker = window("frmBatchShow");
    ASSERT_NE(picker, nullptr);
    clickRow(picker, "dbgAttendRule", "H2", true);
    click(picker, "btnCancelNew");
    EXPECT_EQ(stored(), before);
    click(form, "btnBatchSet");
    picker = window("frmBatchShow");
    ASSERT_NE(picker, nullptr);
    clickNode(picker, "trvDepartment", "Office", true);
    click(picker, "btnOk");
    EXPECT_EQ(qz::pickers::parseBatchList(stored()), (QStringList{kHostile, "H2"}));

    // An open picker goes when the holder window closes.
    click(form, "btnBatchSet");
    QPointer<QWidget> open = window("frmBatchShow");
    ASSERT_FALSE(open.isNull());
    closeWindow(form);
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(shownMessages().isEmpty());
}

} // namespace
