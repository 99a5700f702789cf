/*
 * Gives each test its own program folder and SQLite database, loads the program's libraries
 * against them and drives the library's windows as a user would. SetUp goes in order of need:
 * files, libraries, the database connection lent to each library, then QZHolder and the login, so
 * a test body starts with admin logged in. TearDown deletes the windows before it unloads the code
 * behind them, and closes the database after that. The free functions find widgets by object name,
 * so renaming a widget breaks them. Message boxes are answered and recorded by the script object,
 * while rows() shows what the database really holds.
 */
#include "PersonnelFixture.h"

#include "LoginDriver.h"

#include "PasswordHash.h"
#include "UserStore.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Loader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include <dlfcn.h>

namespace personneltest {

namespace {

// A named connection leaves Qt's default connection alone; TearDown must remove it under the same
// name so that the next test can add it again.
const QString kConnection = QStringLiteral("personnel_tests");

} // namespace

// Each ASSERT leaves SetUp at once. GoogleTest then skips the test body but still calls TearDown.
void PersonnelTest::SetUp()
{
    folder = std::make_unique<qztest::ProgramFolder>();
    folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZHolder.so",
                         "QZLanguage.ini", "Language"});
    // Each test works on a fresh copy of the database, so rows, triggers and renamed tables never
    // reach the next one.
    folder->copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
    // Sound starts switched off; recordSounds turns it on for the tests that listen.
    folder->writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
    script = std::make_unique<qztest::MessageScript>();
    const QString path = folder->path();
    ASSERT_TRUE(qz::LoadOutsideLibraries(path));

    db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
    db.setDatabaseName(path + "KELMAR.db");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    // Cards and controllers, as far as the holder delete reads them.
    exec("CREATE TABLE IF NOT EXISTS CardData (CardNo INTEGER, HolderNo VARCHAR(20) COLLATE NOCASE, CardFlag INTEGER)");
    exec("CREATE TABLE IF NOT EXISTS DeviceUnit (DeviceNo INTEGER, DeviceEnabled INTEGER)");
    // The libraries receive the address of the fixture's own db, so that member has to stay in
    // place until they are freed.
    for (void* module : {qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                         qz::g_modules.utility}) {
        // dlsym finds the function by name only; the type in the cast must match the exported
        // signature, as nothing checks it.
        auto lend = reinterpret_cast<qz::types::SetADOConnection_t>(dlsym(module, "SetADOConnection"));
        ASSERT_NE(lend, nullptr);
        lend(&db);
    }

    m_holder = std::make_unique<qztest::Library>(path + "QZHolder.so");
    ASSERT_TRUE(m_holder->loaded()) << m_holder->error();
    auto bind = m_holder->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
    // QZHolder gets the handles of the libraries loaded above, so it shares their connection and
    // logged-in user.
    ASSERT_EQ(bind(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com,
                   qz::g_modules.utility, 0),
              1);
    ASSERT_EQ(m_holder->symbol<qz::types::SetADOConnection_t>("SetADOConnection")(&db), 1);
    // Comes last because the login runs in the user-right library, which needs the connection lent
    // above.
    logIn("ShowLoginForm", "admin", "first start");
}

void PersonnelTest::TearDown()
{
    // A text equal to its message key means that the key has no entry in the language data, so
    // each message a test brings up is checked here as well.
    for (const qztest::ShownMessage& box : script->shown())
        EXPECT_NE(box.messageText, box.message) << "no text for " << box.message.toStdString();
    // The library's windows go before the library does.
    QList<QPointer<QWidget>> windows;
    // The windows are gathered first and held by QPointer: deleting one may destroy another, whose
    // pointer then turns null, and deleting null does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith("frm"))
            windows << widget;
    for (const QPointer<QWidget>& widget : windows)
        delete widget.data();
    // Runs the deletes still waiting while the library is loaded; a destructor called after the
    // unload would jump into code that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_holder.reset();
    // The variable belongs to the whole process and would otherwise carry over into the next test.
    qunsetenv("QZ_SOUND_LOG");
    qz::FreeOutsideLibraries();
    db.close();
    // Drops the fixture's handle before the removal, because Qt warns and leaves queries unusable
    // when a connection is removed while a handle to it remains.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
    script.reset();
    folder.reset();
}

// The driver exists before the entry is called, since that call returns only when the login is
// over. The last check proves that the session belongs to the given user and not to the one
// before. A failed ASSERT ends this helper, not the calling test.
void PersonnelTest::logIn(const char* entry, const QString& id, const QString& password)
{
    qztest::LoginDriver driver(id, password, id);
    auto login = reinterpret_cast<int (*)()>(dlsym(qz::g_modules.userRight, entry));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login(), 1);
    ASSERT_EQ(QString::fromUtf8(qz::GetLoginUserID()), id);
}

