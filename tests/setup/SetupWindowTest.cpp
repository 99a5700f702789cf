// The setup tool's window driven as an administrator does, on a temporary program folder: the
// database pages with good and bad settings, creation from the template, saving, and the
// settings read back by the main program's start-up; compaction, language, font and menu forms.
#include "FolderListing.h"
#include "HelpPages.h"
#include "HostDelay.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "WhenModal.h"
#include "TfrmQZSetupKTR.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using qztest::MessageScript;
using qztest::ProgramFolder;
using qzsetup::TfrmQZSetupKTR;

namespace {

// A server that takes connections and never answers, as an address whose packets a firewall
// swallows. At each connection it notes the shape of the application's cursor: the window's
// thread is waiting for the server then.
class SilentServer {
public:
    // Binds to port 0 on the loopback address, so the kernel picks a free port, which getsockname
    // then reads back. If a step fails the constructor returns early with m_port at 0 and no
    // thread started, which a test has to check through port() before it uses the server.
    SilentServer() : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The thread starts only once the listener is ready and the port is known. It works on
        // this object through the captured pointer, so the object must stay where it is until the
        // destructor has joined the thread.
        m_thread = std::thread([this] {
            pollfd wait{m_listener, POLLIN, 0};
            while (!m_stop) {
                // The wait is cut into slices of 20 ms so that a set m_stop is noticed soon even
                // when nobody connects. A timeout (0) and an error (-1) both lead back to the
                // check of m_stop.
                if (::poll(&wait, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                const QCursor* cursor = QGuiApplication::overrideCursor();
                m_cursor = cursor ? int(cursor->shape()) : -1;
                // The accepted connection is kept open and nothing is written to it. Closing it
                // here would end the client's wait at once with a lost connection, and the time
                // limit under test would not be reached.
                m_clients.push_back(client);
            }
        });
    }
    // The order matters: first the stop flag, then the join, then the closing. m_clients has no
    // lock, as only the thread touches it until the join and only the destructor after it. After a
    // failed set-up the thread is not joinable and is skipped.
    ~SilentServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int client : m_clients)
            ::close(client);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // A copy would close the same descriptors a second time, and the running thread would still
    // point at the first object.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }
    // The cursor shape when the last connection came; -1 without an override cursor.
    int cursorAtConnection() const { return m_cursor; }

private:
    int m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Starts at -2, which means that no connection has come yet. It is distinct from the -1 for a
    // connection without an override cursor, so a comparison with a real cursor shape fails in
    // both cases.
    std::atomic<int> m_cursor{-2};
    std::vector<int> m_clients;
    std::thread m_thread;
};

// Gives 0 when the file cannot be read by stat. A file rewritten in place keeps its inode, while
// one replaced by a renamed copy gets the copy's, so comparing the number before and after an
// action tells the two apart.
ino_t inode(const QString& file)
{
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
}

// Runs drive on the next file dialog once its folder lists the file name, with the names listed.
void whenListed(const QString& name, const std::function<void(QFileDialog*, const QStringList&)>& drive)
{
    // The timer must be running before the click that opens the dialog: that click returns only
    // when the dialog is closed, and the timer fires inside the dialog's own event loop. It has no
    // parent and deletes itself when done.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QElapsedTimer waited;
    waited.start();
    // The lambda holds a copy of the already started clock, so the time counts from the call of
    // whenListed and not from the moment the dialog appears.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, name, drive] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
        if (!list || !list->model())
            return;
        QStringList names;
        // Reads the rows under the view's root index through the view's own model, so the names
        // are those the dialog offers after its filters. The folder is filled in bit by bit, which
        // is why a missing name means another try at the next tick.
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        // After 30 seconds the poll goes on without the name. The expectation below then fails,
        // but drive still runs and can close the dialog, so the test ends with a failure and does
        // not hang in a modal window.
        if (!names.contains(name) && waited.elapsed() < 30000)
            return;
        // Stopped before drive runs, since drive may let events through and a further tick would
        // call it a second time. deleteLater is used because the timer is still in the middle of
        // its own signal.
        poll->stop();
        poll->deleteLater();
        EXPECT_TRUE(names.contains(name)) << "the dialog never listed " << name.toStdString();
        drive(dialog, names);
    });
    poll->start();
}

using qztest::whenModal;

