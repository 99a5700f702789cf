// The holder list report, the holder window's Print and the card labels, checked through the
// rows the report engine receives.
#include "PersonnelFixture.h"

#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace personneltest;

namespace {

class HolderPrintTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Sales'), ('D2', 'Works'), "
             "('D3', 'Empty')");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')");
        exec("INSERT INTO OccupationType (TypeNo, TypeName, PicNoV, PicNoH) VALUES ('Y1', 'Both', 'PV', 'PH'), "
             "('Y2', 'Upright', 'PV', ''), ('Y3', 'Gone', 'DELETED', 'DELETED')");
        exec("INSERT INTO CardPicture (PicNo, PicName) VALUES ('PV', 'Vertical'), ('PH', 'Horizontal')");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
             "('H1', 'Ann', 'D1', 'T1', 'Y1', 1), ('H2', 'Bob', 'D2', 'T1', 'Y2', 1), ('H3', 'Cy', 'D1', 'T1', 'Y1', 0), "
             "('H4', 'Dee', 'D9', 'T1', 'Y1', 1), ('H5', 'Eve', 'D2', 'T1', 'Y1', 1), ('H6', 'Fay', 'D1', 'T1', 'Y3', 1)");
    }
    // One column of the rows a report received.
    QStringList reportColumn(const QString& templateBase, int column) const
    {
        QStringList values;
        for (const QJsonValue& row : reportRows(templateBase))
            values << row.toArray().at(column).toString();
        return values;
    }
    QStringList reportHolders(const QString& templateBase) const { return reportColumn(templateBase, 3); }
    QStringList labelHolders(const QString& templateBase) const { return reportColumn(templateBase, 4); }
    void storeBatch(const QString& text) const
    {
        ASSERT_TRUE(qz::IniFile::write(folder->path() + "QZMain.ini", "QZHolderLabel", "BrowseHolder", text));
    }
    // Opens the card-label dialog from the holder window and drives it.
    void printLabels(QWidget* holders, const std::function<void(QWidget*)>& drive)
    {
        whenModal([drive](QWidget* dialog) {
            ASSERT_EQ(dialog->objectName(), "frmPrintOption");
            drive(dialog);
            if (dialog->isVisible())
                click(dialog, "btnExit");
        });
        click(holders, "btnLabel");
    }
};

TEST_F(HolderPrintTest, ReportWindowListsAllOrOneDepartment)
{
    ASSERT_EQ(run("ShowHolderReport"), 1);
    QWidget* form = window("frmHolderReport");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "edDepartment"), QStringList({"Sales", "Works", "Empty"}));
    click(form, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H1", "H3", "H6", "H2", "H5", "H4"}))
        << "on and off service, ordered by department; a holder without department row too";
    click(form, "rbDepartment");
    chooseItem(form, "edDepartment", 1);
    click(form, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H2", "H5"}));
    closeWindow(form);

    logInUser("viewer", {{"BasicDataHolderR", 0x01}});
    ASSERT_EQ(run("ShowHolderReport"), 1);
    form = window("frmHolderReport");
    EXPECT_FALSE(enabled(form, "btnView")) << "without the print right";
    closeWindow(form);
}

// Before any department exists (holders imported into a new site), "ALL Department" lists every
// holder with a blank department; "By Department" has none to choose.
TEST_F(HolderPrintTest, ReportWindowListsEveryHolderBeforeAnyDepartmentExists)
{
    exec("DELETE FROM DepartmentData");
    ASSERT_EQ(run("ShowHolderReport"), 1);
    QWidget* form = window("frmHolderReport");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "edDepartment"), QStringList());
    click(form, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H1", "H3", "H6", "H2", "H5", "H4"}));
    EXPECT_EQ(reportColumn("HolderData", 0), QStringList({"", "", "", "", "", ""}));
    EXPECT_TRUE(shownMessages().isEmpty());
    click(form, "rbDepartment");
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList{"NoHolderToPrint"});
    closeWindow(form);
}

