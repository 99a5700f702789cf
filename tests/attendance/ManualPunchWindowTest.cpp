// The manual punch window through ShowTimeAttendanceIO, driven by its controls: adding a punch
// queues its holder-day, an edit after the list was read again writes the punch it was loaded
// from, a status without a number is refused, the list's title sort, wheel, status hint and
// Delete key, the workbook export reports a failed save, the report, and the punch patch window
// opened from the list.
#include "AttendanceWindowFixture.h"
#include "FolderListing.h"
#include "HelpPages.h"

#include "qz/Binders.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace attendancetest;
using qztest::clickAndType;
using qztest::clickNode;
using qztest::clickTitle;
using qztest::pasteOverAll;
using qztest::labelText;
using qztest::setText;
using qztest::text;
using qztest::treeTexts;
using qztest::turnWheel;
using qztest::typeOverAll;
using qztest::whenModal;

namespace {

// The texts of the message boxes that action shows, shown as a user sees them (not scripted:
// a box takes the focus from the field the user is in); each is closed with its default button.
QStringList boxesShownBy(const std::function<void()>& action)
{
    const QByteArray script = qgetenv("QZ_MESSAGEBOX_SCRIPT");
    qunsetenv("QZ_MESSAGEBOX_SCRIPT");
    QStringList texts;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
        }
    });
    look.start();
    action();
    look.stop();
    qputenv("QZ_MESSAGEBOX_SCRIPT", script);
    return texts;
}

class ManualPunchWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        for (const char* sql :
             {"INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')",
              "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
              "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D1', 1)",
              "INSERT INTO CardData (CardNo, HolderNo) VALUES (4711, 'H1')",
              "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')",
              "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1)"})
            ASSERT_TRUE(exec(QString::fromLatin1(sql)));
    }

    QWidget* open()
    {
        EXPECT_EQ(run("ShowTimeAttendanceIO"), 1);
        QWidget* form = window("frmTimeAttendanceIO");
        EXPECT_NE(form, nullptr);
        return form;
    }

    void insertPunch(const char* holder, const QDate& day, const char* time)
    {
        ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                         "VALUES (?, ?, ?, 1, 1, 11, 1)",
                         {QString::fromLatin1(holder), day, QString::fromLatin1(time)}));
    }

    // Adds a punch for today through the controls.
    void addPunch(QWidget* form, const QString& holder, const QString& time, const QString& status)
    {
        click(form, "btnAdd");
        setText(form, "edtHolderNo", holder);
        QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return); // the card lookup
        setText(form, "edtIOTime", time);
        auto* box = form->findChild<QComboBox*>("cmbIOStatus");
        ASSERT_NE(box, nullptr);
        box->setEditText(status);
        click(form, "btnOk");
    }
};

TEST_F(ManualPunchWindowTest, AddingAPunchStoresItUnderTheHoldersNumberAndQueuesItsDay)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    addPunch(form, " h1 ", "08:30:00", "12=End work"); // stored as the holder table has it
    const QDate today = QDate::currentDate();
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, IOStatus, CardNo, DeviceNo, DoorNo, ManualCard FROM IOData"),
              QStringList{"H1|08:30:00|12|4711|1|1|1"});
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData"),
              QStringList{QStringLiteral("H1|%1|%2|%3").arg(today.year()).arg(today.month()).arg(today.day())});
    EXPECT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList{"H1"});
    EXPECT_EQ(gridColumn(form, "dgIOData", "IOTime"), QStringList{"08:30:00"}) << "the day panel shows the saved punch";
    click(form, "btnAdd");
    auto* dayGrid = form->findChild<QAbstractItemView*>("dgIOData");
    ASSERT_NE(dayGrid, nullptr);
    EXPECT_EQ(dayGrid->model()->rowCount(), 0) << "a new entry has no holder's day yet";
    click(form, "btnCancel");
    EXPECT_TRUE(shownMessages().isEmpty());
    closeWindow(form);
    EXPECT_EQ(shownMessages(), QStringList{"AddEditIOData"});
}