class SetupWindowTest : public ::testing::Test {
protected:
    // The folder is filled before the window is built, because the window loads its form libraries
    // from it in the constructor. Each test gets a new folder and window, without a [Database]
    // section, so it starts from the defaults.
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZSystem.so",
                            "QZMenuDesigned.so", "QZLanguage.ini", "Language", "QZSource.db"});
        folder.writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
        window = std::make_unique<TfrmQZSetupKTR>(folder.path());
        ASSERT_FALSE(window->loadFailed());
        window->show();
    }

    // The handle lives in a scope of its own because Qt warns that a connection is still in use
    // when removeDatabase is called while a handle to it exists. The false keeps the lookup from
    // opening the connection just to close it. In tests that never opened the main database this
    // does nothing.
    void TearDown() override
    {
        {
            QSqlDatabase main = QSqlDatabase::database(QLatin1String(qz::kMainConnectionName), false);
            main.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(qz::kMainConnectionName));
        if (window)
            window->close();
        window.reset();
    }

    // Looks a widget up by its object name and type, a button unless another type is given. A name
    // that is not found, or that belongs to another type, fails the test and gives null.
    template <typename T = QAbstractButton>
    T* control(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) const { control(name)->click(); }
    // setText puts the whole text in at once, without key presses or a change of focus. Tests
    // about what happens while typing use QTest's key events on the box instead.
    void type(const char* name, const QString& text) const { control<QLineEdit>(name)->setText(text); }

    // Goes from the setup page to the page of one database type.
    void openDatabasePage(const char* typeButton) const
    {
        // Expects the setup page to be the current one. The first two clicks choose the database
        // route and go on to the choice of type, the last two pick the type and open its page.
        click("rabDatabase");
        click("btnNextStep");
        click(typeButton);
        click("btnDatabaseNext");
    }

    // Lists the message keys of the boxes shown since the test began, oldest first. The list grows
    // over the test, so a later comparison must include the earlier boxes or look at the last one
    // only.
    QStringList shownMessages() const
    {
        QStringList messages;
        for (const auto& box : script.shown())
            messages << box.message;
        return messages;
    }

    // Writes [Database] as the setup tool saves it: the types plain, the other values encoded.
    void writeDatabaseSettings(const std::vector<std::pair<QString, QString>>& values) const
    {
        qz::IniFile ini(folder.path() + "QZMain.ini");
        // The section is dropped first, so that a key written by an earlier call or an earlier
        // save does not survive beside the new values.
        ini.removeSection("Database");
        for (const auto& [key, value] : values) {
            QString stored = value;
            // With {"DatabaseType", "2"} the key ends in Type and 2 is stored as it is, while the
            // value of DatabaseIP goes through StringEncode and is stored as its encoded text. An
            // empty value is stored empty.
            if (!key.endsWith("Type") && !value.isEmpty()) {
                char encoded[512] = {};
                qz::StringEncode(value.toUtf8().constData(), encoded);
                stored = QString::fromLatin1(encoded);
            }
            ini.setValue("Database", key, stored);
        }
        ASSERT_TRUE(ini.save());
    }

    // What the main program's start-up opens from the saved settings.
    bool mainProgramOpens(QString* reason) const
    {
        // The handle is local, but the connection stays registered under its name after the
        // return. TearDown closes and removes it by that name.
        QSqlDatabase main;
        return qz::OpenMainDatabase(&main, reason);
    }

    // The order of the members counts: they are destroyed from the last to the first, so the
    // window would go before the folder it works on and the script that answers its boxes.
    ProgramFolder folder;
    MessageScript script;
    std::unique_ptr<TfrmQZSetupKTR> window;
};