TEST_F(HolderPrintTest, ReportWindowOffersOnlyThePermittedDepartments)
{
    // A user limited to departments sees only those; limited to departments that do not exist,
    // there is nothing to list whichever choice View is given.
    struct Case {
        const char* user;
        QStringList permitted;
        QStringList offered;
        QStringList all;          // what View lists with "ALL Department"
        QStringList byDepartment; // and with "By Department" on the first item
    };
    const Case cases[] = {
        {"outsider", {"D7", "D8"}, {}, {}, {}}, // first: no report has been written yet
        {"works", {"D2"}, {"Works"}, {"H2", "H5"}, {"H2", "H5"}},
    };
    for (const Case& c : cases) {
        logInUser(c.user, {{"BasicDataHolderR", 0x40}});
        for (const QString& department : c.permitted)
            exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES (?, ?)", {c.user, department});
        ASSERT_EQ(run("ShowHolderReport"), 1);
        QWidget* form = window("frmHolderReport");
        ASSERT_NE(form, nullptr) << c.user;
        EXPECT_EQ(comboItems(form, "edDepartment"), c.offered) << c.user;
        for (const char* choice : {"rbAll", "rbDepartment"}) {
            click(form, choice);
            const QStringList& expected = QByteArray(choice) == "rbAll" ? c.all : c.byDepartment;
            const int before = int(script->shown().size());
            click(form, "btnView");
            if (expected.isEmpty()) {
                EXPECT_EQ(int(script->shown().size()), before + 1) << c.user << ' ' << choice;
                EXPECT_EQ(lastMessage(), "NoHolderToPrint") << c.user << ' ' << choice;
                EXPECT_FALSE(reportWritten("HolderData")) << c.user << ' ' << choice << ": no empty report";
            } else {
                EXPECT_EQ(int(script->shown().size()), before) << c.user << ' ' << choice;
                EXPECT_EQ(reportHolders("HolderData"), expected) << c.user << ' ' << choice;
            }
        }
        closeWindow(form);
    }
}

TEST_F(HolderPrintTest, HolderWindowPrintsWhatItsFiltersSelect)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    click(form, "btnOutput");
    EXPECT_EQ(reportHolders("HolderDataOnService"), QStringList({"H1", "H6", "H2", "H5", "H4"}));
    click(form, "chkOnService");
    chooseItem(form, "cmbDept", 1);
    click(form, "btnOutput");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H1", "H3", "H6"}));

    // An empty list prints nothing and says so.
    chooseItem(form, "cmbDept", 3);
    click(form, "btnOutput");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H1", "H3", "H6"})) << "the earlier report is not replaced";
    EXPECT_EQ(shownMessages(), QStringList{"NoHolderToPrint"});
    closeWindow(form);
}