TEST_F(ManualPunchWindowTest, ATimeTypedAsDigitsAfterAClickIntoTheEmptyBoxIsStoredWithItsColons)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    clickAndType(form, "edtIOTime", "085500");
    auto* status = form->findChild<QComboBox*>("cmbIOStatus");
    ASSERT_NE(status, nullptr);
    status->setEditText("12=End work");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData"), QStringList{"H1|08:55:00"});
}

// A punch the holder has at that time already (here from a device, stored without seconds) is
// refused by name; the entry stays in add mode as typed and nothing is stored.
TEST_F(ManualPunchWindowTest, APunchTheHolderHasAlreadyIsRefusedAndTheEntryKept)
{
    ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                     "VALUES ('H1', ?, '08:00', 1, 1, 11, 0)",
                     {QDate::currentDate()}));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    addPunch(form, "H1", "08:00:00", "11=Start work");
    EXPECT_EQ(shownMessages(), QStringList{"PunchPresent"});
    EXPECT_EQ(form->findChild<QStatusBar*>()->currentMessage(), "Add Mode");
    EXPECT_EQ(text(form, "edtIOTime"), "08:00:00");
    EXPECT_EQ(rows("SELECT IOTime, ManualCard FROM IOData"), QStringList{"08:00|0"});
    EXPECT_TRUE(rows("SELECT * FROM ReAnalyseData").isEmpty());
    script->answer("No"); // the pending entry is not saved on close
    closeWindow(form);
}

// The reason box takes what its column holds (255 characters), here as on a server, which
// refused a longer text; a save the database refuses all the same says why below "SaveError".
TEST_F(ManualPunchWindowTest, AReasonLongerThanItsColumnIsCutAndARefusedSaveSaysWhy)
{
    const QString typed = QStringLiteral("Forgot the card at the gate, Straße ").repeated(10).left(300);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    setText(form, "edtIOTime", "08:30:00");
    form->findChild<QComboBox*>("cmbIOStatus")->setEditText("11=Start work");
    typeOverAll(form, "cmbReason", typed);
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT Reason FROM IOData"), QStringList{typed.left(255)});

    ASSERT_TRUE(exec("CREATE TRIGGER NoChangedPunches BEFORE UPDATE ON IOData BEGIN SELECT RAISE(ABORT, 'punches are "
                     "kept as they are'); END"));
    click(form, "btnEdit");
    typeOverAll(form, "cmbReason", "Bus late");
    click(form, "btnOk");
    const auto shown = script->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].messageText.startsWith(
        "The record could not be saved. The data is left as it was.\n\npunches are kept as they are"))
        << shown[0].messageText.toStdString();
    EXPECT_EQ(shown[0].flags, 16);
    EXPECT_EQ(form->findChild<QStatusBar*>()->currentMessage(), "Edit Mode");
    EXPECT_EQ(rows("SELECT Reason FROM IOData"), QStringList{typed.left(255)});
    script->answer("No"); // the pending entry is not saved on close
    closeWindow(form);
}