// Replaces the admin session with a user who has exactly the listed program rights. The rights are
// stored before the login, so they are in place when the session starts; a program left out gets
// no row at all.
void PersonnelTest::logInUser(const QString& id, const std::vector<std::pair<QString, int>>& rights)
{
    const QString password = QStringLiteral("secret words");
    const std::optional<QByteArray> hash = qz::userright::hashPassword(qz::userright::SecretBytes(QString(password)));
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(qz::userright::UserStore(db).addUser({id, id, *hash, false}), qz::userright::UserChange::Done);
    for (const auto& [code, mask] : rights) {
        QSqlQuery query(db);
        query.prepare("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES (?, ?, ?)");
        query.addBindValue(id);
        query.addBindValue(code);
        query.addBindValue(mask);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    logIn("ShowReLoginForm", id, password);
}

// Gives -1 for a missing export. A result of 1 does not prove that a window opened: the call for a
// program without rights also returns 1, so tests look for the window too.
int PersonnelTest::run(const char* entry)
{
    auto export_ = m_holder->symbol<int (*)()>(entry);
    EXPECT_NE(export_, nullptr) << entry;
    return export_ ? export_() : -1;
}

int PersonnelTest::checkFormStatus()
{
    return m_holder->symbol<qz::types::CheckFormStatus_t>("CheckFormStatus")();
}

// Finds visible windows only, so one that is closed but not yet deleted counts as gone.
QWidget* PersonnelTest::window(const char* objectName) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            return widget;
    return nullptr;
}

// A failure ends this helper alone; the test goes on, with the statement and the database's error
// in its report.
void PersonnelTest::exec(const QString& sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// Joins the columns of each row with '|'. NULL becomes the word NULL and an empty text leaves
// nothing, so ('PW', 'White', '') reads "PW|White|" and a NULL description would read
// "PW|White|NULL". A failed query is reported and gives an empty list.
QStringList PersonnelTest::rows(const QString& sql)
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

// Returns the message keys, not the translated texts, from the start of the test; a test that
// loops has to cut off the earlier ones.
QStringList PersonnelTest::shownMessages() const
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script->shown())
        keys << box.message;
    return keys;
}

void PersonnelTest::recordSounds()
{
    qputenv("QZ_SOUND_LOG", QFile::encodeName(folder->path() + "sounds.log"));
    qz::SetSoundStatus(1);
}

// Hands out the cues since the previous call, because the log is removed after reading. No log
// means that nothing was played.
QStringList PersonnelTest::playedSounds()
{
    QFile log(folder->path() + "sounds.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QStringList cues = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    log.close();
    log.remove();
    return cues;
}

void setText(QWidget* form, const char* name, const QString& value)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(value);
    // QLineEdit::setText does not emit textEdited, the signal for typing, so it is sent by hand
    // for a window that watches for user changes.
    emit edit->textEdited(value);
}

QString text(QWidget* form, const char* name)
{
    auto* edit = form ? form->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(edit, nullptr) << name;
    return edit ? edit->text() : QString();
}

void click(QWidget* form, const char* name)
{
    auto* button = form ? form->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    ASSERT_NE(button, nullptr) << name;
    // Qt ignores click() on a disabled button, which would let a test run on as if the command had
    // been carried out.
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

// Takes the name of a button or of a menu action; the button is tried first.
bool enabled(QWidget* form, const char* name)
{
    if (auto* button = form->findChild<QAbstractButton*>(QLatin1String(name)))
        return button->isEnabled();
    auto* action = form->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action && action->isEnabled();
}

QString modeText(QWidget* form)
{
    auto* panel = form->findChild<QLabel*>(QStringLiteral("sbMode"));
    return panel ? panel->text() : QString();
}

// Reads the values in the order shown, sorting included. Returns an empty list if the grid, its
// model or the column is missing.
QStringList gridColumn(QWidget* form, const QString& column)
{
    auto* grid = form->findChild<QTableView*>(QStringLiteral("dgView"));
    QStringList values;
    if (!grid || !grid->model())
        return values;
    QAbstractItemModel* model = grid->model();
    // The grid shows captions; the column is found by its field name in the query's record.
    auto* sorted = qobject_cast<QSortFilterProxyModel*>(model);
    auto* query = sorted ? qobject_cast<QSqlQueryModel*>(sorted->sourceModel()) : nullptr;
    // The column number comes from the source query but is used on the sorted model; that works
    // because a sort proxy keeps the columns in place and moves only rows. An unknown name gives
    // -1 and the loop does not run.
    const int index = query ? query->record().indexOf(column) : -1;
    for (int r = 0; index >= 0 && r < model->rowCount(); ++r)
        values << model->index(r, index).data().toString().trimmed();
    return values;
}

QStringList comboItems(QWidget* form, const char* name)
{
    auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
    EXPECT_NE(combo, nullptr) << name;
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace personneltest
