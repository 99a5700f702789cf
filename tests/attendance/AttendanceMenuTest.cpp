// The shipped menu and the attendance plug-in inside the main window: the analysis runs as a
// modal window over it, the result view it opens and the re-analysis window are children of the
// MDI area, and the main window counts them as open forms.
#include "EngineDatabase.h"
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using qztest::shownChild;
using qztest::waitFor;

TEST(AttendanceMenu, AMonthIsAnalysedAndBrowsedInsideTheMainWindow)
{
    qztest::ProgramFolder folder;
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                        "QZTimeAttendanceAbsence.so", "QZMenuKTR.ini", "QZLanguage.ini", "Language", "Image",
                        "Report", "QZSource.db"});
    folder.copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
    {
        QSqlDatabase site = QSqlDatabase::addDatabase("QSQLITE", "attendance_menu_site");
        site.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(site.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(site, qztest::readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR)
                                                                  + "/tests/attendance/golden/day_statuses/input.sql"),
                                      &error))
            << error.toStdString();
        site.close();
    }
    QSqlDatabase::removeDatabase("attendance_menu_site");
    folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    qztest::MessageScript script;
    auto driver = std::make_unique<qztest::LoginDriver>("admin", "correct horse");
    qzmain::TfrmQZMainKTR main(folder.path());
    main.show();
    ASSERT_TRUE(waitFor([&] { return main.isStarted(); }));
    driver.reset(); // it would close the analysis window as a dialog without OK

    bool analysed = false;
    // The analysis window is driven once it is up (the runner lets events run before it).
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* analysis = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!analysis || analysis->objectName() != QLatin1String("frmTimeAttendanceAnalyze"))
            return;
        poll.stop();
        EXPECT_EQ(analysis->parentWidget(), &main) << "a modal window of the main window";
        analysis->findChild<QDateEdit*>("picTo")->setDate({2024, 3, 5});
        analysis->findChild<QDateEdit*>("picFrom")->setDate({2024, 3, 5});
        analysis->findChild<QDateEdit*>("picTo")->setDate({2024, 3, 5});
        analysis->findChild<QAbstractButton*>("btnAnalysis")->click();
        analysed = true;
    });
    poll.start();
    ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("TimeAttendanceAnalyzeB")));
    EXPECT_TRUE(analysed);
    QWidget* view = shownChild(main, "frmTimeAttendanceView");
    ASSERT_NE(view, nullptr) << "the result view opens inside the main window";
    EXPECT_TRUE(main.AnyProgramFormOpen());

    view->findChild<QAbstractButton*>("btnUpdateModify")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* update = shownChild(main, "frmTimeAttendanceAnalyzeUpdate");
    ASSERT_NE(update, nullptr) << "the re-analysis window is a child of the main window";
    EXPECT_EQ(shownChild(main, "frmTimeAttendanceView"), nullptr);
    EXPECT_TRUE(main.AnyProgramFormOpen()) << "the re-analysis window counts as an open form";
    update->findChild<QAbstractButton*>("btnAnalysis")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(shownChild(main, "frmTimeAttendanceView"), nullptr) << "the view comes back";

    qztest::closeProgramsAndExit(main, script);
}

} // namespace
