/*
 * Gives each test its own loaded set of libraries, a database and a way to answer dialogs. SetUp
 * loads and binds the libraries, resolves their exports into api and lends them the address of db,
 * so TearDown has to unload them before it closes that connection. Tests prepare data straight
 * through db and then call api. A call that opens a modal dialog blocks, so its steps are queued
 * in a ModalDriver beforehand, and the driver's timer runs them from inside the dialog's own event
 * loop.
 */
#include "UserRightFixture.h"

#include "PasswordHash.h"
#include "UserStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

namespace userrighttest {

namespace {
// A named connection stays apart from Qt's default one, and TearDown needs the same name to remove
// it.
const QString kConnectionName = QStringLiteral("userright_tests");
} // namespace

ModalDriver::ModalDriver()
{
    // An interval of 0 fires whenever the event loop has nothing else to do, also in the nested
    // loop of a modal dialog, which is how steps run while the test waits in the call.
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalDriver& ModalDriver::then(const QString& dialogName, Step step)
{
    m_steps.emplace_back(dialogName, std::move(step));
    return *this;
}

// Handles at most one step per tick. A dialog still open at the next tick takes the next step, or
// is reported and closed when none is left.
void ModalDriver::poll()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog)
        return;
    if (m_steps.empty() || m_steps.front().first != dialog->objectName()) {
        ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString()
                      << (m_steps.empty() ? std::string(" after the last step")
                                          : ", expected " + m_steps.front().first.toStdString());
        // With the queue emptied, any further dialog is also reported and closed instead of
        // getting a step meant for another one.
        m_steps.clear();
        dialog->close();
        return;
    }
    // Moved out before pop_front, which destroys the queued element.
    const Step step = std::move(m_steps.front().second);
    m_steps.pop_front();
    step(*dialog);
}

void setText(QWidget& form, const char* name, const QString& text)
{
    // A failed ASSERT leaves only this function: the test is marked failed, but the calling step
    // goes on with its next control.
    auto* edit = form.findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

void click(QWidget& form, const char* name)
{
    auto* button = form.findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // QAbstractButton::click does nothing on a disabled button, so without this check the step
    // would pass by unnoticed.
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
}

ModalDriver::Step typeLogin(const QString& userId, const QString& password)
{
    // Captures by value, because the step runs later, when the arguments may be gone.
    return [=](QWidget& dialog) {
        setText(dialog, "edtUserID", userId);
        setText(dialog, "edtPassword", password);
        click(dialog, "btnOK");
    };
}

ModalDriver::Step typeNewUser(const QString& userId, const QString& name, const QString& password,
                              const QString& confirmation)
{
    return [=](QWidget& dialog) {
        setText(dialog, "edtUserID", userId);
        setText(dialog, "edtUserName", name);
        setText(dialog, "edtPassword", password);
        setText(dialog, "edtPasswordConfirm", confirmation);
        click(dialog, "btnOK");
    };
}

ModalDriver::Step cancel()
{
    return [](QWidget& dialog) { click(dialog, "btnCancel"); };
}

void UserRightTest::SetUp()
{
    folder = std::make_unique<qztest::ProgramFolder>();
    folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZLanguage.ini",
                         "Language"});
    folder->copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
    script = std::make_unique<qztest::MessageScript>();

    const QString path = folder->path();
    m_common = std::make_unique<qztest::Library>(path + "QZCommon.so");
    m_language = std::make_unique<qztest::Library>(path + "QZLanguage.so");
    m_userRight = std::make_unique<qztest::Library>(path + "QZUserRight.so");
    // Every library gets the handles of all three, so this runs only after all of them are loaded.
    for (const qztest::Library* library : {m_common.get(), m_language.get(), m_userRight.get()}) {
        ASSERT_TRUE(library->loaded()) << library->error();
        auto bind = library->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
        ASSERT_NE(bind, nullptr);
        ASSERT_EQ(bind(m_common->handle(), m_language->handle(), m_userRight->handle(), nullptr,
                       nullptr, 0),
                  1);
    }
    m_common->symbol<qz::types::SetProgramPath_t>("SetProgramPath")(path.toUtf8().constData());
    m_language->symbol<qz::types::LoadLanguage_t>("LoadLanguage")();

