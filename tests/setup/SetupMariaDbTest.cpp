// The setup tool's MariaDB page against the test server: good and bad settings, and the saved
// settings opened by the main program's start-up.
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TestMariaDb.h"
#include "TfrmQZSetupKTR.h"

#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using qztest::MessageScript;
using qztest::ProgramFolder;

namespace {

TEST(SetupMariaDb, TestsSavesAndTheMainProgramOpensTheServerDatabase)
{
    if (!qztest::testMariaDbConfigured())
        GTEST_SKIP() << "no MariaDB test server configured";
    ProgramFolder folder;
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZSystem.so",
                        "QZMenuDesigned.so", "QZLanguage.ini", "Language", "QZSource.db"});
    folder.writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
    MessageScript script;
    auto window = std::make_unique<qzsetup::TfrmQZSetupKTR>(folder.path());
    ASSERT_FALSE(window->loadFailed());
    window->show();
    auto click = [&](const char* name) { window->findChild<QAbstractButton*>(name)->click(); };
    auto type = [&](const char* name, const QString& text) { window->findChild<QLineEdit*>(name)->setText(text); };

    click("rabDatabase");
    click("btnNextStep");
    click("rabMySQL");
    click("btnDatabaseNext");
    type("edMySQLIP", "127.0.0.1:" + QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_PORT")));
    type("edMySQLID", QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_USER")));
    type("edMySQLPassword", "wrong password");
    type("edMySQLDatabase", QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_DB")));
    click("btnTestMySQL");
    type("edMySQLPassword", QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_PASS")));
    click("btnTestMySQL");
    QStringList messages;
    for (const auto& box : script.shown())
        messages << box.message;
    EXPECT_EQ(messages, (QStringList{"DatabaseConnectError", "DatabaseConnectOk"}));
    auto* save = window->findChild<QAbstractButton*>("btnSaveMySQL");
    ASSERT_TRUE(save->isVisible());
    save->click();

    {
        QSqlDatabase main;
        QString reason;
        EXPECT_TRUE(qz::OpenMainDatabase(&main, &reason)) << reason.toStdString();
        EXPECT_EQ(qz::mainDatabaseSettings().databaseType, 2);
        EXPECT_EQ(main.driverName(), "QMYSQL");
        main.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(qz::kMainConnectionName));
    window->close();
}

} // namespace
