// The main window driven headless on a temporary program folder: first start, login, a plug-in
// run from the menu, the refused and the allowed exit, and a second start.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MdiTiling.h"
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
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <dlfcn.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace qzmain;
using qztest::LoginDriver;
using qztest::ProgramFolder;

namespace {

using qztest::waitFor;

const QString kSureToCloseAll = "Programs are still running. Close them all and exit?";
const QString kSureToLogout = "Log out and exit the system?";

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

    int programCodeRows(const QString& where = {}) const
    {
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(folder.path() + "KELMAR.db");
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("SELECT COUNT(*) FROM ProgramCode " + where) && q.next())
                    rows = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("probe");
        return rows;
    }

    // Runs one statement on the program folder's database beside the running window.
    void execSql(const QString& sql) const
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
            db.setDatabaseName(folder.path() + "KELMAR.db");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("writer");
    }

    // A clerk who logs in with the administrator's password and holds no rights of his own.
    void addClerk() const
    {
        execSql("INSERT INTO UserData (UserID, UserName, PasswordHash, Administrator) "
                "SELECT 'clerk', 'Clara Clerk', PasswordHash, 0 FROM UserData WHERE UserID = 'admin'");
    }

    // Runs a program node of the work-flow tree as a double-click does.
    static void runFromTree(TfrmQZMainKTR& window, const QString& caption)
    {
        QTreeWidget* tree = window.workFlow()->tvProgram();
        const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        tree->setCurrentItem(found.first());
        emit tree->itemDoubleClicked(found.first(), 0);
    }

    static void trigger(TfrmQZMainKTR& window, const char* action)
    {
        auto* item = window.findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(item, nullptr) << action;
        item->trigger();
    }

    static QStringList menuCaptions(TfrmQZMainKTR& window, const char* menu)
    {
        QStringList captions;
        if (auto* found = window.findChild<QMenu*>(QLatin1String(menu)))
            for (QAction* action : found->actions())
                if (!action->isSeparator())
                    captions << action->text();
        return captions;
    }

    // Exit from the menu, confirmed, without open program windows: the program ends.
    void exitThroughMenu(TfrmQZMainKTR& window)
    {
        script.answer("Yes");
        trigger(window, "mnuExit");
        EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    }

    // The texts of the message boxes shown since the last call.
    QStringList boxesSinceLastLook()
    {
        const std::vector<qztest::ShownMessage> shown = script.shown();
        QStringList texts;
        for (size_t i = boxesSeen; i < shown.size(); ++i)
            texts << shown[i].messageText;
        boxesSeen = shown.size();
        return texts;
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
    size_t boxesSeen = 0;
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
    EXPECT_EQ(programCodeRows(), 6 + 4) << "fixed rows and the menu's codes";
    EXPECT_EQ(programCodeRows("WHERE ProgramCode IN ('TimeAttendanceEasyLeaveI', 'TimeAttendanceEasyOvertimeI') "
                              "AND ProgramName LIKE 'Quick %'"),
              2)
        << "the quick windows' codes can be granted in the rights window";
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "MenuModify"), "0");

    // Run a program from the tree: it opens a window and enters Last Run, in the file and in the
    // menu at once.
    runFromTree(window, "TestShowI");
    EXPECT_TRUE(window.AnyProgramFormOpen());
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "LastRun", "Program01"), "TestShowI");
    EXPECT_EQ(menuCaptions(window, "mnuLastRun"), QStringList({"TestShowI"}));

    // Exit with the window open: refused without a question, the work-flow window makes room,
    // and the user stays logged in.
    QMdiSubWindow* workFlow = qobject_cast<QMdiSubWindow*>(window.workFlow()->parentWidget());
    ASSERT_NE(workFlow, nullptr);
    ASSERT_FALSE(workFlow->isMinimized());
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList());
    EXPECT_EQ(window.statusText(2), "Programs are still running. Close them first.");
    EXPECT_TRUE(workFlow->isMinimized());
    EXPECT_FALSE(window.tmrExit()->isActive());
    EXPECT_EQ(QString::fromUtf8(qz::GetLoginUserID()), "admin");

    // Change of user is refused the same way.
    trigger(window, "mnuReLogin");
    EXPECT_EQ(boxesSinceLastLook(), QStringList());
    EXPECT_EQ(window.statusText(2), "Programs are still running. Close them first.");

    // The close box, with the work-flow window minimised: closing everything is offered; No
    // keeps the program, its windows and the login.
    script.answer("No");
    window.close();
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToCloseAll}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.AnyProgramFormOpen());
    EXPECT_EQ(QString::fromUtf8(qz::GetLoginUserID()), "admin");

    // Closing all agreed, the logout declined: still nothing ends and nobody is logged out.
    script.answer("Yes");
    script.answer("No");
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToCloseAll, kSureToLogout}));
    EXPECT_FALSE(window.tmrExit()->isActive());
    EXPECT_EQ(QString::fromUtf8(qz::GetLoginUserID()), "admin");

    // Both agreed: the program window is closed and the program ends in order.
    script.answer("Yes");
    script.answer("Yes");
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToCloseAll, kSureToLogout}));
    ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "TfrmPluginTest") << "the program window is closed";
    EXPECT_EQ(qz::g_modules.common, nullptr) << "the outside libraries are freed";
    void* plugin = dlopen(QFile::encodeName(folder.path() + "TestPlugin.so").constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(plugin, nullptr) << "the plug-in is unloaded";
}