TEST_F(SetupWindowTest, WithoutSettingsThePagesShowTheDefaults)
{
    EXPECT_EQ(control<QLineEdit>("edAccessPath")->text(), folder.path() + "KELMAR.db");
    EXPECT_EQ(control<QLineEdit>("edMySQLIP")->text(), "127.0.0.1");
    EXPECT_EQ(control<QLineEdit>("edMySQLDatabase")->text(), "KELMAR");
    EXPECT_TRUE(control<QRadioButton>("rabAccess")->isChecked());
    EXPECT_TRUE(control("chkWinSec")->isChecked());
    EXPECT_EQ(control<QLineEdit>("edSQLPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>("edMySQLPassword")->echoMode(), QLineEdit::Password);
}

// The installation guide names the setup tool's choices and buttons as its pages show them, and
// the main program's programs and groups as its program list does.
TEST_F(SetupWindowTest, TheInstallationGuideNamesWhatTheToolAndTheProgramListShow)
{
    QStringList shown = qztest::shownTexts(window.get());
    qz::IniFile menu;
    qz::IniFile language;
    ASSERT_TRUE(menu.load(qztest::appDir() + "QZMenuKTR.ini"));
    ASSERT_TRUE(language.load(qztest::appDir() + "Language/English/Language.ini"));
    // The second field of an entry is its text key: from "1,FirstI,QZHolder.dll,ShowFirst"
    // section(',', 1, 1) takes FirstI, which is then looked up under Programs in the English
    // language file. Keys without one of the three prefixes are passed over.
    for (const QString& key : menu.keys("Program"))
        if (key.startsWith("Main-") || key.startsWith("Sub-") || key.startsWith("Program-"))
            shown << language.value("Programs", menu.value("Program", key).section(',', 1, 1));
    // Headings of the guide's own parts.
    const QStringList noRoutes{"Kelmar Time Attendance: Installation Guide", "What is installed",
                               "Building from the source", "The database", "The first start", "Language", "Sounds"};
    for (const qztest::HelpSection& section : qztest::helpSections("SetupKTR")) {
        SCOPED_TRACE(section.heading.toStdString());
        // A heading must be shown by the tool or the program list unless it is in noRoutes. A new
        // part of the guide that names no choice on screen therefore has to be added to that list,
        // or this fails.
        EXPECT_TRUE(noRoutes.contains(section.heading) || qztest::showsName(shown, section.heading));
        for (const QString& phrase : qztest::emphasisedPhrases(section.text))
            EXPECT_TRUE(qztest::showsName(shown, phrase)) << "\"" << phrase.toStdString() << "\" is not shown";
    }
}

TEST_F(SetupWindowTest, TheStoredTypeSelectsItsPage)
{
    // The last case stores a type that has no page, 7, and expects the first page, as without
    // settings. The second leaves SecurityType out and expects integrated security to be on, while
    // a stored 1 turns it off.
    const struct {
        const char* settings;
        const char* radio;
        const char* page;
        bool integratedSecurity;
    } cases[] = {
        {"DatabaseType=2\nSecurityType=1\n", "rabMySQL", "tabMySQL", false},
        {"DatabaseType=1\n", "rabSQLServer", "tabSQLServer", true},
        {"DatabaseType=7\nSecurityType=1\n", "rabAccess", "tabAccess", false},
    };
    for (const auto& c : cases) {
        // The stored settings are taken up when a window is built, so each case writes the file
        // and then builds a new window. Clicking around in the old one would not show the new
        // values.
        window->close();
        folder.writeFile("QZMain.ini", QByteArray("[System]\nPlaySound=0\n[Database]\n") + c.settings);
        window = std::make_unique<TfrmQZSetupKTR>(folder.path());
        ASSERT_FALSE(window->loadFailed());
        window->show();
        EXPECT_TRUE(control<QRadioButton>(c.radio)->isChecked()) << c.settings;
        EXPECT_EQ(control("chkWinSec")->isChecked(), c.integratedSecurity) << c.settings;
        EXPECT_EQ(control<QLineEdit>("edSQLID")->isEnabled(), !c.integratedSecurity) << c.settings;
        click("rabDatabase");
        click("btnNextStep");
        click("btnDatabaseNext");
        EXPECT_TRUE(control<QWidget>(c.page)->isVisible()) << c.settings;
    }
    // The last case left integrated security off. The first click therefore turns it on and locks
    // the password box, and the second turns it off and frees the box again.
    click("chkWinSec");
    EXPECT_FALSE(control<QLineEdit>("edSQLPassword")->isEnabled());
    click("chkWinSec");
    EXPECT_TRUE(control<QLineEdit>("edSQLPassword")->isEnabled());
}

TEST_F(SetupWindowTest, AMissingFormLibraryIsNamedAndTheToolEnds)
{
    // The two cases are told apart by the message. In the first the file is not there at all; in
    // the second another form library lies under its name, so it can be loaded but lacks the
    // functions looked for.
    const struct {
        const char* library;
        const char* standIn; // a library without the expected entries, under the name
        const char* shown;
    } cases[] = {
        {"QZMenuDesigned.so", nullptr, "Load QZMenuDesigned.dll file error!"},
        {"QZSystem.so", "QZMenuDesigned.so", "Load QZSystem.dll function error!"},
    };
    for (const auto& c : cases) {
        // A folder of its own: a library loaded before from another path stays resolvable by name.
        ProgramFolder other;
        other.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZSystem.so",
                           "QZMenuDesigned.so", "QZLanguage.ini", "Language"});
        QFile::remove(other.path() + c.library);
        if (c.standIn)
            other.copyFile(qztest::appDir() + c.standIn, c.library);
        QString shown;
        // Arranged before the window is built, because the box comes up inside the constructor,
        // which does not return until the box is accepted.
        whenModal([&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->accept();
        });
        TfrmQZSetupKTR failed(other.path());
        EXPECT_TRUE(failed.loadFailed());
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(SetupWindowTest, CreatesTheSqliteDatabaseAndTheMainProgramOpensIt)
{
    openDatabasePage("rabAccess");
    // The path is typed without a folder. It is taken as relative to the program folder, which the
    // checks on folder.exists and on the path the main program opens confirm.
    type("edAccessPath", "Site.db");
    EXPECT_FALSE(control("btnSaveAccess")->isVisible());
    // An answer must be set before the click that raises the question, since the click returns
    // only after the question is settled. Declining leaves no file behind and keeps the Save
    // button hidden.
    script.answer("No");
    click("btnTestAccess");
    EXPECT_EQ(shownMessages(), QStringList{"CreateDB"});
    EXPECT_FALSE(folder.exists("Site.db"));
    EXPECT_FALSE(control("btnSaveAccess")->isVisible());

    script.answer("Yes");
    click("btnTestAccess");
    // The first CreateDB is the declined question from before, the second the one answered with
    // Yes. The new file must equal the template byte for byte.
    EXPECT_EQ(shownMessages(), (QStringList{"CreateDB", "CreateDB", "DatabaseConnectOk"}));
    EXPECT_EQ(folder.readFile("Site.db"), folder.readFile("QZSource.db"));
    ASSERT_TRUE(control("btnSaveAccess")->isVisible());
    click("btnSaveAccess");
    EXPECT_EQ(shownMessages().back(), "DatabaseSaveOk") << "the save is confirmed";
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "Database", "DatabaseType"), "0");
    // Saving the database settings must leave the other sections of the same file alone, here the
    // sound setting written in SetUp.
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "PlaySound"), "0");

    QString reason;
    // The saved settings are tried with the function the main program itself starts with, so a
    // value that only the setup tool could read back would be noticed here.
    ASSERT_TRUE(mainProgramOpens(&reason)) << reason.toStdString();
    EXPECT_EQ(qz::mainDatabaseSettings().databasePath, folder.path() + "Site.db");
}

TEST_F(SetupWindowTest, TheDatabaseFileDialogListsTheProgramFolderWithoutReadingItsFiles)
{
    // A file whose name does not tell its type: reading it to tell the type would block the
    // window for good were it a file whose read never returns, as /proc/kmsg's.
    folder.writeFile("Stalled.db", "SQLite format 3");
    qztest::FileOpenWatch watch(folder.path() + "Stalled.db");
    ASSERT_TRUE(watch.watching());
    openDatabasePage("rabAccess");
    const QString before = control<QLineEdit>("edAccessPath")->text();
    // Set up before the click, as the click blocks while the dialog is open. Cancelling once the
    // name is listed shows both that the file is offered and that a cancelled dialog leaves the
    // path box unchanged.
    qztest::cancelOnceListed("Stalled.db");
    click("btnOpenAccess");
    EXPECT_FALSE(watch.opened());
    EXPECT_EQ(control<QLineEdit>("edAccessPath")->text(), before);
}

TEST_F(SetupWindowTest, CreatingFromTheTemplateNeverOverwritesAFile)
{
    // The file exists but cannot be opened as a database, so the test still asks whether to create
    // one. Even after Yes the copying must stop at the existing file, with a message that says so
    // and the contents untouched.
    folder.writeFile("Site.db", "not a database, but a file of the site");
    openDatabasePage("rabAccess");
    type("edAccessPath", folder.path() + "Site.db");
    script.answer("Yes");
    click("btnTestAccess");
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].message, "CreateDB");
    EXPECT_TRUE(boxes[1].message.contains("exists")) << boxes[1].message.toStdString();
    EXPECT_EQ(boxes[1].flags, 16);
    EXPECT_EQ(folder.readFile("Site.db"), "not a database, but a file of the site");
    EXPECT_FALSE(control("btnSaveAccess")->isVisible());
}

