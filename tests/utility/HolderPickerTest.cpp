// The holder pickers: the user's departments, the on-service switch, the search, the list's
// refresh, moves, title sort and wheel, OK and Cancel.
#include "UtilityEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace utilitytest;

namespace {

class HolderPickerTest : public UtilityTest {
protected:
    void SetUp() override
    {
        // D1 holds H1 and H2, of whom H2 has PunchCard 0, and D2 holds O'B, whose quote is doubled
        // for SQL. H9 belongs to DX, which has no department row, so no picker may list it.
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
        // Rights left behind would narrow the pickers of later tests on this database that do not
        // clear the table themselves.
        QSqlQuery q(database());
        q.exec("DELETE FROM UserRightDept");
    }

    // Reads the holder numbers from the model the grid shows, row by row, so the result also tells
    // the current sort order.
    static QStringList shownHolders(QDialog& dialog)
    {
        QStringList numbers;
        const QAbstractItemModel* model = dialog.findChild<QTableView*>("dgHolderData")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->index(row, 0).data().toString();
        return numbers;
    }
    // Gives -1 when the grid has no current row.
    static int currentRow(QDialog& dialog) { return dialog.findChild<QTableView*>("dgHolderData")->currentIndex().row(); }
    // A missing button is recorded as a failure without ending the script, so the later steps that
    // close the dialog still run.
    static void click(QDialog& dialog, const char* name)
    {
        auto* button = dialog.findChild<QAbstractButton*>(name);
        if (!button) {
            ADD_FAILURE() << "no button " << name;
            return;
        }
        button->click();
    }
};

TEST_F(HolderPickerTest, ListsHoldersWithADepartmentAndReturnsTheChosenOne)
{
    QStringList seen;
    QStringList onService;
    QStringList titles;
    // SelectHolder returns only when its dialog closes. The script is therefore set up before the
    // call and ends with a button that closes the picker, and what it reads is checked afterwards.
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        const QAbstractItemModel* model = dialog.findChild<QTableView*>("dgHolderData")->model();
        for (int column = 0; column < model->columnCount(); ++column)
            titles << model->headerData(column, Qt::Horizontal).toString();
        auto* punch = dialog.findChild<QCheckBox*>("chkShowPunch");
        // Starting from off makes the first click switch on, whatever state the picker opened
        // with. The clicks matter because setChecked does not emit clicked.
        punch->setChecked(false);
        punch->click(); // on
        onService = shownHolders(dialog);
        punch->click(); // off again
        seen = shownHolders(dialog);
        // The spaces must be trimmed and the quote must not break the search, since OK is expected
        // to return exactly O'B.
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
        // The first top-level item is the root, and its children are the departments. Of D1 and D2
        // only D2 is granted, so one child is expected.
        departmentNodes = dialog.findChild<QTreeWidget*>("trvDepartment")->topLevelItem(0)->childCount();
        // H1 exists but belongs to D1, which the user may not see.
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText("H1");
        dialog.findChild<QAbstractButton*>("btnScan")->click();
        seen = shownHolders(dialog);
        dialog.findChild<QAbstractButton*>("btnCancel")->click();
    });
    EXPECT_STREQ(utility().SelectHolderPro(), "");
    EXPECT_EQ(departmentNodes, 1);
    EXPECT_TRUE(seen.isEmpty()) << "the search keeps to the user's departments";
}

// A department taken from the user while the picker is open lists its holders no more, neither
// under the root at Refresh nor by a search.
TEST_F(HolderPickerTest, ADepartmentTakenFromTheUserMeanwhileListsNobody)
{
    QSqlQuery q(database());
    ASSERT_TRUE(q.exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('', 'D1'), ('', 'D2')"));
    QStringList before;
    QStringList refreshed;
    // This start value differs from an empty list, so the check at the end cannot pass when the
    // script never got as far as the search.
    QStringList found{"<not shown>"};
    QStringList nodes;
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        before = shownHolders(dialog);
        // The right is removed after the picker has filled its list, so the steps below show
        // whether it reads the rights again.
        QSqlQuery revoke(database());
        ASSERT_TRUE(revoke.exec("DELETE FROM UserRightDept WHERE DepartmentNo = 'D2'"));
        dialog.findChild<QAbstractButton*>("btnRefresh")->click();
        refreshed = shownHolders(dialog);
        const QTreeWidgetItem* root = dialog.findChild<QTreeWidget*>("trvDepartment")->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            nodes << root->child(i)->text(0);
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText("O'B");
        dialog.findChild<QAbstractButton*>("btnScan")->click();
        found = shownHolders(dialog);
        dialog.findChild<QAbstractButton*>("btnCancel")->click();
    });
    EXPECT_STREQ(utility().SelectHolderPro(), "");
    // O'B has to be listed at first, or its absence after Refresh would prove nothing.
    EXPECT_TRUE(before.contains("O'B"));
    EXPECT_FALSE(refreshed.contains("O'B"));
    EXPECT_EQ(nodes, QStringList({"Sales"})) << "Refresh takes the department's node away";
    EXPECT_EQ(found, QStringList());
}