TEST_F(MainWindowTest, ExitWithoutOpenProgramsAsksOnlyToLogOut)
{
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    runFromTree(window, "TestShowI");
    closePluginWindows();
    ASSERT_FALSE(window.AnyProgramFormOpen());

    script.answer("No");
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToLogout}));
    EXPECT_EQ(QString::fromUtf8(qz::GetLoginUserID()), "admin");
    EXPECT_TRUE(window.isVisible());

    script.answer("Yes");
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToLogout}));
    ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

// A user without the right to exit is told which right is missing, by the Exit menu and by the
// close box alike; the refusal leaves the quick-flow box open.
TEST_F(MainWindowTest, ARefusedExitNamesTheMissingRightAndKeepsTheQuickFlowBox)
{
    TfrmQZMainKTR window(folder.path());
    {
        LoginDriver driver("admin", "correct horse");
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    }
    addClerk();
    {
        LoginDriver driver("clerk", "correct horse", "Clara Clerk");
        trigger(window, "mnuReLogin");
        ASSERT_TRUE(waitFor([&] { return window.statusText(1) == "clerk-Clara Clerk"; }));
    }
    trigger(window, "mnuQuickBox");
    ASSERT_NE(qztest::shownChild(window, "frmKTRQuickFlow"), nullptr);
    boxesSinceLastLook();

    const QString refusal = "You have no right to exit the system. The right needed is \"Exit System\".";
    trigger(window, "mnuExit");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({refusal}));
    EXPECT_EQ(script.shown().back().flags, 16);
    EXPECT_FALSE(window.tmrExit()->isActive());

    window.close();
    EXPECT_EQ(boxesSinceLastLook(), QStringList({refusal}));
    EXPECT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_NE(qztest::shownChild(window, "frmKTRQuickFlow"), nullptr) << "the refused close keeps the quick-flow box";
    EXPECT_EQ(QString::fromUtf8(qz::GetLoginUserID()), "clerk");

    // Granted the right, the clerk leaves through the menu.
    execSql("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES ('clerk', 'ExitSystemB', 1)");
    exitThroughMenu(window);
    EXPECT_EQ(boxesSinceLastLook(), QStringList({kSureToLogout}));
}

// Escape closes the start box, as its close button does.
TEST_F(MainWindowTest, EscapeClosesTheStartBox)
{
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window; }));
    trigger(window, "mnuStartBox");
    QWidget* startBox = qztest::shownChild(window, "frmStartBox");
    ASSERT_NE(startBox, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && (focus == startBox || startBox->isAncestorOf(focus))) << "the opened box has the keyboard";

    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(qztest::shownChild(window, "frmStartBox"), nullptr);
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        EXPECT_TRUE(sub->widget() != nullptr) << "no empty frame stays behind";
    EXPECT_EQ(boxesSinceLastLook(), QStringList());
    exitThroughMenu(window);
}