// A department taken from the user while the windows are open (its UserRightDept row deleted
// elsewhere) is printed and listed no more: the report window's department chosen before, the
// holder window's list at the next filter and its print, the card labels.
TEST_F(HolderPrintTest, ADepartmentTakenFromTheUserMeanwhileIsPrintedAndListedNoMore)
{
    logInUser("clerk", {{"BasicDataHolderR", 0x40}, {"BasicDataHolderI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
    ASSERT_EQ(run("ShowHolderReport"), 1);
    QWidget* report = window("frmHolderReport");
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* holders = window("frmHolder");
    ASSERT_NE(holders, nullptr);
    ASSERT_EQ(gridColumn(holders, "HolderNo"), QStringList({"H1", "H2", "H5", "H6"}));
    click(report, "rbDepartment");
    chooseItem(report, "edDepartment", 1);

    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");

    click(report, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList());
    click(report, "rbAll");
    click(report, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"H1", "H3", "H6"}));
    chooseItem(holders, "cmbDept", 0);
    EXPECT_EQ(gridColumn(holders, "HolderNo"), QStringList({"H1", "H6"}));
    click(holders, "btnOutput");
    EXPECT_EQ(reportHolders("HolderDataOnService"), QStringList({"H1", "H6"}));
    printLabels(holders, [&](QWidget* dialog) { click(dialog, "btnPrintLabel"); });
    EXPECT_EQ(labelHolders("HolderCardLabelV"), QStringList({"H1", "H6"}));
    closeWindow(holders);
    closeWindow(report);
}

TEST_F(HolderPrintTest, CardLabelsFollowTheOrientationTheFilterAndTheBatchList)
{
    struct Case {
        const char* what;
        bool batch;
        QString stored;  // the batch list in QZMain.ini
        int department;  // item of the department filter
        bool horizontal;
        QStringList printed;
        QString leftOut; // the holders named for want of a picture of the orientation
    };
    // Every holder on service gets a label (H4, whose department has no row, too); those whose
    // type has no picture of the orientation get it without one, and are named.
    const Case cases[] = {
        {"vertical, every department", false, "", 0, false, {"H1", "H6", "H2", "H5", "H4"}, "H6 Fay"},
        {"horizontal, every department", false, "", 0, true, {"H1", "H6", "H2", "H5", "H4"}, "H6 Fay, H2 Bob"},
        {"one department", false, "", 2, false, {"H2", "H5"}, ""},
        {"batch list", true, qz::pickers::formatBatchList({"H5", "H3", "H2", "H4"}), 0, false, {"H2", "H5", "H4"}, ""},
        {"batch list ignored when the box is clear", false, qz::pickers::formatBatchList({"H5"}), 2, false, {"H2", "H5"}, ""},
        {"no batch list chosen yet: the department filter", true, "", 1, true, {"H1", "H6"}, "H6 Fay"},
    };
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        storeBatch(c.stored);
        auto* batch = form->findChild<QCheckBox*>("chkBatch");
        if (batch->isChecked() != c.batch)
            click(form, "chkBatch");
        chooseItem(form, "cmbDept", c.department);
        bool closed = false;
        const size_t shownBefore = script->shown().size();
        printLabels(form, [&](QWidget* dialog) {
            EXPECT_TRUE(dialog->findChild<QRadioButton*>("rabV")->isChecked()) << "every opening starts vertical";
            const QPixmap vertical = dialog->findChild<QLabel*>("imgV")->pixmap();
            const QPixmap horizontal = dialog->findChild<QLabel*>("imgH")->pixmap();
            EXPECT_GT(vertical.height(), vertical.width()) << "the vertical sample stands upright";
            EXPECT_GT(horizontal.width(), horizontal.height()) << "the horizontal sample lies on its side";
            if (c.horizontal)
                click(dialog, "rabH");
            click(dialog, "btnPrintLabel");
            closed = !dialog->isVisible();
        });
        EXPECT_TRUE(closed) << c.what;
        const QString templ = c.horizontal ? "HolderCardLabelH" : "HolderCardLabelV";
        EXPECT_TRUE(reportWritten(templ)) << c.what;
        EXPECT_EQ(labelHolders(templ), c.printed) << c.what;
        const std::vector<qztest::ShownMessage> shown = script->shown();
        if (c.leftOut.isEmpty()) {
            EXPECT_EQ(shown.size(), shownBefore) << c.what << ": every label with its picture, no box";
        } else {
            ASSERT_EQ(shown.size(), shownBefore + 1) << c.what;
            EXPECT_EQ(shown.back().messageText, "These holders' card labels print without a background picture, "
                                                "because their occupation type has no label picture for this "
                                                "orientation: " + c.leftOut)
                << c.what;
            EXPECT_EQ(shown.back().flags, 64) << c.what;
        }
    }

    // A choice in which no holder gets a label (a list chosen empty; H3, not on service) says so
    // and prints nothing; the dialog stays open.
    const QStringList lastPrinted = labelHolders("HolderCardLabelV");
    for (const QString& stored : {qz::pickers::formatBatchList({}), qz::pickers::formatBatchList({"H3"})}) {
        storeBatch(stored);
        if (!form->findChild<QCheckBox*>("chkBatch")->isChecked())
            click(form, "chkBatch");
        bool stayed = false;
        printLabels(form, [&](QWidget* dialog) {
            click(dialog, "btnPrintLabel");
            stayed = dialog->isVisible();
        });
        EXPECT_TRUE(stayed) << stored.toStdString();
        EXPECT_EQ(labelHolders("HolderCardLabelV"), lastPrinted) << "no report: " << stored.toStdString();
    }
    EXPECT_EQ(shownMessages().mid(3), QStringList({"NoLabelToPrint", "NoLabelToPrint"}));
    closeWindow(form);
}

TEST_F(HolderPrintTest, CardLabelsRefuseAListThatIsNotOneAndPrintNothingForAnEmptyGrid)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    storeBatch("( 'H1') OR 1=1 --");
    click(form, "chkBatch");
    printLabels(form, [](QWidget* dialog) { click(dialog, "btnPrintLabel"); });
    EXPECT_EQ(shownMessages(), QStringList{"BatchListInvalid"});
    EXPECT_FALSE(reportWritten("HolderCardLabelV"));

    click(form, "chkBatch");
    chooseItem(form, "cmbDept", 3); // a department without holders
    bool stayed = false;
    printLabels(form, [&](QWidget* dialog) {
        click(dialog, "btnPrintLabel");
        stayed = dialog->isVisible();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shownMessages(), QStringList({"BatchListInvalid", "NoHolderToPrint"}));
    EXPECT_FALSE(reportWritten("HolderCardLabelV"));
    closeWindow(form);
}

