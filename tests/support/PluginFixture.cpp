/*
 * Runs a plug-in library inside a throwaway program folder and drives its windows as a user would,
 * with keys and mouse events. PluginTest sets the stage in a fixed order: files and environment
 * variables first, then the shared modules, the database lent to them, the plug-in itself and an
 * administrator login; TearDown takes this apart roughly backwards. Tests then call exports
 * through run, find the resulting form with window and hand it to the free functions, which look
 * up child widgets by object name. The outcome is read back from the database, the recorded
 * message boxes, the sound log and the report output, all of which start afresh for a test.
 */
#include "PluginFixture.h"

#include "LoginDriver.h"

#include "PasswordHash.h"
#include "UserStore.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/IniFile.h"
#include "qz/Loader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <dlfcn.h>

namespace qztest {

namespace {

// The name is fixed, so one connection of this kind can exist at a time. TearDown has to remove it
// before the next SetUp adds it again.
const QString kConnection = QStringLiteral("plugin_tests");

} // namespace

PluginTest::PluginTest(QString library)
    : m_libraryName(std::move(library))
{
}

// GoogleTest runs TearDown even after a fatal failure here. TearDown uses script without a check,
// so script has to be created before the first assertion.
void PluginTest::SetUp()
{
    folder = std::make_unique<qztest::ProgramFolder>();
    folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", m_libraryName,
                         "QZLanguage.ini", "Language", "Report"});
    // The test works on a copy of the template database under the name opened below, so what it
    // writes stays out of the template.
    folder->copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
    folder->writeFile("QZMain.ini", "[System]\nPlaySound=1\n");
    // The file name is appended without a slash, here and for the database, so folder->path() has
    // to end with one. takeSounds reads the log from this same place.
    qputenv("QZ_SOUND_LOG", QFile::encodeName(folder->path() + "sounds.log"));
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(m_output.path()));
    // The message script is in force before any module is loaded, so a box raised while loading or
    // logging in is recorded instead of waiting for a user.
    script = std::make_unique<qztest::MessageScript>();
    const QString path = folder->path();
    ASSERT_TRUE(qz::LoadOutsideLibraries(path));

    db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
    db.setDatabaseName(path + "KELMAR.db");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    // The modules get the address of the member db, not a connection name. The object therefore
    // has to stay in place and open while they are loaded, which is why TearDown resets it only
    // after freeing them.
    for (void* module : {qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                         qz::g_modules.utility}) {
        auto lend = reinterpret_cast<qz::types::SetADOConnection_t>(dlsym(module, "SetADOConnection"));
        ASSERT_NE(lend, nullptr);
        lend(&db);
    }

    m_library = std::make_unique<qztest::Library>(path + m_libraryName);
    ASSERT_TRUE(m_library->loaded()) << m_library->error();
    // The plug-in receives the module handles before the connection, and both before the login.
    // Each of the two calls reports success as 1.
    auto bind = m_library->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
    ASSERT_EQ(bind(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                   qz::g_modules.utility, 0),
              1);
    ASSERT_EQ(m_library->symbol<qz::types::SetADOConnection_t>("SetADOConnection")(&db), 1);
    logIn("ShowLoginForm", "admin", "first start");
    // Throws away the cues of the login, so a test's first takeSounds returns only what the test
    // itself caused.
    takeSounds();
}

void PluginTest::TearDown()
{
    // A box shown by its message key has a text in the language file; one whose text the
    // plug-in made itself (DisplayMessageBox, a message with values filled in) has no key.
    for (const qztest::ShownMessage& box : script->shown()) {
        if (box.exportName != QLatin1String("DisplayMessageBox")) {
            EXPECT_NE(box.messageText, box.message) << "no text for " << box.message.toStdString();
        }
    }
    // An answer left in the queue means that an expected box never came up. A test that queued one
    // on purpose drops it with dropAnswers before it ends.
    EXPECT_EQ(script->pendingAnswers(), 0) << "every scripted answer was taken by a box";
    // The library's windows go before the library does.
    QList<QPointer<QWidget>> windows;
    // The windows are collected first and deleted afterwards, because deleting changes the list of
    // top-level widgets. Deleting one window can also take another with it; its QPointer is then
    // null and deleting that does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith("frm"))
            windows << widget;
    for (const QPointer<QWidget>& widget : windows)
        delete widget.data();
    // Objects waiting in deleteLater may have destructors in the plug-in's code, so they are
    // destroyed while that code is still mapped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_library.reset();
    qz::FreeOutsideLibraries();
    db.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is emptied
    // before removeDatabase.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
    qunsetenv("QZ_SOUND_LOG");
    qunsetenv("QZ_REPORT_OUTPUT");
    script.reset();
    folder.reset();
}