// A reason pasted into its box is held to its column in whole characters, never half of one.
TEST_F(ManualPunchWindowTest, APastedReasonIsKeptInWholeCharactersUpToItsColumn)
{
    const QString grin = QString::fromUtf8("😀");
    struct Case { const char* time; QString pasted; QString kept; };
    const Case cases[] = {
        {"08:30:00", grin.repeated(128), grin.repeated(128)},
        {"08:31:00", "a" + grin.repeated(300), "a" + grin.repeated(254)},
    };
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        click(form, "btnAdd");
        setText(form, "edtHolderNo", "H1");
        QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
        setText(form, "edtIOTime", c.time);
        form->findChild<QComboBox*>("cmbIOStatus")->setEditText("11=Start work");
        pasteOverAll(form, "cmbReason", c.pasted);
        click(form, "btnOk");
        EXPECT_TRUE(shownMessages().isEmpty()) << c.time;
        EXPECT_EQ(value(QStringLiteral("SELECT Reason FROM IOData WHERE IOTime = '%1'").arg(QLatin1String(c.time))),
                  c.kept)
            << c.time;
    }
    script->answer("No");
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, TheDayPanelShowsItsDateAsTheDateBoxDoes)
{
    // A locale whose short date differs from the date boxes' ("3/2/26").
    const LocaleScope usDates(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    setDate(form, "dtpIODate", QDate(2026, 3, 2));
    const QString panel = labelText(form, "labArrangeDate");
    const QString box = form->findChild<QDateEdit*>("dtpIODate")->text();
    EXPECT_EQ(panel, "2026-03-02");
    EXPECT_EQ(box, panel);
    click(form, "btnCancel");
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, AStatusWithoutANumberIsRefusedAndNothingIsStored)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    addPunch(form, "H1", "08:30:00", "Start work");
    EXPECT_EQ(shownMessages(), QStringList{"InvalidIOStatus"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    script->answer("No"); // the pending entry is not saved on close
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, AnEditAfterTheListWasReadAgainWritesThePunchItWasLoadedFrom)
{
    const QDate today = QDate::currentDate();
    insertPunch("H2", today, "09:00:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList{"H2"});
    click(form, "btnEdit");
    setText(form, "edtIOTime", "09:15:00");
    click(form, "btnOk");
    // Another user adds a punch that sorts before it; the list is read again by the save.
    insertPunch("H1", today, "07:00:00");
    click(form, "btnEdit");
    setText(form, "edtIOTime", "09:20:00");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData ORDER BY HolderNo"),
              (QStringList{"H1|07:00:00", "H2|09:20:00"}));
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, TheListSortsByItsTitlesMovesByTheWheelNamesTheClickedStatusAndDeletesByKey)
{
    const QDate today = QDate::currentDate();
    insertPunch("H1", today, "07:55:00");
    insertPunch("H1", today, "12:05:00");
    insertPunch("H2", today, "11:30:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    auto* grid = form->findChild<QTableView*>("dgReIOData");
    ASSERT_NE(grid, nullptr);

    // A title sorts by its column, descending first, then ascending; the current punch stays current.
    click(form, "btnFirst");
    const QString current = text(form, "edtIOTime");
    clickTitle(form, "dgReIOData", "IOTime");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"12:05:00", "11:30:00", "07:55:00"}));
    EXPECT_EQ(text(form, "edtIOTime"), current);
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime").value(grid->currentIndex().row()), current);
    clickTitle(form, "dgReIOData", "HolderNo");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList({"H1", "H1", "H2"}));
    clickTitle(form, "dgReIOData", "IOTime");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"12:05:00", "11:30:00", "07:55:00"}));
    clickTitle(form, "dgReIOData", "IOTime");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"07:55:00", "11:30:00", "12:05:00"}));

    // One row per wheel turn: toward the user down the list, away from the user up; the ends hold.
    click(form, "btnFirst");
    turnWheel(form, "dgReIOData", -120);
    EXPECT_EQ(text(form, "edtIOTime"), "11:30:00");
    EXPECT_EQ(text(form, "edtHolderNo"), "H2");
    turnWheel(form, "dgReIOData", -120);
    turnWheel(form, "dgReIOData", -120);
    EXPECT_EQ(text(form, "edtIOTime"), "12:05:00");
    EXPECT_EQ(grid->currentIndex().row(), 2);
    turnWheel(form, "dgReIOData", 120);
    EXPECT_EQ(text(form, "edtIOTime"), "11:30:00");

    // The hint names the status that a clicked cell's text begins with, none for other texts.
    auto* statuses = form->findChild<QComboBox*>("cmbIOStatus");
    ASSERT_NE(statuses, nullptr);
    const QString startWork = statuses->itemText(0).section('=', 1);
    ASSERT_FALSE(startWork.isEmpty());
    clickCell(form, "dgReIOData", 1, "IOStatus");
    EXPECT_EQ(grid->toolTip(), startWork);
    clickCell(form, "dgReIOData", 1, "IOTime");
    EXPECT_EQ(grid->toolTip(), startWork) << "11:30:00 begins with the code of Start Work";
    clickCell(form, "dgReIOData", 0, "IOTime");
    EXPECT_EQ(grid->toolTip(), QString());
    clickCell(form, "dgReIOData", 1, "HolderNo");
    EXPECT_EQ(grid->toolTip(), QString()) << "the holder's columns give no hint";

    // The Delete key asks as Delete does and removes the current punch only on Yes.
    script->answer("No");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages(), QStringList{"DeleteRecord"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "3");
    script->answer("Yes");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages(), QStringList({"DeleteRecord", "DeleteRecord"}));
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData ORDER BY IOTime"), QStringList({"H1|07:55:00", "H1|12:05:00"}));
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, TheDeleteKeyDoesNothingWithoutTheRightToDelete)
{
    insertPunch("H1", QDate::currentDate(), "07:55:00");
    logInUser("clerk", {{"TimeAttendanceIOI", 0x01 | 0x04 | 0x10 | 0x20}});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(enabled(form, "btnDelete"));
    QTest::keyClick(form->findChild<QTableView*>("dgReIOData"), Qt::Key_Delete);
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "1");
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, TheExportReportsAFailedSaveAndWritesTheList)
{
    insertPunch("H1", QDate::currentDate(), "08:00:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const auto exportTo = [&](const QString& path) {
        qztest::answerFileDialog(path);
        click(form, "btnExport");
    };
    // A folder holds the chosen name: the workbook cannot be written there.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    exportTo(dir.filePath("taken.xlsx"));
    EXPECT_EQ(shownMessages(), QStringList{"ExportFailed"});
    exportTo(dir.filePath("punches.xlsx"));
    EXPECT_EQ(shownMessages(), (QStringList{"ExportFailed", "ReIODataExportOK"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("punches.xlsx")));
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, PrintFillsTheReportWithTheListedPunches)
{
    insertPunch("H1", QDate::currentDate(), "08:00:00");
    insertPunch("H2", QDate::currentDate(), "08:05:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    auto* filter = form->findChild<QComboBox*>("cmbHolder");
    ASSERT_NE(filter, nullptr);
    chooseItem(form, "cmbHolder", filter->findText("H2 : Bob"));
    click(form, "btnScan");
    click(form, "btnOutput");
    ASSERT_TRUE(reportWritten("ReIODataBrowse"));
    const QJsonArray report = reportRows("ReIODataBrowse");
    ASSERT_EQ(report.size(), 1);
    closeWindow(form);
}

TEST_F(ManualPunchWindowTest, ThePatchRefusesAStartAfterTheEndThenPatchesTheRange)
{
    const QDate today = QDate::currentDate();
    insertPunch("H1", today, "08:00:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    bool driven = false;
    whenModal([&](QWidget* patch) {
        ASSERT_EQ(patch->objectName(), "frmPatchIO");
        driven = true;
        setDate(patch, "picSDate", today);
        setDate(patch, "picEDate", today.addDays(-3));
        click(patch, "btnAddPatch");
        EXPECT_EQ(shownMessages(), QStringList{"InvalidDate"});
        setDate(patch, "picSDate", today.addDays(-3));
        setDate(patch, "picEDate", today);
        click(patch, "btnAddPatch");
    });
    click(form, "btnPatch");
    EXPECT_TRUE(driven);
    // Three days written, today skipped; the window reminds of the re-analysis as it closes.
    ASSERT_EQ(shownMessages().size(), 2);
    EXPECT_EQ(script->shown()[1].messageText,
              "The punch patch is finished.\nPunches written: 3. Skipped, as the punch was there already or could "
              "not be made: 1.");
    EXPECT_EQ(script->shown()[1].flags, 64);
    // Three new days; today already held the punch.
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData WHERE HolderNo = 'H1' AND IOTime = '08:00:00'"), "4");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "3");
    closeWindow(form);
}

// The reminder to run the re-analysis comes once, as the manual punch window closes, for what a
// patch wrote; a patch that wrote nothing, as every day held the punch already, gives none.
TEST_F(ManualPunchWindowTest, APatchRemindsOfTheReanalysisOnceAndOnlyWhenItWrotePunches)
{
    const QDate today = QDate::currentDate();
    const QString reminder = "Manual punches were changed. Run the re-analysis (Update in Attendance Results) so "
                             "that the results show them.";
    const struct {
        const char* name;
        int daysBefore; // the range ends today
        int reminders;
    } cases[] = {{"three new days", 3, 1}, {"only today, which holds the punch", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec("DELETE FROM IOData"));
        insertPunch("H1", today, "08:00:00");
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        const int before = int(script->shown().size());
        whenModal([&](QWidget* patch) {
            setDate(patch, "picSDate", today.addDays(-c.daysBefore));
            setDate(patch, "picEDate", today);
            click(patch, "btnAddPatch");
        });
        click(form, "btnPatch");
        closeWindow(form);
        const std::vector<qztest::ShownMessage> shown = script->shown();
        ASSERT_GE(int(shown.size()), before + 1) << "the patch reports what it wrote";
        int reminders = 0;
        for (size_t i = size_t(before); i < shown.size(); ++i)
            reminders += int(shown[i].messageText.count(reminder));
        EXPECT_EQ(reminders, c.reminders);
        EXPECT_EQ(shownMessages().mid(before).size(), 1 + c.reminders) << shownMessages().join(", ").toStdString();
    }
    // The reminder names the program and the button of the re-analysis as the menu and that
    // program's window show them.
    EXPECT_EQ(qz::programCaption("TimeAttendanceViewR"), "Attendance Results");
    ASSERT_EQ(run("ShowTimeAttendanceViewR"), 1);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(qztest::showsName(qztest::shownTexts(view), "Update"));
    closeWindow(view);
}

// A save ends the entry: the window is in view mode again, a click on the saved punch in the list
// shows it, and Record Copy opens its window without a question. A click in the list while a
// punch is edited changes nothing and asks nothing either; only a changed field asks, once.
TEST_F(ManualPunchWindowTest, OnlyAChangedFieldAsksToBeSavedAndASaveEndsTheEntry)
{
    insertPunch("H1", QDate::currentDate(), "08:00:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    const auto recordCopy = [&] {
        click(form, "btnRecordCopy");
        QWidget* copy = window("frmAttendanceIOCopy");
        EXPECT_NE(copy, nullptr) << "Record Copy opens the copy window";
        if (copy)
            closeWindow(copy);
    };
    const auto mode = [form] { return form->findChild<QStatusBar*>()->currentMessage(); };
    // The list is on the View page: its tab is clicked first, then the punch.
    const auto clickListedPunch = [form] {
        auto* pages = form->findChild<QTabWidget*>("pcMain");
        ASSERT_NE(pages, nullptr);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
        clickCell(form, "dgReIOData", 0, "IOTime");
    };

    // Edit, Save, a click on the same punch in the list, Record Copy.
    click(form, "btnEdit");
    typeOverAll(form, "edtIOTime", "080500");
    click(form, "btnOk");
    EXPECT_EQ(mode(), "View Mode");
    EXPECT_EQ(rows("SELECT IOTime FROM IOData"), QStringList{"08:05:00"});
    clickListedPunch();
    recordCopy();
    EXPECT_EQ(shownMessages(), QStringList());

    // Edit, a click on the punch in the list, Record Copy, Cancel: nothing was changed.
    click(form, "btnEdit");
    clickListedPunch();
    recordCopy();
    click(form, "btnCancel");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(mode(), "View Mode");

    // A changed time asks once before Record Copy; Yes saves it and the copy window opens.
    click(form, "btnEdit");
    typeOverAll(form, "edtIOTime", "081000");
    clickListedPunch();
    script->answer("Yes");
    recordCopy();
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    EXPECT_EQ(rows("SELECT IOTime FROM IOData"), QStringList{"08:10:00"});
    EXPECT_EQ(mode(), "View Mode");
    closeWindow(form);
    EXPECT_EQ(shownMessages(), QStringList({"SaveEdit", "AddEditIOData"}));
}

// A user with Add, Edit and Cancel but without Save: leaving a changed punch by Next or by the
// title-bar close asks nothing and saves nothing (the error sound says so).
TEST_F(ManualPunchWindowTest, WithoutTheSaveRightLeavingAChangedPunchSavesNothing)
{
    logInUser("clerk", {{"TimeAttendanceIOI", 0x01 | 0x04 | 0x20}});
    insertPunch("H1", QDate::currentDate(), "08:00:00");
    insertPunch("H2", QDate::currentDate(), "09:00:00");
    for (const char* path : {"btnNext", "close"}) {
        SCOPED_TRACE(path);
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(enabled(form, "btnOk"));
        click(form, "btnEdit");
        typeOverAll(form, "edtIOTime", "081000");
        const qsizetype boxes = shownMessages().size();
        takeSounds();
        script->answer("Yes");
        if (QLatin1String(path) == QLatin1String("close"))
            closeWindow(form);
        else
            click(form, path);
        EXPECT_FALSE(shownMessages().mid(boxes).contains("SaveEdit"));
        EXPECT_TRUE(takeSounds().contains("Error"));
        EXPECT_EQ(rows("SELECT IOTime FROM IOData ORDER BY IOTime"), QStringList({"08:00:00", "09:00:00"}));
        script->dropAnswers();
        if (QWidget* still = window("frmTimeAttendanceIO"))
            closeWindow(still);
    }
}

// A punch moved out of the listed period stays in the fields after its save while the list's
// current row is another punch: Delete, Record Copy and Patch IO are disabled then, so that
// neither the button nor the Delete key removes the punch the list marks instead of the one
// shown. Once the fields show the list's current punch again (the keyboard moves both in view
// mode), the commands return and act on that punch.
TEST_F(ManualPunchWindowTest, CommandsOnOnePunchActOnlyOnThePunchTheFieldsShow)
{
    const QDate today = QDate::currentDate();
    insertPunch("H1", today, "08:00:00");
    insertPunch("H1", today, "12:00:00");
    insertPunch("H1", today, "17:00:00");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    auto* grid = form->findChild<QTableView*>("dgReIOData");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"08:00:00", "12:00:00", "17:00:00"}));
    EXPECT_TRUE(enabled(form, "btnDelete"));

    click(form, "btnEdit");
    const QDate lastYear = today.addYears(-1);
    qztest::typeOverAll(form, "dtpIODate", lastYear.toString(Qt::ISODate));
    click(form, "btnOk");
    ASSERT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"12:00:00", "17:00:00"}));
    ASSERT_EQ(text(form, "edtIOTime"), "08:00:00");
    for (const char* command : {"btnDelete", "btnRecordCopy", "btnPatch"})
        EXPECT_FALSE(enabled(form, command)) << command;
    QTest::mouseClick(form->findChild<QWidget*>("btnDelete"), Qt::LeftButton);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "3");

    // The save left edit mode; the fields still show the moved punch until the list moves.
    ASSERT_EQ(form->findChild<QStatusBar*>()->currentMessage(), "View Mode");
    EXPECT_FALSE(enabled(form, "btnDelete"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(text(form, "edtIOTime"), "17:00:00");
    for (const char* command : {"btnDelete", "btnRecordCopy", "btnPatch"})
        EXPECT_TRUE(enabled(form, command)) << command;
    script->answer("Yes");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages(), QStringList({"DeleteRecord"}));
    EXPECT_EQ(rows("SELECT IODate, IOTime FROM IOData ORDER BY IODate, IOTime"),
              QStringList({lastYear.toString(Qt::ISODate) + "|08:00:00", today.toString(Qt::ISODate) + "|12:00:00"}));
    closeWindow(form);
}