// Expands once per entry of the export list. The header declares the members of api from the same
// list, so a new entry is declared, resolved and checked without a change here.
#define X(name, result, params)                                                                    \
    api.name = m_userRight->symbol<qz::types::name##_t>(#name);                                    \
    ASSERT_NE(api.name, nullptr) << #name;
#include "qz/exports/UserRightExports.def"
#undef X
    api.CheckFormStatus = m_userRight->symbol<qz::types::CheckFormStatus_t>("CheckFormStatus");
    api.ShowUserRightForm = m_userRight->symbol<int (*)()>("ShowUserRightForm");
    ASSERT_NE(api.CheckFormStatus, nullptr);
    ASSERT_NE(api.ShowUserRightForm, nullptr);

    db = QSqlDatabase::addDatabase("QSQLITE", kConnectionName);
    db.setDatabaseName(path + "KELMAR.db");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    auto lend = m_userRight->symbol<qz::types::SetADOConnection_t>("SetADOConnection");
    // The library gets a pointer to the member itself, so db must stay in place and open until
    // m_userRight is reset.
    ASSERT_EQ(lend(&db), 1);
}

void UserRightTest::TearDown()
{
    // A box shown by key has its text in the language file; a text the library composed (a
    // message with the database's reason below it) is shown as it was passed.
    for (const qztest::ShownMessage& box : script->shown()) {
        if (box.exportName == QLatin1String("DisplayMessageBox"))
            continue;
        // A key without an entry would be shown as the key itself, so equal strings mean a missing
        // text.
        EXPECT_NE(box.messageText, box.message) << "no text for " << box.message.toStdString();
        EXPECT_NE(box.captionText, box.caption) << "no text for " << box.caption.toStdString();
    }
    // The library's windows go before the library does.
    // Deleting a window also deletes the windows it owns (popups), so pointers are guarded.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmUserRight"))
            windows << window;
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // Runs deletions still pending from deleteLater while the code of the destructors is loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_userRight.reset();
    m_language.reset();
    m_common.reset();
    db.close();
    // Drops this handle first, because removeDatabase expects that no QSqlDatabase still refers to
    // the connection.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnectionName);
    script.reset();
    // Goes last, since the libraries and the database file lie in this folder.
    folder.reset();
}

void UserRightTest::addUser(const QString& id, const QString& name, const QString& password,
                            bool administrator)
{
    using namespace qz::userright;
    const std::optional<QByteArray> hash = hashPassword(SecretBytes(QString(password)));
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(UserStore(db).addUser({id, name, *hash, administrator}), UserChange::Done);
}

void UserRightTest::addRight(const QString& userId, const QString& programCode, int mask)
{
    // Stores the mask unchecked, so a test can also write bits that are not rights.
    QSqlQuery query(db);
    query.prepare("INSERT INTO UserRight (UserID, ProgramCode, RightMask) VALUES (?, ?, ?)");
    query.addBindValue(userId);
    query.addBindValue(programCode);
    query.addBindValue(mask);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
}

bool UserRightTest::logIn(const QString& userId, const QString& password)
{
    ModalDriver driver;
    driver.then("frmLogin", typeLogin(userId, password));
    // The result 1 alone is not enough: the dialog must have used its step and the user must
    // match, ignoring case. A refused login that leaves the dialog open also records a failure
    // through the driver.
    return api.ShowLoginForm() == 1 && driver.finished()
        && QString::fromUtf8(api.GetLoginUserID()).compare(userId, Qt::CaseInsensitive) == 0;
}

void UserRightTest::exec(const QString& sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

QStringList UserRightTest::rows(const QString& sql)
{
    QStringList result;
    QSqlQuery query(db);
    // EXPECT instead of ASSERT, because ASSERT can't be used in a function that returns a value. A
    // failed query gives an empty list.
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << query.value(i).toString();
        result << columns.join(u'|');
    }
    return result;
}

QStringList UserRightTest::shownMessages() const
{
    QStringList keys;
    for (const qztest::ShownMessage& box : script->shown())
        keys << box.message;
    return keys;
}

} // namespace userrighttest