TEST_F(MainWindowTest, SecondStartLogsInAndFindsEverythingUnchanged)
{
    {
        LoginDriver driver("admin", "correct horse");
        TfrmQZMainKTR first(folder.path());
        first.show();
        ASSERT_TRUE(waitFor([&] { return first.isStarted(); }));
        exitThroughMenu(first);
    }
    const QByteArray settings = folder.readFile("QZMain.ini");
    LoginDriver driver("ADMIN", "correct horse");
    TfrmQZMainKTR second(folder.path());
    second.show();
    ASSERT_TRUE(waitFor([&] { return second.isStarted() || second.startupFailed(); }));
    EXPECT_EQ(driver.dialogsSeen, QStringList({"frmLogin"}));
    EXPECT_EQ(programCodeRows(), 10);
    EXPECT_EQ(folder.readFile("QZMain.ini"), settings);
    exitThroughMenu(second);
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

    exitThroughMenu(window);
    EXPECT_FALSE(window.isVisible());
}

// The report design box holds the rights of the user who opened it: Switch user waits until it
// is closed, so the designer opens only for a user with the right.
TEST_F(MainWindowTest, SwitchUserWaitsForTheReportDesignBoxToClose)
{
    folder.copyFromApp({"Report"});
    TfrmQZMainKTR window(folder.path());
    {
        LoginDriver driver("admin", "correct horse");
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    }
    // The clerk may exit, but not design reports.
    addClerk();
    execSql("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES ('clerk', 'ExitSystemB', 1)");
    trigger(window, "mnuReportDesign");
    auto* box = window.findChild<TfrmReportDesign*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->btnDesign()->isEnabled());
    {
        LoginDriver driver("clerk", "correct horse", "Clara Clerk");
        trigger(window, "mnuReLogin");
        EXPECT_EQ(driver.dialogsSeen, QStringList());
    }
    EXPECT_EQ(window.statusText(2), "Programs are still running. Close them first.");
    EXPECT_EQ(window.statusText(1), "admin-Administrator");

    QTest::mouseClick(box->btnDesign(), Qt::LeftButton);
    QWidget* designer = window.findChild<QWidget*>("frmReportDesigner");
    ASSERT_NE(designer, nullptr);
    EXPECT_NE(qz::GetProgramRight("ReportDesignB") & 0x04, 0) << "the designer opened for " << qz::GetLoginUserID();
    designer->close();
    QTest::mouseClick(box->btnClose(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Once the box is closed the change of user goes through, and the clerk cannot open it.
    {
        LoginDriver driver("clerk", "correct horse", "Clara Clerk");
        trigger(window, "mnuReLogin");
        ASSERT_TRUE(waitFor([&] { return window.statusText(1) == "clerk-Clara Clerk"; }));
    }
    boxesSinceLastLook();
    trigger(window, "mnuReportDesign");
    EXPECT_EQ(boxesSinceLastLook(), QStringList({"You have no right to run this program."}));
    EXPECT_EQ(window.findChild<TfrmReportDesign*>(), nullptr);
    exitThroughMenu(window);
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
        exitThroughMenu(window);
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
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); })) << "the exit timer ends the program";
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
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); })) << "the exit timer ends the program";
}

TEST_F(MainWindowTest, AnyNonZeroStartBoxSettingShowsTheStartBox)
{
    folder.writeFile("QZMain.ini", "[System]\nStartBox=2\nQuickStartBox=0\nPlaySound=0\n");
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    QWidget* startBox = nullptr;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == "frmStartBox" && sub->isVisible())
            startBox = sub;
    EXPECT_NE(startBox, nullptr);
    exitThroughMenu(window);
}

