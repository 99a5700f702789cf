// The setup tool's MariaDB page against the test server: good and bad settings, and the saved
// settings opened by the main program's start-up.
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TestMariaDb.h"
#include "TfrmQZSetupKTR.h"

#include "qz/IniFile.h"
#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using qztest::MessageScript;
using qztest::ProgramFolder;

namespace {

// The databases the tests create; the test server lets its account create and drop these.
const QString kNewDatabase = QStringLiteral("qzsetup_new");

// An unset variable gives an empty string, since fromLocal8Bit accepts a null pointer.
QString env(const char* name)
{
    return QString::fromLocal8Bit(std::getenv(name));
}

// Walks the real setup window to its MySQL page and fills in working account data, so each test
// only enters what differs, at least the database name.
class SetupMariaDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, but TearDown still runs. That is why it checks
        // for a window and for the configuration again.
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB test server configured";
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZSystem.so",
                            "QZMenuDesigned.so", "QZLanguage.ini", "Language", "QZSource.db"});
        folder.writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
        // Removes what an aborted run may have left. The result is ignored, because only the
        // creation test depends on the right to drop.
        dropNewDatabase();
        window = std::make_unique<qzsetup::TfrmQZSetupKTR>(folder.path());
        ASSERT_FALSE(window->loadFailed());
        window->show();
        // The clicks follow the order of the pages, and each one needs the page opened by the
        // click before it.
        click("rabDatabase");
        click("btnNextStep");
        click("rabMySQL");
        click("btnDatabaseNext");
        // The port is given as part of the address here; one test uses the separate port box
        // instead.
        type("edMySQLIP", "127.0.0.1:" + env("QZTEST_MYSQL_PORT"));
        type("edMySQLID", env("QZTEST_MYSQL_USER"));
        type("edMySQLPassword", env("QZTEST_MYSQL_PASS"));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // The window is destroyed before the database is dropped, and well before the folder it
        // works in goes away.
        window.reset();
        if (qztest::testMariaDbConfigured())
            dropNewDatabase();
    }

    // Drops the database the creation test makes; false when the server refuses it.
    static bool dropNewDatabase()
    {
        bool dropped = false;
        {
            QSqlDatabase db = qztest::addTestMariaDb(QStringLiteral("setup_drop"));
            // The statement runs only if the connection opened, so false means either no
            // connection or a refused drop. The inner block releases the handle and the query
            // before the name is removed.
            dropped = db.open() && QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + kNewDatabase);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup_drop"));
        return dropped;
    }

    // findChild returns null for an unknown name, so the names given to click and type must match
    // the object names in the window.
    void click(const char* name) const { window->findChild<QAbstractButton*>(name)->click(); }
    void type(const char* name, const QString& text) const { window->findChild<QLineEdit*>(name)->setText(text); }
    // Returns the message of each box in the order shown, so a test can check the whole course of
    // a dialog in one comparison.
    QStringList shownMessages() const
    {
        QStringList messages;
        for (const auto& box : script.shown())
            messages << box.message;
        return messages;
    }

    ProgramFolder folder;
    // Declared before the window and therefore destroyed after it, so the script is still there
    // while the window closes.
    MessageScript script;
    std::unique_ptr<qzsetup::TfrmQZSetupKTR> window;
};

// A failed test of the settings must not block a later good one. The saved settings are then used
// by the main program's own opening function, so both sides have to agree on the stored form.
TEST_F(SetupMariaDbTest, TestsSavesAndTheMainProgramOpensTheServerDatabase)
{
    type("edMySQLPassword", "wrong password");
    type("edMySQLDatabase", env("QZTEST_MYSQL_DB"));
    click("btnTestMySQL");
    type("edMySQLPassword", env("QZTEST_MYSQL_PASS"));
    click("btnTestMySQL");
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 2u);
    // The wrong password is named as the server names it.
    EXPECT_TRUE(boxes[0].messageText.startsWith("The database cannot be reached with these settings.\n\n"))
        << boxes[0].messageText.toStdString();
    EXPECT_TRUE(boxes[0].messageText.contains("Access denied")) << boxes[0].messageText.toStdString();
    EXPECT_EQ(boxes[1].message, "DatabaseConnectOk");
    auto* save = window->findChild<QAbstractButton*>("btnSaveMySQL");
    // isVisible is true only if the parents are shown too, so this depends on SetUp having shown
    // the window and reached the page.
    ASSERT_TRUE(save->isVisible());
    save->click();
    EXPECT_EQ(shownMessages().back(), "DatabaseSaveOk");

    {
        // The block destroys the handle before the main connection is removed by name. Without the
        // removal the connection would stay registered for the next test.
        QSqlDatabase main;
        QString reason;
        EXPECT_TRUE(qz::OpenMainDatabase(&main, &reason)) << reason.toStdString();
        EXPECT_EQ(qz::mainDatabaseSettings().databaseType, 2);
        EXPECT_EQ(main.driverName(), "QMYSQL");
        main.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(qz::kMainConnectionName));
}

