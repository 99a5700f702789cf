#pragma once
// QZTimeAttendanceAbsence as the main program runs it (the shared plug-in fixture), with the
// helpers its windows need: modal windows driven while their run waits, date pickers, combo
// boxes, grid cells and golden-case inputs.
#include "PluginFixture.h"

#include <QDate>
#include <QFileDialog>
#include <QLocale>

#include <functional>
#include <initializer_list>

namespace attendancetest {

using qztest::click;
using qztest::clickCell;
using qztest::comboItems;
using qztest::enabled;
using qztest::gridColumn;
using qztest::gridTitles;

class AttendanceWindowTest : public qztest::PluginTest {
protected:
    AttendanceWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceAbsence.so")) {}

    // Runs an entry whose window is modal: drive runs once the window is up (and may close it);
    // a window still open afterwards is closed as Escape closes it.
    int runModal(const char* entry, const std::function<void(QWidget*)>& drive);
    // Restricts a user to departments (UserRightDept); windows opened afterwards apply it.
    void restrictUser(const QString& id, const QStringList& departments);
    void runScriptFile(const QString& path);
    // Adds the departments D1 "Office" and D2 "Plant", then runs the statements in order; a
    // statement that fails is a fatal failure.
    void seedOfficeAndPlant(std::initializer_list<const char*> statements);
};

// The default locale of a user's desktop, for as long as the object lives.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_before); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_before;
};

void setDate(QWidget* form, const char* name, const QDate& date);
void chooseItem(QWidget* form, const char* name, int index);

} // namespace attendancetest