TEST_F(SetupWindowTest, SaveAfterAFailedTestRefusesAFileThatIsNotADatabaseOfTheSuite)
{
    folder.writeFile("Notes.db", "site notes, not a database\n");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(folder.path() + "Other.db");
        ASSERT_TRUE(db.open());
        // The table makes Other.db a real SQLite file. It can be opened without trouble and is
        // only recognised by its tables as not belonging here, unlike Notes.db, which is no
        // database at all.
        ASSERT_TRUE(QSqlQuery(db).exec("CREATE TABLE Bookmarks (Url TEXT)"));
    }
    QSqlDatabase::removeDatabase("other");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"Notes.db", "Notes.db is not a KELMAR-KTR database"},
        {"Other.db", "Other.db is not a KELMAR-KTR database: its tables are another program's"},
        {"Missing.db", "does not exist"},
    };
    // A successful test comes first, as only that brings up the Save button. The cases then change
    // the path and fail their test with the button still visible, so the refusal has to come from
    // the save itself.
    openDatabasePage("rabAccess");
    type("edAccessPath", "Site.db");
    script.answer("Yes");
    click("btnTestAccess");
    ASSERT_TRUE(control("btnSaveAccess")->isVisible());
    for (const auto& c : cases) {
        type("edAccessPath", c.file);
        script.answer("No"); // not created in its place
        click("btnTestAccess");
        ASSERT_TRUE(control("btnSaveAccess")->isVisible()) << "Save stays where it was";
        // Counted after the test click, whose own boxes vary from case to case. Exactly one more
        // box may come from the save.
        const size_t before = script.shown().size();
        click("btnSaveAccess");
        const auto boxes = script.shown();
        ASSERT_EQ(boxes.size(), before + 1) << c.file;
        EXPECT_TRUE(boxes.back().messageText.startsWith("The database settings were not saved.\n\n"))
            << boxes.back().messageText.toStdString();
        EXPECT_TRUE(boxes.back().messageText.contains(c.reason)) << boxes.back().messageText.toStdString();
        EXPECT_EQ(boxes.back().flags, 16);
        // Nothing has been saved so far in this test, not even the good Site.db, so the key must
        // be missing altogether and not merely hold an older path.
        EXPECT_FALSE(qz::IniFile(folder.path() + "QZMain.ini").contains("Database", "DatabasePath")) << c.file;
    }
    EXPECT_EQ(folder.readFile("Notes.db"), "site notes, not a database\n");

    // Tested again with a database of the suite, the settings are saved.
    type("edAccessPath", "Site.db");
    // Site.db exists since the first test in this function, so no question about creating it comes
    // up and no answer is set.
    click("btnTestAccess");
    click("btnSaveAccess");
    EXPECT_EQ(shownMessages().back(), "DatabaseSaveOk");
    QString reason;
    EXPECT_TRUE(mainProgramOpens(&reason)) << reason.toStdString();
}

TEST_F(SetupWindowTest, SavingTakesTheTestedValuesAndKeepsTheImportSourcesReadable)
{
    // The section belongs to an import source and not to the main database. Its password is stored
    // encoded, and a save of the database page with chkRand checked must leave it in a form that
    // still decodes to the same text.
    qz::IniFile ini(folder.path() + "QZMain.ini");
    char encoded[512] = {};
    qz::StringEncode("source secret", encoded);
    ini.setValue("GAVRELDatabase", "DatabasePassword", QString::fromLatin1(encoded));
    ASSERT_TRUE(ini.save());

    openDatabasePage("rabAccess");
    click("chkRand");
    type("edAccessPath", "Site.db");
    script.answer("Yes");
    click("btnTestAccess");
    // The save writes the values the last successful test used, not what the boxes hold now.
    // Site.db is therefore expected below, although the box says Other.db.
    type("edAccessPath", "Other.db"); // changed after the test: not saved
    click("btnSaveAccess");

    QString plain;
    const qz::IniFile saved(folder.path() + "QZMain.ini");
    ASSERT_TRUE(qz::decodeSetting(saved.value("GAVRELDatabase", "DatabasePassword"), &plain));
    EXPECT_EQ(plain, "source secret");
    ASSERT_TRUE(qz::decodeSetting(saved.value("Database", "DatabasePath"), &plain));
    EXPECT_EQ(plain, "Site.db");
    EXPECT_FALSE(saved.value("Database", "DatabasePath").contains("Site")) << "stored encoded";
}

TEST_F(SetupWindowTest, AFailedServerTestSaysSoWithTheReasonWithoutAskingToCreate)
{
    openDatabasePage("rabMySQL");
    type("edMySQLIP", "127.0.0.1:1"); // nothing listens there; the port typed after the name
    click("btnTestMySQL");
    const auto boxes = script.shown();
    // Just one box: a server that cannot be reached gives an error and not the question whether to
    // create a database, which would have come first.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].messageText.startsWith("The database cannot be reached with these settings.\n\n"))
        << "the setup tool's own text, not its key: " << boxes[0].messageText.toStdString();
    EXPECT_TRUE(boxes[0].messageText.contains("Can't connect")) << "the reason: " << boxes[0].messageText.toStdString();
    EXPECT_EQ(boxes[0].flags, 16);
    EXPECT_EQ(control<QLineEdit>("edMySQLIP")->text(), "127.0.0.1");
    EXPECT_EQ(control<QLineEdit>("edMySQLPort")->text(), "1");
    EXPECT_FALSE(control("btnSaveMySQL")->isVisible());
}

