#pragma once
// A plug-in as the main program runs it: the five outside libraries and the plug-in copied into
// a temporary program folder, loaded and bound, lent a connection to a copy of the template
// database, with a logged-in administrator. Message boxes are scripted and recorded, sounds are
// logged, reports are written to a folder instead of shown; windows are found and driven by
// their controls' object names.
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "WhenModal.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace qztest {

class PluginTest : public ::testing::Test {
protected:
    // library: the plug-in's file name ("QZHolder.so").
    explicit PluginTest(QString library);
    void SetUp() override;
    void TearDown() override;

    // Runs an entry export of the plug-in by name.
    int run(const char* entry);
    int checkFormStatus();
    // Lends the plug-in a connection through SetADOConnection.
    int lend(QSqlDatabase* connection);
    // Logs in a user who has exactly the given rights (no administrator).
    void logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights);

    // The open window with this object name, or nullptr.
    QWidget* window(const char* objectName) const;
    // Closes a window as its frame's close box does and lets it go.
    void closeWindow(QWidget* form);
    // Runs a statement with its values bound in order; false (and a failed expectation) when it
    // fails.
    bool exec(const QString& sql, const QVariantList& values = {});
    QStringList rows(const QString& sql);
    // The first row of rows(sql), or an empty text.
    QString value(const QString& sql);
    // Message keys of the boxes shown so far, and the last one.
    QStringList shownMessages() const;
    QString lastMessage() const;
    // Sound cues played since the last call ("Ok", "Error", "Click", ...).
    QStringList takeSounds();
    // The box that refuses the holders (numbers joined by ", ") because they are not in the
    // user's departments, as the plug-in's language file words it.
    QString holderRefusal(const QString& holders, const char* languageFile = "QZTimeAttendance") const;
    // The box of a write the database refused: the text of the message key as the plug-in's
    // language file words it, the database's reason below it.
    QString refusal(const char* key, const QString& reason, const char* languageFile = "QZTimeAttendance") const;
    // The rows of the report written for a template (its name without ".frf").
    QJsonArray reportRows(const QString& templateBase) const;
    bool reportWritten(const QString& templateBase) const;

    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<MessageScript> script;
    QSqlDatabase db;

private:
    void logIn(const char* entry, const QString& id, const QString& password);
    QString m_libraryName;
    std::unique_ptr<Library> m_library;
    QTemporaryDir m_output;
};

// Control helpers; each fails the test when the control is missing. Text is typed with the
// keyboard and buttons are clicked with the mouse, as a user does.
void setText(QWidget* form, const char* name, const QString& text);
QString text(QWidget* form, const char* name);
QString labelText(QWidget* form, const char* name);
void click(QWidget* form, const char* name);
bool enabled(QWidget* form, const char* name);
QString modeText(QWidget* form);
// A column of a grid by the field name of its query, in the order shown.
QStringList gridColumn(QWidget* form, const char* grid, const QString& field);
// The same of the record windows' grid "dgView".
QStringList gridColumn(QWidget* form, const QString& field);
// A column of a grid by its position, in the order shown.
QStringList gridColumnAt(QWidget* form, const char* grid, int column = 0);
// Clicks (or double-clicks) the row of a grid whose first shown column shows the text.
void clickRow(QWidget* form, const char* grid, const QString& firstColumn, bool doubleClick = false);
// Clicks (or double-clicks) the cell of a grid in the row shown at position row and the column
// of a field of its query.
void clickCell(QWidget* form, const char* grid, int row, const QString& field, bool doubleClick = false);
// Clicks (or double-clicks) the node of a tree that shows the text.
void clickNode(QWidget* form, const char* tree, const QString& nodeText, bool doubleClick = false);
// A user's double-click on the node that shows the text: the first click, the turn of the event
// loop between the two presses (what the window queued after the first click runs), then the
// second press and its release at the same place, whatever node lies there by then.
void doubleClickNodeWithPause(QWidget* form, const char* tree, const QString& nodeText);
// The texts of a tree's nodes, depth first, children indented by two blanks.
QStringList treeTexts(QWidget* form, const char* tree);
// A click on the title of a grid's column, by the field name of its query, as the mouse gives it.
void clickTitle(QWidget* form, const char* grid, const QString& field);
// A turn of the mouse wheel over a grid: a negative delta toward the user, a positive one away.
void turnWheel(QWidget* form, const char* grid, int delta);
// The titles of a grid's shown columns.
QStringList gridTitles(QWidget* form, const char* grid);
// The items of a combo box.
QStringList comboItems(QWidget* form, const char* name);
// A mouse click or double-click on a control, as the user's mouse gives it.
void mouseClick(QWidget* form, const char* name);
void mouseDoubleClick(QWidget* form, const char* name);
// A mouse click into a box, then the keys typed where the click left the cursor.
void clickAndType(QWidget* form, const char* name, const QString& keys);
// Selects the whole text of a box with Ctrl+A, types the keys over it and leaves with Tab.
void typeOverAll(QWidget* form, const char* name, const QString& keys);
// Selects the whole text of a box with Ctrl+A, pastes the text over it from the clipboard with
// Ctrl+V and leaves with Tab.
void pasteOverAll(QWidget* form, const char* name, const QString& text);

} // namespace qztest