// With no devices and doors imported, a punch typed in without a device and door is refused with
// a message that says where doors come from, and nothing is stored.
TEST_F(ManualPunchWindowTest, APunchWithoutADoorIsRefusedAndNothingIsStored)
{
    ASSERT_TRUE(exec("DELETE FROM DoorUnit"));
    ASSERT_TRUE(exec("DELETE FROM DeviceUnit"));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    clickAndType(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QWidget*>("edtHolderNo"), Qt::Key_Return); // the card lookup
    ASSERT_EQ(text(form, "edtHolderName"), "Ann");
    clickAndType(form, "edtIOTime", "083000");
    click(form, "btnOk");
    ASSERT_EQ(shownMessages(), QStringList({"PunchWithoutDoor"}));
    // The window lists punches without a door, so the message does not say they are not listed.
    const QString shown = script->shown()[0].messageText;
    EXPECT_TRUE(shown.contains("choose its Device and Door")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("listed here but not analysed")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Import Devices and Doors of the Access Data Import group")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\"Simulated controllers\" of the README")) << shown.toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    EXPECT_EQ(form->findChild<QStatusBar*>()->currentMessage(), "Add Mode");
    script->answer("No"); // the entry is not saved on close
    closeWindow(form);
}

// Punches stored without a door (device 0, door 0) are listed; one is given a door through the
// device and door boxes and saved, another is deleted.
TEST_F(ManualPunchWindowTest, PunchesStoredWithoutADoorAreListedToBeCorrectedOrDeleted)
{
    const QDate today = QDate::currentDate();
    for (const char* time : {"08:00:00", "17:00:00"})
        ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                         "VALUES ('H1', ?, ?, 0, 0, 11, 1)",
                         {today, QString::fromLatin1(time)}));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"08:00:00", "17:00:00"}));
    EXPECT_EQ(gridColumn(form, "dgReIOData", "DoorNo"), QStringList({"0", "0"}));

    // Record Copy and Patch IO refuse it; their windows have no device and door boxes, so the
    // message says where the punch is corrected.
    for (const char* command : {"btnRecordCopy", "btnPatch"}) {
        SCOPED_TRACE(command);
        const int before = int(script->shown().size());
        click(form, command);
        ASSERT_EQ(shownMessages().mid(before), QStringList({"PunchWithoutDoorToCopy"}));
        const std::string shown = script->shown()[size_t(before)].messageText.toStdString();
        EXPECT_EQ(shown.find("choose its Device and Door"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Correct it first in this window: Edit, pick its device and door on the Data page, "
                             "and Save"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(window("frmAttendanceIOCopy"), nullptr);
    }
    const int before = int(script->shown().size());

    click(form, "btnEdit");
    EXPECT_EQ(comboItems(form, "cmbDoor"), QStringList());
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().mid(before), QStringList({"PunchWithoutDoor"}));
    auto* device = form->findChild<QComboBox*>("cmbDevice");
    ASSERT_NE(device, nullptr);
    device->setFocus();
    QTest::keyClick(device, Qt::Key_Down);
    ASSERT_EQ(device->currentText(), "1=Gate");
    EXPECT_EQ(comboItems(form, "cmbDoor"), QStringList({"1=Main"}));
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().mid(before), QStringList({"PunchWithoutDoor"}));
    EXPECT_EQ(rows("SELECT IOTime, DeviceNo, DoorNo FROM IOData ORDER BY IOTime"),
              QStringList({"08:00:00|1|1", "17:00:00|0|0"}));

    clickCell(form, "dgReIOData", 1, "IOTime");
    ASSERT_EQ(text(form, "edtIOTime"), "17:00:00");
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(rows("SELECT IOTime, DeviceNo, DoorNo FROM IOData ORDER BY IOTime"), QStringList({"08:00:00|1|1"}));
    closeWindow(form);
}

} // namespace