TEST_F(SetupWindowTest, AServerThatNeverAnswersIsGivenUpSoonWithTheReasonUnderTheHourglass)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    openDatabasePage("rabMySQL");
    type("edMySQLIP", "127.0.0.1");
    type("edMySQLPort", QString::number(server.port()));
    QElapsedTimer clock;
    clock.start();
    // The time this process stood waiting for a processor is taken off the measured time. With 11
    // s on the clock and 3 s more of such waiting than before the click, 8000 ms remain, which is
    // under the limit of 9000.
    const std::int64_t heldBefore = qztest::runQueueWaitMs();
    click("btnTestMySQL");
    // What the tool waited, not what a busy host kept it from running.
    const qint64 waited = clock.elapsed() - (qztest::runQueueWaitMs() - heldBefore);
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 1u);
    const QString keyed = "The database cannot be reached with these settings.\n\n";
    EXPECT_TRUE(boxes[0].messageText.startsWith(keyed)) << boxes[0].messageText.toStdString();
    // The fixed sentence alone would pass the check above, so the text has to be more than ten
    // characters longer to show that a reason was added.
    EXPECT_GT(boxes[0].messageText.size(), keyed.size() + 10) << "the reason follows";
    // The value comes from the server's thread at the moment it accepted the connection. It also
    // proves that the tool did connect, as otherwise it would still be -2.
    EXPECT_EQ(server.cursorAtConnection(), int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back before the message";
    // The test connection gives up after a few seconds, well before the ten of a main program start.
    EXPECT_LT(waited, 9000);
    EXPECT_FALSE(control("btnSaveMySQL")->isVisible());
}

TEST_F(SetupWindowTest, TheServerPortHasItsOwnBox)
{
    // A single colon parts host and port, so "db.example:3307" gives 3307, and without a port 3306
    // is used. An address with several colons, such as "::1", is a host as a whole; only brackets
    // can give it a port, and they are not shown in the address box.
    const struct {
        const char* stored;
        const char* host;
        int port;
    } cases[] = {
        {"db.example:3307", "db.example", 3307},
        {"db.example", "db.example", 3306},
        {"", "127.0.0.1", 3306},
        {"::1", "::1", 3306},
        {"[::1]:3307", "::1", 3307},
        {"[fe80::1]", "fe80::1", 3306},
    };
    for (const auto& c : cases) {
        writeDatabaseSettings({{"DatabaseType", "2"}, {"DatabaseIP", c.stored}}); // encoded while the libraries are loaded
        window->close();
        window = std::make_unique<TfrmQZSetupKTR>(folder.path());
        ASSERT_FALSE(window->loadFailed());
        window->show();
        EXPECT_EQ(control<QLineEdit>("edMySQLIP")->text(), c.host) << c.stored;
        EXPECT_EQ(control<QLineEdit>("edMySQLPort")->text(), QString::number(c.port)) << c.stored;
        EXPECT_EQ(control<QLabel>("lblMySQLPort")->text(), "Port");
    }
}

TEST_F(SetupWindowTest, AnIPv6AddressInBracketsIsTheHostAndItsPortGoesToThePortBox)
{
    openDatabasePage("rabMySQL");
    // Brackets mark where the address ends, so the last colon can be read as the one before the
    // port: "[::1]:1" becomes host ::1 and port 1.
    type("edMySQLIP", "[::1]:1"); // nothing listens there
    click("btnTestMySQL");
    EXPECT_EQ(control<QLineEdit>("edMySQLIP")->text(), "::1");
    EXPECT_EQ(control<QLineEdit>("edMySQLPort")->text(), "1");
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].messageText.startsWith("The database cannot be reached with these settings.\n\n"))
        << boxes[0].messageText.toStdString();
    // A message about an unknown host would mean that the brackets were passed on and the text was
    // looked up as a name.
    EXPECT_FALSE(boxes[0].messageText.contains("Unknown")) << "the address is a host: " << boxes[0].messageText.toStdString();
}

TEST_F(SetupWindowTest, AServerThatNamesNoValidPortIsRefusedWithoutATest)
{
    // A port must lie between 1 and 65535, so 70000, 0 and 65536 are refused. So are a bracket
    // that is not closed and text after the bracket that does not begin a port. The SQL Server
    // page takes the port after a comma, the MySQL page after a colon.
    const struct {
        const char* page;
        const char* box;
        const char* test;
        const char* typed;
    } cases[] = {
        {"rabMySQL", "edMySQLIP", "btnTestMySQL", "db.example:70000"},
        {"rabMySQL", "edMySQLIP", "btnTestMySQL", "db.example:0"},
        {"rabMySQL", "edMySQLIP", "btnTestMySQL", "[::1"},
        {"rabMySQL", "edMySQLIP", "btnTestMySQL", "[::1]x"},
        {"rabSQLServer", "edSQLIP", "btnTestMSSQL", "db.example,65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Returns to the setup page, from which openDatabasePage starts. The round before has left
        // the window on a database page.
        click("btnHomeMySQL");
        openDatabasePage(c.page);
        type(c.box, c.typed);
        // Remembered before the test click, so that a refused address can be shown to leave the
        // port box as it was.
        const QString port = control<QLineEdit>("edMySQLPort")->text();
        const size_t before = script.shown().size();
        click(c.test);
        const auto boxes = script.shown();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().message, "ServerAddressInvalid");
        EXPECT_EQ(boxes.back().flags, 16);
        EXPECT_EQ(control<QLineEdit>(c.box)->text(), c.typed) << "the box keeps what was typed";
        EXPECT_EQ(control<QLineEdit>("edMySQLPort")->text(), port) << "no port is clamped into the box";
    }
}

