// The shipped menu and QZBasic in the main window: both programs open inside it, a holiday and a
// phrase kept there are found again after a restart.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using qzmain::TfrmQZMainKTR;
using qztest::LoginDriver;

namespace {

using qztest::waitFor;

// Matches the object name of the form inside each MDI frame, not of the frame, so a caller closes
// the form through its parentWidget(). Without a match it returns null, which callers assert
// against before use.
QWidget* subWindow(TfrmQZMainKTR& main, const char* objectName)
{
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String(objectName))
            return sub->widget();
    return nullptr;
}

// A control that is not found is recorded as a failure under its name, but the null is still
// returned, because EXPECT_NE does not leave the function.
template <typename T>
T* control(QWidget* form, const char* name)
{
    T* found = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void chooseYear(QWidget* form, int year)
{
    auto* box = control<QComboBox>(form, "cmbYear");
    const int index = box->findText(QString::number(year));
    box->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted here for slots that listen to it.
    emit box->activated(index);
}

// Sends the sequence Qt delivers for a real double click: press, release, double click, release.
// sendEvent handles each before it returns, so the effect can be used at once.
void doubleClick(QWidget* target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

void type(QWidget* form, const char* name, const QString& text)
{
    auto* edit = control<QLineEdit>(form, name);
    edit->setText(text);
    // setText emits textChanged but not textEdited, the signal for typing by the user, so it is
    // emitted by hand.
    emit edit->textEdited(text);
}

// Leaves through System > Exit, answers the logout question and waits for the exit timer.
void exitProgram(TfrmQZMainKTR& main, qztest::MessageScript& script)
{
    auto* exit = main.findChild<QAction*>(QStringLiteral("mnuExit"));
    ASSERT_NE(exit, nullptr);
    // The answer is laid ready first, since trigger() runs the connected slots before it returns.
    script.answer("Yes");
    exit->trigger();
    EXPECT_TRUE(waitFor([&] { return !main.isVisible(); }));
}

TEST(BasicShellTest, HolidaysAndPhrasesKeptFromTheMenuSurviveARestart)
{
    // Both runs below share this folder, so the second finds what the first wrote to disk.
    qztest::ProgramFolder folder;
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZBasic.so",
                        "QZLanguage.ini", "QZMenuKTR.ini", "Language", "Image", "Report", "QZSource.db"});
    folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    qztest::MessageScript script;
    {
        // The driver and the window live only as long as this block. The second run therefore
        // starts with a new window and can know the entries only from the folder.
        LoginDriver driver("admin", "correct horse");
        TfrmQZMainKTR main(folder.path());
        main.show();
        ASSERT_TRUE(waitFor([&] { return main.isStarted(); }));

        ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("BasicCommonHolidayI")));
        QWidget* holidays = subWindow(main, "frmHoliday");
        ASSERT_NE(holidays, nullptr) << "the holiday calendar is a child of the main window";
        chooseYear(holidays, 2024);
        // The year and month come before the day, as the panel pnDay25 stands for a different date
        // in another month.
        control<QAbstractButton>(holidays, "btnMonth12")->click();
        doubleClick(control<QWidget>(holidays, "pnDay25")); // December 2024 starts on a Sunday
        type(holidays, "edtHolidayName", "Christmas Day");
        control<QAbstractButton>(holidays, "btnOk")->click();

        ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("BasicCommonStringI")));
        QWidget* strings = subWindow(main, "frmDefineString");
        ASSERT_NE(strings, nullptr) << "the strings window is a child of the main window";
        control<QAbstractButton>(strings, "btnAdd")->click();
        // The function chosen here gives the key its prefix: the typed 01 is stored as L01, which
        // the query at the end checks.
        control<QAbstractButton>(strings, "rabLeave")->click();
        type(strings, "edStringID", "01");
        type(strings, "edStringName", "Family matters");
        control<QAbstractButton>(strings, "btnOk")->click();
        EXPECT_TRUE(main.AnyProgramFormOpen());

        // Closes the MDI frame around the form, as a user would.
        holidays->parentWidget()->close();
        strings->parentWidget()->close();
        // Deletions put off by deleteLater wait for the event loop, which the test does not enter
        // here. Sending them now lets the next check find both forms gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main.AnyProgramFormOpen());
        exitProgram(main, script);
    }
    {
        LoginDriver driver("admin", "correct horse");
        TfrmQZMainKTR main(folder.path());
        main.show();
        ASSERT_TRUE(waitFor([&] { return main.isStarted(); }));
        ASSERT_TRUE(main.RunProgram(main.FindProgramByCode("BasicCommonHolidayI")));
        QWidget* holidays = subWindow(main, "frmHoliday");
        ASSERT_NE(holidays, nullptr);
        chooseYear(holidays, 2024);
        control<QAbstractButton>(holidays, "btnMonth12")->click();
        // The tooltip of the day panel carries the holiday's name, so it shows that the entry was
        // read back for this date.
        EXPECT_EQ(control<QWidget>(holidays, "pnDay25")->toolTip(), "Christmas Day");
        holidays->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        exitProgram(main, script);
    }
    {
        // A named connection keeps the probe apart from the default one. It opens after both
        // windows are gone and reads the file itself, not what a form shows.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "basic_probe");
        db.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT StringID, StringName FROM DefineString") && q.next());
        EXPECT_EQ(q.value(0).toString(), "L01");
        EXPECT_EQ(q.value(1).toString(), "Family matters");
        // Ends the active SELECT before the connection closes.
        q.finish();
        db.close();
    }
    // The query and the database handle went out of scope with the block above. Qt warns of a
    // connection still in use if it is removed while either exists.
    QSqlDatabase::removeDatabase("basic_probe");
    // Each of the two runs asks once on leaving, so a third box would mean that a message came up
    // while the entries were made or read.
    EXPECT_EQ(script.shown().size(), 2u) << "no box but the two exit questions";
}

} // namespace
