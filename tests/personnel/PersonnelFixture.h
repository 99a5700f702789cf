#pragma once
// QZHolder as the main program runs it: the five outside libraries and QZHolder copied into a
// temporary program folder, loaded and bound, lent a connection to a copy of the template
// database, with a logged-in user. Message boxes are scripted and recorded; windows are found
// and driven by their controls' object names.
#include "MessageScript.h"
#include "ProgramFolder.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace personneltest {

class PersonnelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs an entry export of QZHolder by name.
    int run(const char* entry);
    int checkFormStatus();
    // Logs in a user who has exactly the given rights (no administrator).
    void logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights);

    // The open window with this object name, or nullptr.
    QWidget* window(const char* objectName) const;
    void exec(const QString& sql);
    QStringList rows(const QString& sql);
    // Message keys of the boxes shown so far.
    QStringList shownMessages() const;
    // Switches the sounds on and records them from now on; playedSounds() returns the cues
    // played since the last call ("Ok", "Error", "Question", ...).
    void recordSounds();
    QStringList playedSounds();

    std::unique_ptr<qztest::ProgramFolder> folder;
    std::unique_ptr<qztest::MessageScript> script;
    QSqlDatabase db;

private:
    void logIn(const char* entry, const QString& id, const QString& password);
    std::unique_ptr<qztest::Library> m_holder;
};

// Control helpers; each fails the test when the control is missing.
void setText(QWidget* form, const char* name, const QString& text);
QString text(QWidget* form, const char* name);
void click(QWidget* form, const char* name);
bool enabled(QWidget* form, const char* name);
QString modeText(QWidget* form);
// The key column's values of the grid, in the order shown.
QStringList gridColumn(QWidget* form, const QString& column);
// The items of a combo box.
QStringList comboItems(QWidget* form, const char* name);

} // namespace personneltest
