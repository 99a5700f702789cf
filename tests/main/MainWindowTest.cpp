// The main window driven headless on a temporary program folder: first start, login, a plug-in
// run from the menu, the refused and the allowed exit, and a second start.
#include "LoginDriver.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "SingleInstance.h"
#include "TfrmQZMainKTR.h"
#include "TfrmReportDesign.h"
#include "TfrmWorkFlow.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace qzmain;
using qztest::LoginDriver;
using qztest::ProgramFolder;

namespace {

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZLanguage.ini", "Language", "Image", "QZSource.db"});
        folder.copyFile(qztest::fakeModuleDir() + "TestPlugin.so", "TestPlugin.so");
        folder.writeFile("QZMenuKTR.ini", "[Program]\n"
                                          "Main-01=1,TestM,GroupSystem.jpg\n"
                                          "Sub-01-01=1,TestSubM,\n"
                                          "Program-01-01-01=1,TestShowI,TestPlugin.dll,ShowTestForm\n"
                                          "Program-01-01-02=0,TestFailB,TestPlugin.dll,FailingEntry\n");
        folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    }

    int programCodeRows() const
    {
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(folder.path() + "KELMAR.db");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("SELECT COUNT(*) FROM ProgramCode") && q.next())
                    rows = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("probe");
        return rows;
    }

    void closePluginWindows()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TfrmPluginTest")
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ProgramFolder folder;
    qztest::MessageScript script;
};

TEST_F(MainWindowTest, FirstStartRunsAPluginAndExitsInOrder)
{
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted() || window.startupFailed(); }));
    ASSERT_FALSE(window.startupFailed());
    EXPECT_EQ(driver.dialogsSeen, QStringList({"frmUserEdit"})) << "the first start asks for the administrator";
    EXPECT_TRUE(folder.exists("KELMAR.db"));
    EXPECT_EQ(window.statusText(1), "admin-Administrator");
    EXPECT_EQ(window.windowTitle(), "Kelmar Time Attendance");
    EXPECT_EQ(window.workFlow()->tvProgram()->topLevelItemCount(), 1);
    EXPECT_EQ(programCodeRows(), 4 + 4) << "fixed rows and the menu's codes";
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "MenuModify"), "0");

    // Run a program of the menu: it opens a window and enters Last Run.
    ASSERT_TRUE(window.RunProgram(window.FindProgramByCode("TestShowI")));
    EXPECT_TRUE(window.AnyProgramFormOpen());
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "LastRun", "Program01"), "TestShowI");

    // Exit with the window open: refused, and the work-flow window makes room.
    script.answer("Yes");
    window.mnuExitClick();
    ASSERT_TRUE(window.tmrExit()->isActive());
    window.tmrExitTimer();
    EXPECT_EQ(window.statusText(2), "Programs are still running. Close them first.");
    EXPECT_TRUE(window.isVisible());

    // Change of user is refused the same way.
    window.mnuReLoginClick();
    EXPECT_EQ(window.statusText(2), "Programs are still running. Close them first.");

    closePluginWindows();
    script.answer("Yes");
    window.mnuExitClick();
    window.tmrExitTimer();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(qz::g_modules.common, nullptr) << "the outside libraries are freed";
    void* plugin = dlopen(QFile::encodeName(folder.path() + "TestPlugin.so").constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(plugin, nullptr) << "the plug-in is unloaded";
}

TEST_F(MainWindowTest, SecondStartLogsInAndFindsEverythingUnchanged)
{
    {
        LoginDriver driver("admin", "correct horse");
        TfrmQZMainKTR first(folder.path());
        first.show();
        ASSERT_TRUE(waitFor([&] { return first.isStarted(); }));
        script.answer("Yes");
        first.mnuExitClick();
        first.tmrExitTimer();
    }
    const QByteArray settings = folder.readFile("QZMain.ini");
    LoginDriver driver("ADMIN", "correct horse");
    TfrmQZMainKTR second(folder.path());
    second.show();
    ASSERT_TRUE(waitFor([&] { return second.isStarted() || second.startupFailed(); }));
    EXPECT_EQ(driver.dialogsSeen, QStringList({"frmLogin"}));
    EXPECT_EQ(programCodeRows(), 8);
    EXPECT_EQ(folder.readFile("QZMain.ini"), settings);
    script.answer("Yes");
    second.mnuExitClick();
    second.tmrExitTimer();
}

TEST_F(MainWindowTest, ReportDesignBoxOpensTheDesignerOnTheChosenTemplate)
{
    folder.copyFromApp({"Report"});
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));

    window.mnuReportDesignClick();
    auto* box = window.findChild<TfrmReportDesign*>();
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->lstReport()->count(), 0);
    ASSERT_TRUE(box->btnDesign()->isEnabled()) << "the administrator has the Edit right";
    box->btnDesignClick();
    auto* designer = window.findChild<QWidget*>("frmReportDesigner");
    ASSERT_NE(designer, nullptr) << "the designer opens inside the main window";
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(window.AnyProgramFormOpen()) << "the designer counts as an open window";
    designer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    script.answer("Yes");
    window.mnuExitClick();
    window.tmrExitTimer();
    EXPECT_FALSE(window.isVisible());
}

// The shipped menu and the personnel plug-in: the holder window opens inside the main window,
// and what it saves is there after a restart.
TEST_F(MainWindowTest, ShippedMenuOpensTheHolderWindowInsideTheMainWindow)
{
    folder.copyFromApp({"QZMenuKTR.ini", "QZHolder.so"});
    {
        LoginDriver driver("admin", "correct horse");
        TfrmQZMainKTR window(folder.path());
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
        ASSERT_TRUE(window.RunProgram(window.FindProgramByCode("BasicDataHolderI")));
        QWidget* holders = nullptr;
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == "frmHolder")
                holders = sub->widget();
        ASSERT_NE(holders, nullptr) << "the holder window is a child of the main window";
        EXPECT_TRUE(window.AnyProgramFormOpen());
        holders->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window.AnyProgramFormOpen());
        script.answer("Yes");
        window.mnuExitClick();
        window.tmrExitTimer();
        EXPECT_FALSE(window.isVisible());
    }
    // Opening the holder window made the default department, title and type rows.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holders_probe");
    db.setDatabaseName(folder.path() + "KELMAR.db");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM DepartmentData") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("holders_probe");
}

TEST_F(MainWindowTest, GivingUpTheLoginEndsTheProgramWithoutAMessage)
{
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel")))
                button->click();
    });
    cancel.start();
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.startupFailed() && window.tmrExit()->isActive(); }));
    cancel.stop();
    window.tmrExitTimer();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(MainWindowTest, ADatabaseSettingThatCannotBeReadIsNamedAndNothingIsCreated)
{
    folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n[Database]\nDatabasePath=ABC\n");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.startupFailed(); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].flags, 16);
    EXPECT_TRUE(script.shown()[0].messageText.contains("Open Main Database error!"));
    EXPECT_TRUE(script.shown()[0].messageText.contains("[Database] DatabasePath")) << script.shown()[0].messageText.toStdString();
    EXPECT_FALSE(folder.exists("KELMAR.db"));
    window.tmrExitTimer();
}

TEST(SingleInstance, ASecondInstanceIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir runtime;
    auto first = acquireInstanceLock(runtime.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(acquireInstanceLock(runtime.path()), nullptr);
    first.reset();
    EXPECT_NE(acquireInstanceLock(runtime.path()), nullptr);
}

} // namespace