// Tiling places every open window inside the MDI area as it is; windows that cannot shrink keep
// their size, and the main window keeps its own.
TEST_F(MainWindowTest, TilingKeepsTheMainWindowOnTheScreen)
{
    folder.copyFromApp({"Report"});
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    window.showNormal();
    window.resize(760, 520);
    QCoreApplication::processEvents();

    // A fixed box and the start box, both larger than their tiles, and two windows that take any
    // size.
    trigger(window, "mnuStartBox");
    trigger(window, "mnuReportDesign");
    std::vector<QMdiSubWindow*> sizable;
    for (int i = 0; i < 2; ++i) {
        sizable.push_back(window.mdiArea()->addSubWindow(new QWidget));
        sizable.back()->show();
    }
    QCoreApplication::processEvents();
    const QSize before = window.size();
    const QRect screen = window.screen()->availableGeometry();

    for (const auto& [action, orientation] : {std::pair{"mnuTileVertical", Qt::Vertical},
                                               std::pair{"mnuTileHorizontal", Qt::Horizontal}}) {
        SCOPED_TRACE(action);
        trigger(window, action);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), before);
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());

        QList<QMdiSubWindow*> shown = window.mdiArea()->subWindowList();
        shown.removeIf([](QMdiSubWindow* sub) { return !sub->isVisible(); });
        const QRect area(QPoint(0, 0), window.mdiArea()->contentsRect().size());
        const std::vector<QRect> places = tileRects(area, int(shown.size()), orientation);
        // The sizable windows fill places of their own; the fixed box keeps its size, and the
        // windows whose content cannot become as small as their places (the start box, the
        // work flow) keep the least size it needs; all start inside the area.
        std::vector<QRect> taken;
        for (QMdiSubWindow* sub : shown) {
            const QString name = sub->widget()->objectName();
            if (name == "frmStartBox" || name == "frmReportDesign" || name == "frmWorkFlow") {
                if (name == "frmReportDesign") {
                    EXPECT_EQ(sub->size(), sub->sizeHint()) << name.toStdString();
                }
                const QSize least = sub->widget()->minimumSizeHint();
                EXPECT_GE(sub->widget()->width(), least.width()) << name.toStdString();
                EXPECT_GE(sub->widget()->height(), least.height()) << name.toStdString();
                EXPECT_TRUE(area.contains(sub->geometry().topLeft())) << name.toStdString();
            } else {
                EXPECT_NE(std::find(places.begin(), places.end(), sub->geometry()), places.end())
                    << name.toStdString();
                taken.push_back(sub->geometry());
            }
        }
        std::sort(taken.begin(), taken.end(), [](const QRect& a, const QRect& b) {
            return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
        });
        EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "two windows on one place";
        EXPECT_EQ(taken.size(), sizable.size()) << "the sizable windows";
    }

    // A minimised window keeps its place below the tiles.
    QMdiSubWindow* workFlow = qobject_cast<QMdiSubWindow*>(window.workFlow()->parentWidget());
    workFlow->showMinimized();
    QCoreApplication::processEvents();
    trigger(window, "mnuTileHorizontal");
    QCoreApplication::processEvents();
    EXPECT_TRUE(workFlow->isMinimized());
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList()) {
        if (sub != workFlow) {
            EXPECT_LT(sub->y(), window.mdiArea()->contentsRect().height() - workFlow->height());
        }
    }
    EXPECT_EQ(window.size(), before);
    exitThroughMenu(window);
}

// Closing a window brings back the window the user worked in before it (a day view after the
// quick window it opened), not the oldest window of the area.
TEST_F(MainWindowTest, ClosingAWindowBringsBackTheOneUsedBeforeIt)
{
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    QMdiArea* area = window.mdiArea();
    std::vector<QMdiSubWindow*> subs;
    for (const char* name : {"first", "second", "third"}) {
        auto* widget = new QWidget;
        widget->setObjectName(QLatin1String(name));
        subs.push_back(area->addSubWindow(widget));
        subs.back()->show();
    }
    area->setActiveSubWindow(subs[1]);
    QCoreApplication::processEvents();

    auto* quick = new QWidget;
    quick->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* quickSub = area->addSubWindow(quick);
    quickSub->setAttribute(Qt::WA_DeleteOnClose);
    quickSub->show();
    area->setActiveSubWindow(quickSub);
    QCoreApplication::processEvents();
    quickSub->close();
    QCoreApplication::processEvents();
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->widget()->objectName(), QStringLiteral("second"));
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).constLast(), subs[1]);
    exitThroughMenu(window);
}

// At start the quick-flow box and then the start box come in front of the work-flow window.
TEST_F(MainWindowTest, TheLaunchPadsStartInFrontOfTheWorkFlow)
{
    folder.writeFile("QZMain.ini", "[System]\nStartBox=1\nQuickStartBox=1\nPlaySound=0\n");
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    QCoreApplication::processEvents();
    QStringList stacking; // back to front
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible())
            stacking << sub->widget()->objectName();
    EXPECT_EQ(stacking.join(", ").toStdString(), "frmWorkFlow, frmKTRQuickFlow, frmStartBox");
    QMdiSubWindow* startBox = window.mdiArea()->activeSubWindow();
    ASSERT_NE(startBox, nullptr);
    ASSERT_EQ(startBox->widget()->objectName(), "frmStartBox");
    startBox->close();
    QCoreApplication::processEvents();
    ASSERT_NE(window.mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(window.mdiArea()->activeSubWindow()->widget()->objectName(), "frmKTRQuickFlow")
        << "closing the start box brings back the quick-flow box, not the work flow";
    exitThroughMenu(window);
}