TEST_F(SetupMariaDbTest, ThePortBoxReachesTheServerAndTheMainProgramUsesTheSavedPort)
{
    // Replaces the address from SetUp, which carried the port, so the port can now come only from
    // its own box.
    type("edMySQLIP", "127.0.0.1");
    type("edMySQLPort", env("QZTEST_MYSQL_PORT"));
    type("edMySQLDatabase", env("QZTEST_MYSQL_DB"));
    click("btnTestMySQL");
    EXPECT_EQ(shownMessages(), QStringList{"DatabaseConnectOk"});
    click("btnSaveMySQL");
    QString server;
    // The ini has one encoded value for both boxes, so the address and the port must have been
    // joined as host:port.
    ASSERT_TRUE(qz::decodeSetting(qz::IniFile::read(folder.path() + "QZMain.ini", "Database", "DatabaseIP"), &server));
    EXPECT_EQ(server, "127.0.0.1:" + env("QZTEST_MYSQL_PORT"));
    {
        QSqlDatabase main;
        QString reason;
        EXPECT_TRUE(qz::OpenMainDatabase(&main, &reason)) << reason.toStdString();
        EXPECT_EQ(main.port(), env("QZTEST_MYSQL_PORT").toInt());
        main.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(qz::kMainConnectionName));
}

// A good test comes first, since it brings up the save button. The password is then made wrong, so
// an earlier success must not be enough to save.
TEST_F(SetupMariaDbTest, SaveAfterAFailedTestIsRefusedWithTheServersReason)
{
    type("edMySQLDatabase", env("QZTEST_MYSQL_DB"));
    click("btnTestMySQL");
    ASSERT_TRUE(window->findChild<QAbstractButton*>("btnSaveMySQL")->isVisible());
    type("edMySQLPassword", "wrong password");
    click("btnTestMySQL");
    click("btnSaveMySQL");
    const auto boxes = script.shown();
    // One box each for the good test, the failed test and the refused save.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].messageText.startsWith("The database settings were not saved.\n\n")) << boxes[2].messageText.toStdString();
    EXPECT_TRUE(boxes[2].messageText.contains("Access denied")) << boxes[2].messageText.toStdString();
    // SetUp wrote only a [System] section, so a password found here would come from the refused
    // save.
    EXPECT_FALSE(qz::IniFile(folder.path() + "QZMain.ini").contains("Database", "DatabasePassword"));
}

TEST_F(SetupMariaDbTest, AMissingDatabaseIsCreatedOnTheServer)
{
    // The drop makes sure the database is missing and also shows whether the account has the
    // rights this test needs.
    if (!dropNewDatabase())
        GTEST_SKIP() << "the test server does not let its account create databases";
    type("edMySQLDatabase", kNewDatabase);
    // The answer is set before the click, because the question appears while the click is still
    // being handled.
    script.answer("Yes");
    click("btnTestMySQL");
    EXPECT_EQ(shownMessages(), (QStringList{"CreateDB", "DatabaseConnectOk"}));
    EXPECT_TRUE(window->findChild<QAbstractButton*>("btnSaveMySQL")->isVisible());
}

TEST_F(SetupMariaDbTest, ANameThatIsNotPlainIsNeverSentToTheServer)
{
    // The backtick would end a quoted name in MySQL and turn the rest into statements of its own.
    type("edMySQLDatabase", kNewDatabase + "`; DROP DATABASE qztest; --");
    // The user agrees to the creation, so the refusal in the second box has to come from the check
    // of the name.
    script.answer("Yes");
    click("btnTestMySQL");
    const auto boxes = script.shown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].message, "CreateDB");
    EXPECT_TRUE(boxes[1].message.contains("not valid")) << boxes[1].message.toStdString();
    QSqlDatabase::removeDatabase(QStringLiteral("setup_check"));
    {
        QSqlDatabase db = qztest::addTestMariaDb(QStringLiteral("setup_check"));
        EXPECT_TRUE(db.open()) << "the test database is still there";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup_check"));
}

} // namespace