// Logs in through an export of the user-right module named by entry and checks the user the module
// then reports. A failed assertion ends only this function; the caller carries on unless it checks
// for the failure.
void PluginTest::logIn(const char* entry, const QString& id, const QString& password)
{
    // The driver has to exist before the export is called, since the call returns only with the
    // result of the login.
    qztest::LoginDriver driver(id, password, id);
    auto login = reinterpret_cast<int (*)()>(dlsym(qz::g_modules.userRight, entry));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login(), 1);
    ASSERT_EQ(QString::fromUtf8(qz::GetLoginUserID()), id);
}

// Creates a user with the given program rights and switches to that user. The rights are stored
// before the login, so they are already there when the session begins. SetUp has logged the
// administrator in, hence the re-login entry.
void PluginTest::logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights)
{
    const QString password = QStringLiteral("secret words");
    // SecretBytes gets a copy, which leaves password intact for the login at the end.
    const std::optional<QByteArray> hash = qz::userright::hashPassword(qz::userright::SecretBytes(QString(password)));
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(qz::userright::UserStore(db).addUser({id, id, *hash, false}), qz::userright::UserChange::Done);
    for (const auto& [code, mask] : rights)
        ASSERT_TRUE(exec("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES (?, ?, ?)", {id, code, mask}));
    logIn("ShowReLoginForm", id, password);
    takeSounds();
}

// Calls a parameterless export by name. A missing one fails the test and gives -1, so a comparison
// with the expected result fails too instead of the test crashing.
int PluginTest::run(const char* entry)
{
    auto export_ = m_library->symbol<int (*)()>(entry);
    EXPECT_NE(export_, nullptr) << entry;
    return export_ ? export_() : -1;
}

int PluginTest::checkFormStatus()
{
    return m_library->symbol<qz::types::CheckFormStatus_t>("CheckFormStatus")();
}

int PluginTest::lend(QSqlDatabase* connection)
{
    return m_library->symbol<qz::types::SetADOConnection_t>("SetADOConnection")(connection);
}

// Hidden windows are passed over, so a null result means that no window of this name is on screen,
// not that none exists.
QWidget* PluginTest::window(const char* objectName) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

// Closing a window that deletes itself only schedules the deletion; the posted events are sent
// here so that it is gone on return. The caller must not use form afterwards.
void PluginTest::closeWindow(QWidget* form)
{
    ASSERT_NE(form, nullptr);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The values are bound by position, one for each question mark in the statement. A failure marks
// the test but does not stop it.
bool PluginTest::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    const bool done = query.exec();
    EXPECT_TRUE(done) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    return done;
}

// Gives one string per row with the columns joined by a bar. NULL is spelled out to tell it from
// empty text: the row 7, NULL, '' becomes "7|NULL|". A stored text "NULL" reads the same as a real
// NULL.
QStringList PluginTest::rows(const QString& sql)
{
    QStringList result;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        result << columns.join('|');
    }
    return result;
}

// Returns the whole first row as rows formats it, so a query of two columns gives "a|b". No row
// gives an empty string, whereas an SQL NULL gives "NULL".
QString PluginTest::value(const QString& sql)
{
    const QStringList found = rows(sql);
    return found.isEmpty() ? QString() : found.front();
}