// The report design box: the shipped catalogue gives every shipped template its title and a
// SELECT that the designer previews; Close closes the box with its frame.
TEST_F(MainWindowTest, ReportDesignBoxShowsTheShippedCatalogueAndClosesWithItsFrame)
{
    folder.copyFromApp({"Report"});
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    {
        QSqlQuery q(*window.mainConnection());
        for (const char* sql : {"INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')",
                                "INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')",
                                "INSERT INTO OccupationType (TypeNo, TypeName) VALUES ('Y1', 'Staff')",
                                "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo) "
                                "VALUES ('H1', 'Ann', 'D1', 'T1', 'Y1')"})
            ASSERT_TRUE(q.exec(sql)) << sql;
    }

    trigger(window, "mnuReportDesign");
    auto* box = window.findChild<TfrmReportDesign*>();
    ASSERT_NE(box, nullptr);
    const QStringList templates = QDir(folder.path() + "Report").entryList({"*.frf"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(templates.isEmpty());
    ASSERT_EQ(box->lstReport()->count(), templates.size());
    for (int row = 0; row < box->lstReport()->count(); ++row) {
        box->lstReport()->setCurrentRow(row);
        const QString name = box->lstReport()->currentItem()->text();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(box->edTitle()->text().isEmpty());
        const QString sql = box->edSQL()->toPlainText();
        ASSERT_FALSE(sql.isEmpty());
        QSqlQuery q(*window.mainConnection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    // The designer previews the holder list with the holder stored.
    QTemporaryDir output;
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(output.path()));
    const auto holderList = box->lstReport()->findItems("HolderData.frf", Qt::MatchExactly);
    ASSERT_EQ(holderList.size(), 1);
    box->lstReport()->setCurrentItem(holderList.first());
    box->btnDesign()->click();
    qunsetenv("QZ_REPORT_OUTPUT");
    QFile written(output.filePath("HolderData.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).object().value("rows").toArray().size(), 1);

    // Close leaves no empty frame behind; the menu opens a new box.
    box->btnClose()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<TfrmReportDesign*>(), nullptr);
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        EXPECT_NE(sub->widget(), nullptr) << "an empty frame stayed open";
    trigger(window, "mnuReportDesign");
    box = window.findChild<TfrmReportDesign*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->parentWidget()->isVisible());
    exitThroughMenu(window);
}

// Records the documents the shell hands to the desktop instead of opening them.
class OpenedDocuments : public QObject {
    Q_OBJECT
public:
    OpenedDocuments() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedDocuments() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

TEST_F(MainWindowTest, EveryHelpItemOfTheShippedMenuOpensItsDocument)
{
    folder.copyFromApp({"QZMenuKTR.ini", "Help"});
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));

    OpenedDocuments opened;
    auto* help = window.findChild<QMenu*>("mnuHelp");
    ASSERT_NE(help, nullptr);
    int items = 0;
    for (QAction* action : help->actions()) {
        if (action->isSeparator() || action->text() == "About")
            continue;
        ++items;
        action->trigger();
    }
    EXPECT_GE(items, 6) << "help topics, installation guide and the menu's four groups";
    EXPECT_EQ(boxesSinceLastLook(), QStringList()) << "no document is missing";
    ASSERT_EQ(opened.files.size(), items);
    for (const QString& file : opened.files) {
        QFile document(file);
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(document.read(5), "%PDF-") << file.toStdString();
    }
    exitThroughMenu(window);
}

TEST_F(MainWindowTest, HelpThatNoProgramOpensSaysSoAndNamesTheDocument)
{
    folder.copyFromApp({"QZMenuKTR.ini", "Help"});
    LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));

    // No handler is set for files, and the test desktop opens none.
    auto* help = window.findChild<QMenu*>("mnuHelp");
    ASSERT_NE(help, nullptr);
    QAction* topics = help->actions().value(0);
    ASSERT_NE(topics, nullptr);
    ASSERT_EQ(topics->text(), "Help Topics");
    topics->trigger();
    EXPECT_EQ(boxesSinceLastLook(),
              QStringList({"No program on this computer opens this file:" + folder.path() + "Help/English/MainKTR.pdf"}));
    exitThroughMenu(window);
}

