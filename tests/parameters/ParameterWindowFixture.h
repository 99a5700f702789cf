#pragma once
// QZTimeAttendanceParameter as the main program runs it: the outside libraries and the plug-in
// copied into a temporary program folder, loaded and bound, lent a connection to a copy of the
// template database, with a logged-in administrator. Message boxes are scripted and recorded;
// windows are found and driven through their controls' object names, with mouse and keys.
#include "MessageScript.h"
#include "ProgramFolder.h"

#include <QDate>
#include <QTest>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class QTableView;
class QTreeWidget;
class QWidget;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace parameterstest {

class ParameterWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs an entry export of the plug-in by name.
    int run(const char* entry);
    int checkFormStatus();
    // Logs in a user who has exactly the given rights (no administrator).
    void logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights);

    // The visible window with this object name, or nullptr.
    QWidget* window(const char* objectName) const;
    // Closes a window as its close box does and lets the deferred deletes run.
    void closeWindow(QWidget* window);

    bool exec(const QString& sql, const QVariantList& values = {});
    QStringList rows(const QString& sql);
    QString value(const QString& sql);
    void addDepartment(const QString& number, const QString& name);
    void addHolder(const QString& number, const QString& name, const QString& department,
                   const QDate& start = QDate(2020, 1, 2), const QString& email = QString());
    // Message keys of the boxes shown so far.
    QStringList shownMessages() const;
    QString lastMessage() const;

    std::unique_ptr<qztest::ProgramFolder> folder;
    std::unique_ptr<qztest::MessageScript> script;
    QSqlDatabase db;

private:
    void logIn(const char* entry, const QString& id, const QString& password);
    std::unique_ptr<qztest::Library> m_plugin;
};

// Control helpers; each fails the test when the control is missing.
void setText(QWidget* form, const char* name, const QString& text);
QString text(QWidget* form, const char* name);
void click(QWidget* form, const char* name);
bool enabled(QWidget* form, const char* name);
QString modeText(QWidget* form);
// Clicks (or double-clicks) the row of a grid whose first column shows the text.
void clickRow(QWidget* form, const char* grid, const QString& firstColumn, bool doubleClick = false);
// The first column's values of a grid, in the order shown.
QStringList gridColumn(QWidget* form, const char* grid, int column = 0);
// Clicks (or double-clicks) the node of a tree that shows the text.
void clickNode(QWidget* form, const char* tree, const QString& nodeText, bool doubleClick = false);
// The texts of a tree's nodes, depth first, children indented by two blanks.
QStringList treeTexts(QWidget* form, const char* tree);

} // namespace parameterstest
