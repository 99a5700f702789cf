// The shipped menu runs QZTimeAttendanceShift inside the main window, and a new shift is typed in
// there as a user does: keys into the box that has the focus, Tab and mouse clicks to move on.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using qztest::shownChild;
using qztest::waitFor;

// The box that has the keyboard now, by its object name ("" when none).
std::string focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : std::string();
}

// Keys typed where the focus is, then the events they cause (a box the window puts up after the
// focus moved comes through the event loop).
void typeHere(const QString& keys)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no box has the keyboard";
    QTest::keyClicks(focus, keys);
    QCoreApplication::processEvents();
}

void press(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no box has the keyboard";
    QTest::keyClick(focus, key);
    QCoreApplication::processEvents();
}

// A click with the mouse on a control of the window, as a user clicks a box or a button.
void clickOn(QWidget* form, const char* name)
{
    auto* control = form->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(control, nullptr) << name;
    ASSERT_TRUE(control->isVisible() && control->isEnabled()) << name;
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
    QCoreApplication::processEvents();
}

QStringList boxesShown(const qztest::MessageScript& script)
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script.shown())
        keys << box.message;
    return keys;
}

TEST(ShiftMenu, ANewShiftIsTypedInWithTabAndMouseInsideTheMainWindow)
{
    qztest::ProgramFolder folder;
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                        "QZTimeAttendanceShift.so", "QZMenuKTR.ini", "QZLanguage.ini", "Language", "Image", "Report",
                        "QZSource.db"});
    folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    qztest::MessageScript script;
    auto driver = std::make_unique<qztest::LoginDriver>("admin", "correct horse");
    qzmain::TfrmQZMainKTR main(folder.path());
    main.show();
    ASSERT_TRUE(waitFor([&] { return main.isStarted(); }));
    driver.reset();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));

    ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("TimeAttendanceShiftSetupI")));
    QWidget* form = shownChild(main, "frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr) << "Shift Management opens inside the main window";
    const int boxesBefore = int(script.shown().size());

    // Add puts the keyboard into the number box; Tab goes on to the name.
    clickOn(form, "btnAdd");
    ASSERT_EQ(focusName(), "edtTypeShiftNo");
    typeHere("D1");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "edtTypeShiftName") << "the number is no time and is not refused as one";
    typeHere("Day");
    // The first section's start, clicked with the mouse; Tab to its end.
    clickOn(form, "edtTypeStartTime1");
    ASSERT_EQ(focusName(), "edtTypeStartTime1");
    typeHere("0800");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "edtTypeEndTime1");
    typeHere("1200");
    clickOn(form, "edtTypeStartTime2");
    typeHere("1300");
    press(Qt::Key_Tab);
    typeHere("1730");
    // Back into the name with the mouse, then OK with the mouse.
    clickOn(form, "edtTypeShiftName");
    EXPECT_EQ(focusName(), "edtTypeShiftName");
    clickOn(form, "btnOk");

    EXPECT_EQ(boxesShown(script).mid(boxesBefore), QStringList()) << "no box interrupts the typing";
    EXPECT_EQ(form->findChild<QLineEdit*>("edtTypeShiftNo")->text(), "D1");
    EXPECT_EQ(form->findChild<QLineEdit*>("edtTypeShiftName")->text(), "Day");
    {
        QSqlDatabase site = QSqlDatabase::addDatabase("QSQLITE", "shift_menu_site");
        site.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(site.open());
        QSqlQuery query(site);
        ASSERT_TRUE(query.exec("SELECT ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, TotalTime "
                               "FROM ShiftType WHERE ShiftNo = 'D1'"));
        ASSERT_TRUE(query.next()) << "the new shift is saved";
        QStringList values;
        for (int i = 0; i < 7; ++i)
            values << query.value(i).toString();
        EXPECT_EQ(values.join(u'|'), "D1|Day|08:00|12:00|13:00|17:30|510");
        EXPECT_FALSE(query.next());
    }
    QSqlDatabase::removeDatabase("shift_menu_site");

    // A time box still refuses to be left without a time of day, and Cancel drops such a time
    // without a word.
    const int boxesSaved = int(script.shown().size());
    clickOn(form, "btnAdd");
    typeHere("N1");
    press(Qt::Key_Tab);
    typeHere("Night");
    clickOn(form, "edtTypeStartTime1");
    typeHere("2");
    press(Qt::Key_Tab);
    const QStringList refused = {"Section 1: the From time is not a time of day. Enter it as hours 00 to 23 and minutes "
                                 "00 to 59, or leave it empty."};
    EXPECT_EQ(boxesShown(script).mid(boxesSaved), refused);
    EXPECT_EQ(focusName(), "edtTypeStartTime1") << "the box keeps the keyboard";
    clickOn(form, "btnCancel");
    EXPECT_EQ(boxesShown(script).mid(boxesSaved), refused) << "Cancel asks nothing";
    EXPECT_EQ(form->findChild<QLineEdit*>("edtTypeShiftNo")->text(), "D1") << "the saved shift is shown again";

    form->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qztest::closeProgramsAndExit(main, script);
}

} // namespace