// Department rights that cannot be read list no department and no holder, never all of them.
TEST_F(HolderPickerTest, UnreadableDepartmentRightsListNoHolder)
{
    QSqlQuery q(database());
    // With the table renamed, reading the rights fails while the departments and holders
    // themselves can still be read.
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
    // The table gets its name back before the results are checked, because TearDown and the next
    // SetUp delete from it.
    ASSERT_TRUE(q.exec("ALTER TABLE UserRightDeptAway RENAME TO UserRightDept"));
    EXPECT_EQ(departmentNodes, 0);
    EXPECT_EQ(listed, QStringList());
    EXPECT_EQ(found, QStringList());
}

TEST_F(HolderPickerTest, RefreshMovesSortsByTitleAndWheelAndAnEmptyListRefusesOk)
{
    QTemporaryDir folder;
    const QString soundLog = folder.filePath("sounds.log");
    // Names the file in which the sounds are looked up at the end. The variable is unset once the
    // picker has closed, so that later tests do not log there.
    qputenv("QZ_SOUND_LOG", QFile::encodeName(soundLog));
    bool openAfterEmptyOk = false;
    QStringList refreshed;
    QList<int> rows;
    QStringList descending;
    QStringList ascending;
    ModalScript script("frmSelectHolder", [&](QDialog& dialog) {
        // The on-service switch is on before Refresh. H2, which has PunchCard 0, can only be in
        // the refreshed list if Refresh lifts that limit as well.
        auto* punch = dialog.findChild<QCheckBox*>("chkShowPunch");
        if (!punch->isChecked())
            punch->click();
        // No holder has this number, so the list is empty when OK is clicked.
        dialog.findChild<QLineEdit*>("edtHolderNo")->setText("NOBODY");
        click(dialog, "btnScan");
        click(dialog, "btnOk");
        openAfterEmptyOk = dialog.isVisible();
        click(dialog, "btnRefresh");
        refreshed = shownHolders(dialog);
        // With three rows this visits 2, 1, 0 and 1, so the wheel steps below start from the
        // middle row and can go either way.
        for (const char* button : {"btnLast", "btnPrev", "btnFirst", "btnNext"}) {
            click(dialog, button);
            rows << currentRow(dialog);
        }
        auto* grid = dialog.findChild<QTableView*>("dgHolderData");
        // One notch of a wheel is 120. Turning down moves from row 1 to row 2, and the two turns
        // up go back to 1 and then 0.
        for (const int delta : {-120, 120, 120}) {
            const QPointF at(grid->viewport()->rect().center());
            QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
            rows << currentRow(dialog);
        }
        QHeaderView* header = grid->horizontalHeader();
        // The middle of the second title, in the coordinates of the header's viewport, to which
        // the click is sent. Staying clear of the edges avoids grabbing the resize handle.
        const QPoint nameTitle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameTitle);
        // The names are Ann (H1), Bob (H2) and Olga (O'B), so descending by name gives O'B, H2,
        // H1.
        descending = shownHolders(dialog);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameTitle);
        ascending = shownHolders(dialog);
        // The list is ascending again, so the last row is O'B, the number the picker has to
        // return.
        click(dialog, "btnLast");
        click(dialog, "btnOk");
    });
    const QString chosen = QString::fromUtf8(utility().SelectHolderPro());
    qunsetenv("QZ_SOUND_LOG");
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(chosen, "O'B");
    EXPECT_TRUE(openAfterEmptyOk) << "OK with no holder listed keeps the picker open";
    EXPECT_EQ(refreshed, QStringList({"H1", "H2", "O'B"})) << "every holder with a department, punching or not";
    EXPECT_EQ(rows, QList<int>({2, 1, 0, 1, 2, 1, 0}));
    EXPECT_EQ(descending, QStringList({"O'B", "H2", "H1"})) << "the first title click sorts descending";
    EXPECT_EQ(ascending, QStringList({"H1", "H2", "O'B"}));
    QFile log(soundLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole log is compared in order, so an additional or missing sound fails too. The empty
    // piece after a final line break is skipped.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"Question", "Ok", "Click", "Click", "Click", "Click", "Click", "Click", "Click"}));
}

} // namespace
