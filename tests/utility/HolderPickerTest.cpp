// The holder pickers: the user's departments, the on-service switch, the search, OK and Cancel.
#include "UtilityEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>

using namespace utilitytest;

namespace {

class HolderPickerTest : public UtilityTest {
protected:
    void SetUp() override
    {
        QSqlQuery q(database());
        for (const char* sql : {"DELETE FROM HolderData", "DELETE FROM DepartmentData", "DELETE FROM UserRightDept",
                                "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Sales'), ('D2', 'Works')",
                                "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                                "('H1', 'Ann', 'D1', 1), ('H2', 'Bob', 'D1', 0), ('O''B', 'Olga', 'D2', 1), "
                                "('H9', 'Nobody', 'DX', 1)"})
            ASSERT_TRUE(q.exec(sql)) << sql;
    }
    void TearDown() override
    {
        QSqlQuery q(database());
        q.exec("DELETE FROM UserRightDept");
    }

    static QStringList shownHolders(QDialog& dialog)
    {
        QStringList numbers;
        const QAbstractItemModel* model = dialog.findChild<QTableView*>("dgHolderData")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->index(row, 0).data().toString();
        return numbers;
    }
};

TEST_F(HolderPickerTest, ListsHoldersWithADepartmentAndReturnsTheChosenOne)
{
    QStringList seen;
    QStringList onService;
    QStringList titles;
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        const QAbstractItemModel* model = dialog.findChild<QTableView*>("dgHolderData")->model();
        for (int column = 0; column < model->columnCount(); ++column)
            titles << model->headerData(column, Qt::Horizontal).toString();
        auto* punch = dialog.findChild<QCheckBox*>("chkShowPunch");
        punch->setChecked(false);
        punch->click(); // on
        onService = shownHolders(dialog);
        punch->click(); // off again
        seen = shownHolders(dialog);
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText(" O'B ");
        dialog.findChild<QAbstractButton*>("btnScan")->click();
        dialog.findChild<QAbstractButton*>("btnOk")->click();
    });
    EXPECT_STREQ(utility().SelectHolder(), "O'B");
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(seen, QStringList({"H1", "H2", "O'B"})) << "a holder without a known department is not listed";
    EXPECT_EQ(onService, QStringList({"H1", "O'B"}));
    EXPECT_TRUE(titles.contains("Holder No.")) << "captions, not column names: " << titles.join(", ").toStdString();
}

TEST_F(HolderPickerTest, ShowsOnlyTheUsersDepartmentsAndCancelChoosesNothing)
{
    QSqlQuery q(database());
    // Without the user-right library the logged-in user's id is the empty text.
    ASSERT_TRUE(q.exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('', 'D2')"));
    int departmentNodes = -1;
    QStringList seen;
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        departmentNodes = dialog.findChild<QTreeWidget*>("trvDepartment")->topLevelItem(0)->childCount();
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText("H1");
        dialog.findChild<QAbstractButton*>("btnScan")->click();
        seen = shownHolders(dialog);
        dialog.findChild<QAbstractButton*>("btnCancel")->click();
    });
    EXPECT_STREQ(utility().SelectHolderPro(), "");
    EXPECT_EQ(departmentNodes, 1);
    EXPECT_TRUE(seen.isEmpty()) << "the search keeps to the user's departments";
}

// Department rights that cannot be read list no department and no holder, never all of them.
TEST_F(HolderPickerTest, UnreadableDepartmentRightsListNoHolder)
{
    QSqlQuery q(database());
    ASSERT_TRUE(q.exec("ALTER TABLE UserRightDept RENAME TO UserRightDeptAway"));
    int departmentNodes = -1;
    QStringList listed{"<not shown>"};
    QStringList found{"<not shown>"};
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        departmentNodes = dialog.findChild<QTreeWidget*>("trvDepartment")->topLevelItem(0)->childCount();
        listed = shownHolders(dialog);
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText("H1");
        dialog.findChild<QAbstractButton*>("btnScan")->click();
        found = shownHolders(dialog);
        dialog.findChild<QAbstractButton*>("btnCancel")->click();
    });
    EXPECT_STREQ(utility().SelectHolderPro(), "");
    ASSERT_TRUE(q.exec("ALTER TABLE UserRightDeptAway RENAME TO UserRightDept"));
    EXPECT_EQ(departmentNodes, 0);
    EXPECT_EQ(listed, QStringList());
    EXPECT_EQ(found, QStringList());
}

} // namespace
