/*
 * Drives modal windows from inside their own event loop, seeds departments, user restrictions and
 * script files, and sets date and combo boxes by their object names. Most helpers report through
 * fatal assertions, which end the helper and not the test that called it, so a caller that must
 * stop as well wraps the call.
 */
#include "AttendanceWindowFixture.h"

#include "EngineDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

namespace attendancetest {

int AttendanceWindowTest::runModal(const char* entry, const std::function<void(QWidget*)>& drive)
{
    bool driven = false;
    // Set before run, because run waits in the window's event loop; the shot fires inside that
    // loop, once the window is the active modal one.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr) << "no modal window";
        if (!dialog)
            return;
        driven = true;
        // drive may close and delete the dialog, and the guard then turns null.
        QPointer<QDialog> guard(dialog);
        drive(dialog);
        if (guard && guard->isVisible())
            guard->reject();
    });
    const int result = run(entry);
    EXPECT_TRUE(driven);
    return result;
}

void AttendanceWindowTest::seedOfficeAndPlant(std::initializer_list<const char*> statements)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')"));
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D2', 'Plant')"));
    for (const char* sql : statements)
        ASSERT_TRUE(exec(QString::fromLatin1(sql)));
}

void AttendanceWindowTest::restrictUser(const QString& id, const QStringList& departments)
{
    for (const QString& department : departments) {
        QSqlQuery query(db);
        query.prepare("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES (?, ?)");
        query.addBindValue(id);
        query.addBindValue(department);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
}

void AttendanceWindowTest::runScriptFile(const QString& path)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(path), &error)) << error.toStdString();
}

void setDate(QWidget* form, const char* name, const QDate& date)
{
    auto* picker = form ? form->findChild<QDateEdit*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(picker, nullptr) << name;
    ASSERT_TRUE(picker->isEnabled()) << name;
    picker->setDate(date);
}

void chooseItem(QWidget* form, const char* name, int index)
{
    auto* box = form ? form->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(box, nullptr) << name;
    ASSERT_LT(index, box->count());
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
    // handlers of that signal are reached by hand.
    emit box->activated(index);
}

} // namespace attendancetest