// Builds the expected text from the language file in the test folder, with holders in place of its
// %1 marker, so tests do not repeat the wording.
QString PluginTest::holderRefusal(const QString& holders, const char* languageFile) const
{
    const qz::IniFile texts(folder->path() + QStringLiteral("Language/English/%1.ini").arg(QLatin1String(languageFile)));
    return texts.value(QStringLiteral("Messages"), QStringLiteral("HolderNotYours")).arg(holders);
}

// The expected text is the message of the key, a blank line and then the reason.
QString PluginTest::refusal(const char* key, const QString& reason, const char* languageFile) const
{
    const qz::IniFile texts(folder->path() + QStringLiteral("Language/English/%1.ini").arg(QLatin1String(languageFile)));
    return texts.value(QStringLiteral("Messages"), QLatin1String(key)) + QStringLiteral("\n\n") + reason;
}

QString PluginTest::lastMessage() const
{
    const QStringList keys = shownMessages();
    return keys.isEmpty() ? QString() : keys.back();
}

// Lists the messages as they were passed to the boxes, which for a box shown by key is the key and
// not the translated text. They come in the order shown and include boxes from SetUp, if there
// were any.
QStringList PluginTest::shownMessages() const
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script->shown())
        keys << box.message;
    return keys;
}

// Reading also deletes the log, so two calls in a row never return the same cue twice. No log file
// counts as no sound.
QStringList PluginTest::takeSounds()
{
    QFile log(folder->path() + "sounds.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QStringList cues = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    log.close();
    log.remove();
    return cues;
}

// A missing file and a report without rows both give an empty array; reportWritten tells the two
// apart.
QJsonArray PluginTest::reportRows(const QString& templateBase) const
{
    QFile file(m_output.filePath(templateBase + ".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("rows").toArray();
}

bool PluginTest::reportWritten(const QString& templateBase) const
{
    return QFile::exists(m_output.filePath(templateBase + ".json"));
}

namespace {

// Types text into the widget key by key; a letter outside ASCII ("é") is a key press of its
// own text, as a keyboard layout that has it sends it.
void typeKeys(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

} // namespace

// Replaces the text by key presses, so validators and edit signals act as they do for a user. The
// old text is deleted first, which means an empty value clears the field. Focus is not moved on,
// unlike in typeOverAll.
void setText(QWidget* form, const char* name, const QString& value)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(edit, nullptr) << name;
    ASSERT_FALSE(edit->isReadOnly()) << name << " is read-only";
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeKeys(edit, value);
}

QString text(QWidget* form, const char* name)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(edit, nullptr) << name;
    return edit ? edit->text() : QString();
}

QString labelText(QWidget* form, const char* name)
{
    auto* label = form ? form->findChild<QLabel*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
}

// isVisibleTo asks whether the button would show if form did, so a button on a hidden page is
// refused even though the form itself need not be on screen.
void click(QWidget* form, const char* name)
{
    auto* button = form ? form->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    ASSERT_TRUE(button->isVisibleTo(form)) << name;
    // A check box takes clicks on its box and caption only.
    const bool checkBox = qobject_cast<QCheckBox*>(button) != nullptr;
    // In a check box 200 wide and 20 high the click goes to (6, 10), on the box; the middle (100,
    // 10) could lie to the right of a short caption and do nothing.
    QTest::mouseClick(button, Qt::LeftButton, {}, checkBox ? QPoint(6, button->height() / 2) : button->rect().center());
}

// A name may belong to a button or to an action, for instance of a tool bar or menu; buttons are
// tried first. The form must not be null.
bool enabled(QWidget* form, const char* name)
{
    if (auto* button = form->findChild<QAbstractButton*>(QLatin1String(name)))
        return button->isEnabled();
    auto* action = form->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action && action->isEnabled();
}

// A form without this label gives an empty string and no test failure.
QString modeText(QWidget* form)
{
    auto* panel = form->findChild<QLabel*>(QStringLiteral("sbMode"));
    return panel ? panel->text() : QString();
}

namespace {

// The query model under a grid (through a sort model, if any) and the column of a field.
int fieldColumn(QTableView* grid, const QString& field)
{
    QAbstractItemModel* model = grid->model();
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    auto* query = qobject_cast<QSqlQueryModel*>(model);
    return query ? query->record().indexOf(field) : -1;
}

QTableView* findGrid(QWidget* form, const char* name)
{
    auto* grid = form ? form->findChild<QTableView*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(grid, nullptr) << name;
    return grid;
}

// The event goes straight to target, so it arrives there even if a child widget covers the middle.
void sendMouse(QWidget* target, QEvent::Type type)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Values come in the order the grid shows, sorting included, because they are read through its own
// model. The row count covers the rows fetched so far; QSqlQueryModel loads long results in
// batches on drivers that do not report a size, such as QSQLITE.
QStringList gridColumn(QWidget* form, const char* gridName, const QString& field)
{
    QStringList values;
    QTableView* grid = findGrid(form, gridName);
    const int column = grid ? fieldColumn(grid, field) : -1;
    EXPECT_GE(column, 0) << field.toStdString();
    for (int row = 0; column >= 0 && row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, column).data().toString().trimmed();
    return values;
}

QStringList gridColumn(QWidget* form, const QString& field)
{
    return gridColumn(form, "dgView", field);
}

// The section position already takes horizontal scrolling into account: a section starting at 120
// and 80 wide is clicked at x = 160.
void clickTitle(QWidget* form, const char* gridName, const QString& field)
{
    QTableView* grid = findGrid(form, gridName);
    const int column = grid ? fieldColumn(grid, field) : -1;
    ASSERT_GE(column, 0) << field.toStdString();
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

// delta is the vertical angle in Qt's eighths of a degree: 120 is one notch of a usual wheel away
// from the user, -120 one towards them.
void turnWheel(QWidget* form, const char* gridName, int delta)
{
    QTableView* grid = findGrid(form, gridName);
    ASSERT_NE(grid, nullptr);
    const QPoint at = grid->viewport()->rect().center();
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &wheel);
}

// Hidden columns are left out, so a position in this list is not always a model column. With
// columns A (hidden), B and C, B stands at 0 here but is column 1 for gridColumnAt.
QStringList gridTitles(QWidget* form, const char* gridName)
{
    QStringList titles;
    QTableView* grid = findGrid(form, gridName);
    for (int column = 0; grid && column < grid->model()->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
            titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    return titles;
}

// column counts the model's columns, hidden ones included. One out of range gives an empty string
// per row and no failure.
QStringList gridColumnAt(QWidget* form, const char* gridName, int column)
{
    QStringList values;
    QTableView* grid = findGrid(form, gridName);
    for (int row = 0; grid && row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, column).data().toString().trimmed();
    return values;
}

// Finds the row by the trimmed text of its first visible column; of several equal rows the topmost
// is clicked.
void clickRow(QWidget* form, const char* gridName, const QString& firstColumn, bool doubleClick)
{
    QTableView* grid = findGrid(form, gridName);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    int column = 0;
    while (column < model->columnCount() && grid->isColumnHidden(column))
        ++column;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        if (index.data().toString().trimmed() != firstColumn)
            continue;
        // A cell outside the visible part has a rectangle outside the viewport, so it is scrolled
        // into view before its position is taken.
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        // Leaving at once matters, since the click may have made the form reload the model the
        // loop is walking.
        return;
    }
    FAIL() << "no row " << firstColumn.toStdString() << " in " << gridName;
}

// row counts from 0 in the order the grid shows, so sorting changes which record it means.
void clickCell(QWidget* form, const char* gridName, int row, const QString& field, bool doubleClick)
{
    QTableView* grid = findGrid(form, gridName);
    const int column = grid ? fieldColumn(grid, field) : -1;
    ASSERT_GE(column, 0) << field.toStdString();
    const QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << "no row " << row << " in " << gridName;
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

namespace {

// The tree and the middle of the part of the node the tree shows (a narrow tree cuts a long node
// off), scrolled into view.
void findNode(QWidget* form, const char* treeName, const QString& nodeText, QTreeWidget*& tree, QPoint& at)
{
    tree = form ? form->findChild<QTreeWidget*>(QLatin1String(treeName)) : nullptr;
    ASSERT_NE(tree, nullptr) << treeName;
    const QList<QTreeWidgetItem*> found = tree->findItems(nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << "no node " << nodeText.toStdString() << " in " << treeName;
    tree->scrollToItem(found.front());
    // A node from x = 20 and 300 wide in a viewport 120 wide is visible from 20 to 119, so the
    // click goes to x = 69. Its full middle, 169, would miss the viewport.
    at = tree->visualItemRect(found.front()).intersected(tree->viewport()->rect()).center();
}

} // namespace

void clickNode(QWidget* form, const char* treeName, const QString& nodeText, bool doubleClick)
{
    QTreeWidget* tree = nullptr;
    QPoint at;
    // An assertion inside findNode ends only that function, so its failure is passed on here
    // before the null tree would be used.
    ASSERT_NO_FATAL_FAILURE(findNode(form, treeName, nodeText, tree, at));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Lets the event loop run between the two clicks, so that whatever the first one queued happens
// before the second arrives. The position is taken once, so the second click lands on the same
// spot even if the tree has changed under it.
void doubleClickNodeWithPause(QWidget* form, const char* treeName, const QString& nodeText)
{
    QTreeWidget* tree = nullptr;
    QPoint at;
    ASSERT_NO_FATAL_FAILURE(findNode(form, treeName, nodeText, tree, at));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // The window system hands a widget the second press of a double-click as the double-click.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

namespace {

// Parents come before their children, indented by two spaces per level: a node at depth 2 starts
// with four spaces.
void visit(QTreeWidgetItem* item, int depth, QStringList& texts)
{
    texts << QString(depth * 2, u' ') + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        visit(item->child(i), depth + 1, texts);
}

} // namespace

// Walks the items, not the display, so nodes under a collapsed parent are listed too.
QStringList treeTexts(QWidget* form, const char* treeName)
{
    auto* tree = form ? form->findChild<QTreeWidget*>(QLatin1String(treeName)) : nullptr;
    EXPECT_NE(tree, nullptr) << treeName;
    QStringList texts;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 0, texts);
    return texts;
}

QStringList comboItems(QWidget* form, const char* name)
{
    auto* combo = form ? form->findChild<QComboBox*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(combo, nullptr) << name;
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Works on any kind of widget, not just buttons, but it must really be on screen, which includes
// its form being shown.
void mouseClick(QWidget* form, const char* name)
{
    auto* target = form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(target, nullptr) << name;
    ASSERT_TRUE(target->isVisible()) << name << " is not shown";
    sendMouse(target, QEvent::MouseButtonPress);
    sendMouse(target, QEvent::MouseButtonRelease);
}

// The keys are sent to the named widget itself, whether or not the click gave it the focus.
void clickAndType(QWidget* form, const char* name, const QString& keys)
{
    mouseClick(form, name);
    if (auto* target = form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr)
        typeKeys(target, keys);
}

// Selects the content with Ctrl+A and types over it; the closing Tab leaves the field, so checks
// made on losing focus run as well. With empty keys nothing replaces the selection and the old
// content stays.
void typeOverAll(QWidget* form, const char* name, const QString& keys)
{
    auto* target = form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(target, nullptr) << name;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    typeKeys(target, keys);
    QTest::keyClick(target, Qt::Key_Tab);
}

// The text arrives as one edit instead of letter by letter, which can take another path through
// validators and change handlers. The clipboard keeps the text afterwards.
void pasteOverAll(QWidget* form, const char* name, const QString& text)
{
    auto* target = form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(target, nullptr) << name;
    target->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Tab);
}

// Sends the sequence Qt delivers for a real double-click, in which the second press comes as the
// double-click event.
void mouseDoubleClick(QWidget* form, const char* name)
{
    auto* target = form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(target, nullptr) << name;
    ASSERT_TRUE(target->isVisible()) << name << " is not shown";
    sendMouse(target, QEvent::MouseButtonPress);
    sendMouse(target, QEvent::MouseButtonRelease);
    sendMouse(target, QEvent::MouseButtonDblClick);
    sendMouse(target, QEvent::MouseButtonRelease);
}

} // namespace qztest