// A holder of a department the user may not see is not found when typed, and Save refuses the
// punch; the user's own holders are still added.
TEST_F(ManualPunchWindowTest, AddRefusesAHolderOfADepartmentTheUserMayNotSee)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D2', 'Plant')"));
    ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D2', 1)"));
    ASSERT_TRUE(exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (4712, 'H3')"));
    logInUser("clerk", {{"TimeAttendanceIOI", 0x7F}});
    restrictUser("clerk", {"D1"});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    addPunch(form, "H3", "08:30:00", "12=End work");
    EXPECT_EQ(shownMessages(), (QStringList{"NotFindHolder", "NotFindHolder"})) << "at Enter, and at Save";
    EXPECT_EQ(qztest::text(form, "edtHolderName"), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");

    setText(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData"), QStringList{"H1|08:30:00"});
    closeWindow(form);
}

// A department taken from the user while the window is open: its node lists no punch at the
// next click, the root's list at Refresh leaves its punches out, and its holder is not found.
TEST_F(ManualPunchWindowTest, ADepartmentTakenFromTheUserMeanwhileIsListedAndFoundNoMore)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D2', 'Plant')"));
    ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D2', 1)"));
    ASSERT_TRUE(exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (4712, 'H3')"));
    insertPunch("H1", QDate::currentDate(), "08:00:00");
    insertPunch("H3", QDate::currentDate(), "08:30:00");
    logInUser("clerk", {{"TimeAttendanceIOI", 0x7F}});
    restrictUser("clerk", {"D1", "D2"});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList({"H1", "H3"}));
    ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'"));
    clickNode(form, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList());
    clickNode(form, "trvDepartment", "All Departments");
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "HolderNo"), QStringList({"H1"}));
    EXPECT_FALSE(treeTexts(form, "trvDepartment").contains("  Plant"));
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H3");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    EXPECT_EQ(lastMessage(), "NotFindHolder");
    script->answer("No");
    closeWindow(form);
}