// The help documents are built from these texts; each says what the suite does where a reader
// would otherwise expect something else: where the punches come from, how the last punch is cut
// when the first one comes late, and where the General Shift stops taking punches.
TEST(ShippedHelp, SaysWhatTheSuiteDoes)
{
    const struct {
        const char* file; // under resources/
        const char* says; // with line breaks and indents read as one blank
        bool present;
    } cases[] = {
        {"help/English/MainKTR.md", "collects the punches of", false},
        {"help/English/MainKTR.md", "No program of the suite collects punches from the controllers itself", true},
        {"help/English/MainKTR.md", "*Import Door Events*", true},
        {"help/English/MainKTR.md", "*Import IO Data*", false},
        {"help/English/MainKTR.md", "*Record Collection*, which merges", true},
        {"help/English/MainKTR.md", "manual entry: *Manual Punches*", true},
        {"help/English/MainKTR.md", "headless collector `device_collect_run`", true},
        {"app/Language/English/QZMainKTR.ini", "collects the punches of", false},
        {"help/English/TimeAttendanceWorkingTime.md",
         "When the first punch comes after the shift's start, the last punch is cut to the shift's end", true},
        {"help/English/TimeAttendanceWorkingTime.md", "later hour", false},
        {"help/English/TimeAttendanceWorkingTime.md",
         "punches at 09:10, 12:01, 12:59 and 17:50 count from 09:10 to 17:30, less the break from 12:00 to 13:00: "
         "440 minutes",
         true},
        {"help/English/TimeAttendanceAnalysisData.md", "set them up first", false},
        {"help/English/TimeAttendanceAnalysisData.md", "they come from *Import Devices and Doors*", true},
        {"help/English/TimeAttendanceShiftArrange.md", "takes the punches of the end of the day up to 18:00", true},
        {"help/English/TimeAttendanceShiftArrange.md", "leaves at 18:05 therefore reads \"Missing Punch\" at 17:30", true},
        {"help/English/TimeAttendanceShiftArrange.md", "Its overtime after work can never be recorded", true},
        {"help/English/TimeAttendanceShiftArrange.md", "widen the second section's effective end", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.says);
        QFile file(QStringLiteral(QZ_TEST_SOURCE_DIR "/resources/") + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).simplified();
        EXPECT_EQ(text.contains(QString::fromUtf8(c.says)), c.present);
    }
}

// The main help page names the programs through which the punches come, in italics, by their
// captions (a caption may add its product in brackets, "Import Door Events (PELVA)"): each is a
// program of the shipped menu, so the reader finds it in the program tree.
TEST(ShippedHelp, TheMainPageSendsTheReaderOnlyToProgramsOfTheMenu)
{
    const QString resources = QStringLiteral(QZ_TEST_SOURCE_DIR "/resources/");
    qz::IniFile menu;
    qz::IniFile language;
    ASSERT_TRUE(menu.load(resources + "app/QZMenuKTR.ini"));
    ASSERT_TRUE(language.load(resources + "app/Language/English/Language.ini"));
    QStringList captions;
    for (const QString& key : menu.keys("Program"))
        if (key.startsWith("Program-"))
            captions << language.value("Programs", menu.value("Program", key).section(',', 1, 1));

    QFile page(resources + "help/English/MainKTR.md");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The list after "The punches come from:", up to the blank line that ends it.
    const qsizetype from = text.indexOf("\n- ", text.indexOf("The punches come from:"));
    ASSERT_GE(from, 0);
    const QString routes = text.mid(from, text.indexOf("\n\n", from) - from);
    QStringList named;
    static const QRegularExpression italics(QStringLiteral("(?<!\\*)\\*([^*\\s][^*]*)\\*(?!\\*)"));
    for (auto match = italics.globalMatch(routes); match.hasNext();)
        named << match.next().captured(1).simplified();
    EXPECT_EQ(named.join(", ").toStdString(), "Import Door Events, Record Collection, Manual Punches");
    for (const QString& name : named)
        EXPECT_TRUE(std::any_of(captions.begin(), captions.end(),
                                [&](const QString& caption) { return caption == name || caption.startsWith(name + " ("); }))
            << name.toStdString() << " is no program of the menu";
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

#include "MainWindowTest.moc"
