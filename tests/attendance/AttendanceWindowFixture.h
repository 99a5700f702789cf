#pragma once
// QZTimeAttendanceAbsence as the main program runs it: the outside libraries and the plug-in in
// a temporary program folder, lent a connection to a copy of the template database, with a
// logged-in administrator. Message boxes are scripted and recorded; windows are found and driven
// by their controls' object names.
#include "MessageScript.h"
#include "ProgramFolder.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <ostream>

class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace attendancetest {

class AttendanceWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int run(const char* entry);
    // Runs an entry whose window is modal: drive runs once the window is up (and may close it);
    // a window still open afterwards is closed with Cancel.
    int runModal(const char* entry, const std::function<void(QWidget*)>& drive);
    int checkFormStatus();
    void logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights,
                   const QStringList& departments = {});
    // The shown top-level window with this object name, or nullptr.
    QWidget* window(const char* objectName) const;
    void closeWindow(QWidget* form);
    void exec(const QString& sql);
    void runScriptFile(const QString& path);
    QStringList rows(const QString& sql);
    QStringList shownMessages() const;

    std::unique_ptr<qztest::ProgramFolder> folder;
    std::unique_ptr<qztest::MessageScript> script;
    QSqlDatabase db;

private:
    void logIn(const char* entry, const QString& id, const QString& password);
    std::unique_ptr<qztest::Library> m_plugin;
};

// Control helpers; each fails the test when the control is missing.
void click(QWidget* form, const char* name);
bool enabled(QWidget* form, const char* name);
void setDate(QWidget* form, const char* name, const QDate& date);
void chooseItem(QWidget* form, const char* name, int index);
QStringList items(QWidget* form, const char* name);
// A column of a grid by the field name of its query, as shown.
QStringList gridColumn(QWidget* form, const char* grid, const QString& field);
// The titles of a grid's shown columns.
QStringList gridTitles(QWidget* form, const char* grid);
// Clicks the cell of a grid at a row and field, as the user's mouse does.
void clickCell(QWidget* form, const char* grid, int row, const QString& field);

} // namespace attendancetest
