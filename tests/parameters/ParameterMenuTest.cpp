// The shipped menu and the parameter plug-in inside the main window: both programs open as
// children of the MDI area, the special-holiday window takes the rules window's place there,
// and the main window counts the plug-in's windows as open forms.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using qztest::LoginDriver;
using qztest::ProgramFolder;

namespace {

using qztest::shownChild;
using qztest::waitFor;

// The steps build on one another: programs are run once the start has finished, the rules window
// is reached from the menu code, and the special-holiday window from a button in it. ASSERT ends
// the test where a later step would use a null window.
TEST(ParameterMenu, ShippedMenuOpensTheParameterWindowsInsideTheMainWindow)
{
    // Declared before the main window, so the copied folder outlives it: locals are destroyed in
    // reverse order.
    ProgramFolder folder;
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                        "QZTimeAttendanceParameter.so", "QZMenuKTR.ini", "QZLanguage.ini", "Language", "Image",
                        "Report", "QZSource.db"});
    folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    qztest::MessageScript script;
    LoginDriver driver("admin", "correct horse");
    qzmain::TfrmQZMainKTR main(folder.path());
    main.show();
    ASSERT_TRUE(waitFor([&] { return main.isStarted(); }));

    ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("TimeAttendanceAttendTypeI")));
    ASSERT_NE(shownChild(main, "frmTimeAttendanceAttendType"), nullptr);
    ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("TimeAttendanceRulesI")));
    QWidget* rules = shownChild(main, "frmTimeAttendanceRules");
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(main.AnyProgramFormOpen());

    rules->findChild<QAbstractButton*>("btnSpecial")->click();
    // Delivers the pending deleteLater calls at once, for every object, so that a window given up
    // by the click is gone before the look-ups below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* special = shownChild(main, "frmTimeAttendanceSpecial");
    ASSERT_NE(special, nullptr) << "the special-holiday window is a child of the main window";
    EXPECT_EQ(shownChild(main, "frmTimeAttendanceRules"), nullptr);
    // The close goes to the widget that holds the special-holiday window, not to the window
    // itself. Afterwards the rules window is looked up by name again, because the earlier pointer
    // may no longer be valid.
    special->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(shownChild(main, "frmTimeAttendanceRules"), nullptr) << "the rules window comes back inside the main window";

    qztest::closeProgramsAndExit(main, script);
}

} // namespace