// Holders brought in by the text import have no department, title or type. The holder list
// prints them with those names blank; once put on service in a holder window opened before the
// import (which filled the blanks of the holders it found, not of these), they get card labels.
TEST_F(HolderPrintTest, ImportedHoldersArePrintedWithTheirBlankDepartmentTitleAndType)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* holders = window("frmHolder");
    ASSERT_NE(holders, nullptr);

    QTemporaryDir files;
    QFile file(files.filePath("new.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("I1,Ivy\r\nI2,Jon\r\n");
    file.close();
    ASSERT_EQ(run("HolderImportExport"), 1);
    QWidget* transfer = window("frmHolderImportExport");
    ASSERT_NE(transfer, nullptr);
    showPage(transfer, 1);
    keepNumberAndName(transfer);
    chooseFile(transfer, "btnImportFile", file.fileName());
    click(transfer, "btnImport");
    ASSERT_EQ(lastMessage(), "ImportComplete");
    closeWindow(transfer);
    ASSERT_EQ(rows("SELECT HolderNo, DepartmentNo, TitleNo, TypeNo, PunchCard FROM HolderData WHERE HolderNo LIKE 'I%' "
                   "ORDER BY HolderNo"),
              QStringList({"I1||||0", "I2||||0"}));

    ASSERT_EQ(run("ShowHolderReport"), 1);
    QWidget* report = window("frmHolderReport");
    ASSERT_NE(report, nullptr);
    click(report, "btnView");
    EXPECT_EQ(reportHolders("HolderData"), QStringList({"I1", "I2", "H1", "H3", "H6", "H2", "H5", "H4"}));
    const QJsonArray first = reportRows("HolderData").at(0).toArray();
    EXPECT_EQ(QStringList({first.at(0).toString(), first.at(1).toString(), first.at(2).toString()}),
              QStringList({"", "", ""}))
        << "department, title and type print blank";
    closeWindow(report);

    // Put on service in the holder window: its department, title and type stay blank.
    click(holders, "btnRefresh");
    clickRow(holders, "dgView", "I1");
    click(holders, "btnEdit");
    click(holders, "btnPunchCard");
    click(holders, "btnOk");
    ASSERT_EQ(rows("SELECT DepartmentNo, TitleNo, TypeNo, PunchCard FROM HolderData WHERE HolderNo = 'I1'"),
              QStringList{"|||1"});
    click(holders, "btnOutput");
    EXPECT_EQ(reportHolders("HolderDataOnService"), QStringList({"I1", "H1", "H6", "H2", "H5", "H4"}));
    const size_t shownBefore = script->shown().size();
    printLabels(holders, [](QWidget* dialog) { click(dialog, "btnPrintLabel"); });
    EXPECT_EQ(labelHolders("HolderCardLabelV"), QStringList({"I1", "H1", "H6", "H2", "H5", "H4"}));
    ASSERT_EQ(script->shown().size(), shownBefore + 1);
    EXPECT_TRUE(script->shown().back().messageText.endsWith(": H6 Fay")) << "a holder without type is not named";
    closeWindow(holders);
}

} // namespace

// Department rights that cannot be read offer no department and list no holder, never all of
// them, and the user is told: the holder report and the holder window.
TEST_F(HolderPrintTest, UnreadableDepartmentRightsListNoHolderAndSaySo)
{
    exec("DROP TABLE UserRightDept");
    ASSERT_EQ(run("ShowHolderReport"), 1);
    QWidget* form = window("frmHolderReport");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "edDepartment"), QStringList());
    click(form, "btnView");
    EXPECT_FALSE(reportWritten("HolderData"));
    EXPECT_EQ(shownMessages(), (QStringList{"DepartmentRightError", "NoHolderToPrint"}));
    closeWindow(form);

    ASSERT_EQ(run("ShowHolderForm"), 1);
    form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList());
    EXPECT_EQ(comboItems(form, "cmbDept"), QStringList{""});
    EXPECT_EQ(shownMessages(), (QStringList{"DepartmentRightError", "NoHolderToPrint", "DepartmentRightError"}));
    closeWindow(form);
}