TEST_F(SetupWindowTest, APortTheBoxCannotHoldIsRefusedAsTheAddressIsAndStaysAsTyped)
{
    openDatabasePage("rabMySQL");
    type("edMySQLIP", "127.0.0.1");
    auto* box = control<QLineEdit>("edMySQLPort");
    ASSERT_NE(box, nullptr);
    // Key presses and the focus check below need an active window: without one
    // QApplication::focusWidget gives null and the Tab order cannot be followed.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // 65536 is the first number above the range and 99999999999 does not even fit into 32 bits, so
    // the box must keep the text and not a converted number. Port 1 is valid and goes on to a real
    // connection attempt.
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {
        {"70000", true}, {"65536", true}, {"0", true}, {"99999999999", true},
        {"1", false}, // nothing listens there: the test runs and says so
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // From the address box Tab leads to the port box; the port is typed over what it holds,
        // then Tab and a click on the test button.
        auto* address = control<QLineEdit>("edMySQLIP");
        QTest::mouseClick(address, Qt::LeftButton);
        QTest::keyClick(address, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box);
        // Selects what the box holds, so that the first digit typed replaces it and does not add
        // to the port of the round before.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // Leaving the box is the moment when an input field would correct its contents. The text
        // is compared after this Tab, and again after the test click.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->text().toStdString(), c.typed) << "the box keeps every digit typed";
        const size_t before = script.shown().size();
        auto* test = control("btnTestMySQL");
        QTest::mouseClick(test, Qt::LeftButton, {}, test->rect().center());
        const auto boxes = script.shown();
        ASSERT_EQ(boxes.size(), before + 1);
        if (c.refused) {
            EXPECT_EQ(boxes.back().message.toStdString(), "ServerAddressInvalid") << "the address box's message, no connection tried";
            EXPECT_EQ(boxes.back().flags, 16);
        } else {
            EXPECT_TRUE(boxes.back().messageText.startsWith("The database cannot be reached with these settings."))
                << boxes.back().messageText.toStdString();
        }
        EXPECT_EQ(box->text().toStdString(), c.typed);
        EXPECT_EQ(control<QLineEdit>("edMySQLIP")->text(), "127.0.0.1");
        EXPECT_FALSE(control("btnSaveMySQL")->isVisible());
    }
}