// A holder without a card gets one information box, the holder's name, and the punch is saved
// without a card number.
TEST_F(ManualPunchWindowTest, AHolderWithoutACardIsNamedAndTheBoxIsShownOnceAsInformation)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H2");
    // Enter shows the box once; the focus it takes from the field, and Tab, ask nothing more.
    EXPECT_EQ(boxesShownBy([form] {
                  QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
                  QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Tab);
              }),
              QStringList{"This holder has no card. The punch can still be saved without a card number."});
    EXPECT_EQ(qztest::text(form, "edtHolderName"), "Bob");
    clickAndType(form, "edtIOTime", "083000");
    auto* status = form->findChild<QComboBox*>("cmbIOStatus");
    ASSERT_NE(status, nullptr);
    status->setEditText("11=Start work");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, COALESCE(CardNo, 0) FROM IOData"), QStringList{"H2|08:30:00|0"});
    closeWindow(form);
}

// A number that names no holder listed for the user is refused once, at Enter, whatever way the
// field is then left: a number no holder has, a holder of a department the user may not see, and
// holder É1's number typed as "é1", which SQLite, comparing only the letters A-Z without regard
// to case, keeps apart from it. Save refuses the number again and stores nothing.
TEST_F(ManualPunchWindowTest, ANumberOfNoHolderListedForTheUserIsRefusedOnceAtEnter)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D2', 'Plant')"));
    ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D2', 1), "
                     "('É1', 'Émile', 'D1', 1)"));
    ASSERT_TRUE(exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (4712, 'H3'), (4713, 'É1')"));
    const QDate today = QDate::currentDate();
    insertPunch("H3", today, "07:55:00");
    logInUser("clerk", {{"TimeAttendanceIOI", 0x7F}});
    restrictUser("clerk", {"D1"});
    for (const char* typed : {"H9", "H3", "é1"}) {
        SCOPED_TRACE(typed);
        const int before = int(script->shown().size());
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        click(form, "btnAdd");
        clickAndType(form, "edtHolderNo", QString::fromUtf8(typed));
        EXPECT_EQ(boxesShownBy([form] {
                      QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
                      QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Tab);
                  }),
                  QStringList{"No holder with this number is listed for you."});
        EXPECT_EQ(text(form, "edtHolderName"), "");
        EXPECT_EQ(text(form, "edtCardNo"), "");
        // Another day and back: the day panel shows no punch of a holder the user may not see.
        qztest::typeOverAll(form, "dtpIODate", today.addDays(-1).toString(Qt::ISODate));
        qztest::typeOverAll(form, "dtpIODate", today.toString(Qt::ISODate));
        EXPECT_EQ(form->findChild<QAbstractItemView*>("dgIOData")->model()->rowCount(), 0);
        clickAndType(form, "edtIOTime", "083000");
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList{"NotFindHolder"}) << "Save refuses the number again";
        ASSERT_GT(int(script->shown().size()), before);
        EXPECT_EQ(script->shown()[size_t(before)].flags, 16);
        EXPECT_EQ(value("SELECT COUNT(*) FROM IOData WHERE ManualCard = 1 AND IOTime = '08:30:00'"), "0");
        script->answer("No"); // the entry is not saved on close
        closeWindow(form);
    }
}