TEST_F(SetupWindowTest, CompactionKeepsEveryRow)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(folder.path() + "Site.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE Holder (HolderNo TEXT PRIMARY KEY, Note TEXT)"));
        // One transaction around the 300 inserts spares a write to disk for each row.
        ASSERT_TRUE(db.transaction());
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(q.exec(QString("INSERT INTO Holder VALUES ('%1', '%2')").arg(i).arg(QString(300, u'n'))));
        ASSERT_TRUE(db.commit());
        // HolderNo is text, so without the cast SQLite would compare it with '100' as text and
        // delete '2' or '50' as well. With it the numbers 100 to 299 go and 100 rows are left,
        // with much free space in the file for the compaction to give back.
        ASSERT_TRUE(q.exec("DELETE FROM Holder WHERE CAST(HolderNo AS INTEGER) >= 100"));
    }
    QSqlDatabase::removeDatabase("fill");

    click("rabCompact");
    whenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(folder.path() + "Site.db");
        // QFileDialog keeps its done() protected, while QDialog's is public. The cast makes the
        // call possible, and as done() is virtual the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    click("btnNextStep");
    EXPECT_EQ(shownMessages(), QStringList{"DatabaseCompactOk"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(folder.path() + "Site.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q("SELECT COUNT(*) FROM Holder", db);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 100);
    }
    QSqlDatabase::removeDatabase("count");
    // The window must be usable again once the compaction is over.
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(SetupWindowTest, CompactionOpensWhereTheMainDatabaseIsAndNeverOffersTheTemplate)
{
    // Without settings the main database is the program folder's KELMAR.db, beside the template.
    folder.writeFile("KELMAR.db", folder.readFile("QZSource.db"));
    click("rabCompact");
    QString shownFolder;
    // Starts as true, so that the test fails if the dialog never comes up and the callback does
    // not run.
    bool templateListed = true;
    whenListed("KELMAR.db", [&](QFileDialog* dialog, const QStringList& names) {
        shownFolder = dialog->directory().absolutePath();
        templateListed = names.contains("QZSource.db");
        dialog->reject();
    });
    click("btnNextStep");
    // absolutePath gives the folder without a slash at its end, while folder.path() has one.
    EXPECT_EQ(shownFolder + '/', folder.path());
    EXPECT_FALSE(templateListed);

    // Typed by name, the template is refused with the reason and left as it was.
    const QByteArray templ = folder.readFile("QZSource.db");
    // selectFile names the template directly, which goes round the list that leaves it out. The
    // refusal therefore cannot rest on the dialog's filter alone.
    whenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(folder.path() + "QZSource.db");
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    click("btnNextStep");
    ASSERT_FALSE(script.shown().empty());
    EXPECT_TRUE(script.shown().back().messageText.contains("template")) << script.shown().back().messageText.toStdString();
    EXPECT_EQ(folder.readFile("QZSource.db"), templ);

    // A main database elsewhere: the dialog opens in its folder.
    ASSERT_TRUE(QDir(folder.path()).mkpath("data"));
    folder.writeFile("data/Site.db", folder.readFile("QZSource.db"));
    // Only the path is stored. Without a DatabaseType the file database is taken as the main one,
    // so this path decides where the dialog opens in the window built next.
    writeDatabaseSettings({{"DatabasePath", folder.path() + "data/Site.db"}});
    window->close();
    window = std::make_unique<TfrmQZSetupKTR>(folder.path());
    ASSERT_FALSE(window->loadFailed());
    window->show();
    click("rabCompact");
    // Emptied so that the folder seen by the first dialog cannot stand in for the second.
    shownFolder.clear();
    whenListed("Site.db", [&](QFileDialog* dialog, const QStringList&) {
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    click("btnNextStep");
    EXPECT_EQ(shownFolder, folder.path() + "data");
}

TEST_F(SetupWindowTest, CompactionOfADatabaseInUseSaysSo)
{
    folder.writeFile("Site.db", folder.readFile("QZSource.db"));
    // Taken before the attempt. The same number afterwards shows that the file the other
    // connection holds is still the one under this name.
    const ino_t before = inode(folder.path() + "Site.db");
    // The main program holds the file open, as it does while it runs.
    QSqlDatabase running = QSqlDatabase::addDatabase("QSQLITE", "running");
    running.setDatabaseName(folder.path() + "Site.db");
    ASSERT_TRUE(running.open());
    // In WAL mode a reader does not keep others from writing, so ordinary locking alone would
    // hardly show that the file is in use.
    QSqlQuery(running).exec("PRAGMA journal_mode=WAL");
    // The query is stepped once and not finished, so its read stays open on the file during the
    // compaction, until read.finish() below.
    QSqlQuery read("SELECT COUNT(*) FROM QZKey", running);
    ASSERT_TRUE(read.next());

    click("rabCompact");
    qztest::answerFileDialog(folder.path() + "Site.db");
    click("btnNextStep");
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].messageText.startsWith("The database could not be compacted.")) << boxes[0].messageText.toStdString();
    EXPECT_TRUE(boxes[0].messageText.contains("in use by another program")) << boxes[0].messageText.toStdString();
    EXPECT_EQ(boxes[0].flags, 16);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    read.finish();
    running.close();
    // An empty handle takes the place of the open one, because removeDatabase expects that no
    // handle to the connection is left.
    running = QSqlDatabase();
    QSqlDatabase::removeDatabase("running");
    EXPECT_EQ(inode(folder.path() + "Site.db"), before) << "not replaced by a compacted copy";
    EXPECT_FALSE(folder.exists("Site.db.compact"));
}

TEST_F(SetupWindowTest, LanguageFontAndMenuFormsChangeWhatTheMainProgramShowsNext)
{
    // Deutsch begins as a copy of English, so the two font settings are equal at first and a size
    // written to the wrong language would show in the checks below.
    folder.copyFile(qztest::appDir() + "Language/English", "Language/Deutsch");
    folder.writeFile("QZMenuKTR.ini", "[Program]\n"
                                      "Main-01=1,SystemM,GroupSystem.jpg\n"
                                      "Sub-01-01=1,SystemSetupM,GroupSystem.jpg\n"
                                      "Program-01-01-01=1,FirstI,QZHolder.dll,ShowFirst\n"
                                      "Program-01-01-02=1,SecondI,QZHolder.dll,ShowSecond\n"
                                      "Program-01-01-03=1,ThirdI,QZHolder.dll,ShowThird\n");

    click("rabLanguage");
    whenModal([](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("lstLanguage");
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems("Deutsch", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
        modal->findChild<QAbstractButton*>("btnOk")->click();
        // The font form opens after the language form has closed, still within the same click on
        // btnNextStep. The second callback is therefore set up from inside the first, which has
        // not yet returned to the language form's event loop.
        whenModal([](QWidget* font) {
            auto* size = font->findChild<QSpinBox*>("spnFontSize");
            ASSERT_NE(size, nullptr);
            size->setValue(14);
            font->findChild<QAbstractButton*>("btnOk")->click();
        });
    });
    click("btnNextStep");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZLanguage.ini", "System", "Language"), "Deutsch");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "ChangeLanguage"), "1");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "Language/Deutsch/Language.ini", "Font", "Size"), "14");
    EXPECT_NE(qz::IniFile::read(folder.path() + "Language/English/Language.ini", "Font", "Size"), "14");

    click("rabMenu");
    whenModal([](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>("tvMenu");
        ASSERT_NE(tree, nullptr);
        // The tree follows the numbers of the file: the first top item is Main-01, its first child
        // Sub-01-01, and below it are the three programs. child(1) is thus SecondI.
        QTreeWidgetItem* sub = tree->topLevelItem(0)->child(0);
        ASSERT_EQ(sub->childCount(), 3);
        tree->setCurrentItem(sub->child(1));
        modal->findChild<QAbstractButton*>("btnRemove")->click();
        modal->findChild<QAbstractButton*>("btnOk")->click();
    });
    click("btnNextStep");
    const qz::IniFile menu(folder.path() + "QZMenuKTR.ini");
    // Programs are numbered without gaps on saving. With SecondI gone, ThirdI moves from 03 to 02
    // and the key 03 disappears, so a number does not identify a program for good.
    EXPECT_EQ(menu.value("Program", "Program-01-01-01"), "1,FirstI,QZHolder.dll,ShowFirst");
    EXPECT_EQ(menu.value("Program", "Program-01-01-02"), "1,ThirdI,QZHolder.dll,ShowThird");
    EXPECT_FALSE(menu.contains("Program", "Program-01-01-03"));
}

TEST_F(SetupWindowTest, AProgramRemovedFromTheWorkMenuIsPutBackInItsPlace)
{
    // Kept as written, to be compared with the whole file after the program has been removed in
    // one session and put back in the next.
    const QByteArray menu = "[Program]\n"
                            "Main-01=1,SystemM,GroupSystem.jpg\n"
                            "Sub-01-01=1,SystemSetupM,GroupSystem.jpg\n"
                            "Program-01-01-01=1,FirstI,QZHolder.dll,ShowFirst\n"
                            "Program-01-01-02=1,SecondI,QZHolder.dll,ShowSecond\n"
                            "Program-01-01-03=1,ThirdI,QZHolder.dll,ShowThird\n";
    folder.writeFile("QZMenuKTR.ini", menu);
    // Gives the group that holds the three programs, or null when the form has no tree, so that
    // each callback can stop before it uses the item.
    const auto designer = [](QWidget* modal) {
        auto* tree = modal->findChild<QTreeWidget*>("tvMenu");
        EXPECT_NE(tree, nullptr);
        return tree ? tree->topLevelItem(0)->child(0) : nullptr;
    };
    click("rabMenu");
    whenModal([&](QWidget* modal) {
        QTreeWidgetItem* sub = designer(modal);
        ASSERT_NE(sub, nullptr);
        sub->treeWidget()->setCurrentItem(sub->child(1));
        // A program that is still in the menu offers only removal. The marked one in the next
        // session offers only putting back.
        EXPECT_FALSE(modal->findChild<QAbstractButton*>("btnRestore")->isEnabled());
        modal->findChild<QAbstractButton*>("btnRemove")->click();
        modal->findChild<QAbstractButton*>("btnOk")->click();
    });
    click("btnNextStep");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMenuKTR.ini", "Program", "Program-01-01-02"),
              "1,ThirdI,QZHolder.dll,ShowThird");

    // The next session shows it in its place, marked, and puts it back.
    whenModal([&](QWidget* modal) {
        QTreeWidgetItem* sub = designer(modal);
        ASSERT_NE(sub, nullptr);
        // The file now has two programs, yet the form shows three: the removed one keeps its place
        // between the others and is marked in its text.
        ASSERT_EQ(sub->childCount(), 3);
        QTreeWidgetItem* removed = sub->child(1);
        EXPECT_EQ(removed->text(0), "SecondI (removed)");
        sub->treeWidget()->setCurrentItem(removed);
        EXPECT_FALSE(modal->findChild<QAbstractButton*>("btnRemove")->isEnabled());
        auto* restore = modal->findChild<QAbstractButton*>("btnRestore");
        ASSERT_TRUE(restore->isEnabled());
        // Putting back fills the tree anew: its items before the click are gone.
        QTreeWidget* tree = sub->treeWidget();
        restore->click();
        EXPECT_EQ(tree->topLevelItem(0)->child(0)->child(1)->text(0), "SecondI");
        modal->findChild<QAbstractButton*>("btnOk")->click();
    });
    click("btnNextStep");
    // The numbers must be back as well, with ThirdI at 03 again. Only blank space at the start and
    // end of the file may differ.
    EXPECT_EQ(folder.readFile("QZMenuKTR.ini").trimmed(), menu.trimmed()) << "as it was, in its order";
}

TEST_F(SetupWindowTest, EnterInTheFontNameGoesOnToTheSize)
{
    QString family;
    // Both flags start as false, so the test fails if the font form never appears. They are noted
    // inside the callback and checked after the click has returned.
    bool openAfterEnter = false;
    bool sizeFocused = false;
    click("rabLanguage");
    whenModal([&](QWidget* language) {
        language->findChild<QAbstractButton*>("btnOk")->click(); // the language as it is
        whenModal([&](QWidget* font) {
            auto* name = font->findChild<QFontComboBox*>("cboFontName");
            auto* size = font->findChild<QSpinBox*>("spnFontSize");
            ASSERT_TRUE(name && size && name->count() > 1);
            // Takes the last font in the list, so that the name saved comes from what is typed and
            // is not simply the first entry.
            family = name->itemText(name->count() - 1);
            name->lineEdit()->setFocus();
            name->lineEdit()->selectAll();
            QTest::keyClicks(name->lineEdit(), family);
            QTest::keyClick(name->lineEdit(), Qt::Key_Return);
            openAfterEnter = font->isVisible();
            // The focus may lie on the spin box or on the line edit inside it, and either counts
            // as being in the size.
            sizeFocused = font->focusWidget() == size || size->isAncestorOf(font->focusWidget());
            QTest::keyClicks(size, "14");
            QTest::keyClick(size, Qt::Key_Return); // Enter in the size is OK
            // If Enter did not close the form, it is cancelled here. Otherwise the click on
            // btnNextStep would never return and the test would hang; the missing size in the file
            // then makes it fail.
            if (font->isVisible())
                font->findChild<QAbstractButton*>("btnCancel")->click();
        });
    });
    click("btnNextStep");
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(sizeFocused);
    const QString languageIni = folder.path() + "Language/English/Language.ini";
    EXPECT_EQ(qz::IniFile::read(languageIni, "Font", "Name"), family);
    EXPECT_EQ(qz::IniFile::read(languageIni, "Font", "Size"), "14");
}

TEST_F(SetupWindowTest, TheWindowShowsItsPictureAndAUsualPathWhole)
{
    // SetUp copies no Image folder, so the window is built again once the pictures are there.
    window->close();
    folder.copyFromApp({"Image"});
    window = std::make_unique<TfrmQZSetupKTR>(folder.path());
    ASSERT_FALSE(window->loadFailed());
    window->show();
    auto* picture = control<QLabel>("imgSetup");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    openDatabasePage("rabAccess");
    auto* path = control<QLineEdit>("edAccessPath");
    // The path box sits inside a page, so its own coordinates are relative to that page. mapTo
    // turns its left edge into the window's coordinates before it is compared with the right edge
    // of the picture.
    EXPECT_LT(picture->geometry().right(), path->mapTo(window.get(), QPoint(0, 0)).x()) << "the picture at the left";
    const QString usual = "/home/attendance/KELMAR-KTR/Data/KELMAR.db";
    // The width is measured with the font the box really uses, so the check holds for other fonts
    // too. The 8 pixels leave room for the frame and margins around the text.
    EXPECT_GE(path->width(), path->fontMetrics().horizontalAdvance(usual) + 8);
}

} // namespace
