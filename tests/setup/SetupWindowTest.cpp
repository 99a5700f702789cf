// The setup tool's window driven as an administrator does, on a temporary program folder: the
// database pages with good and bad settings, creation from the template, saving, and the
// settings read back by the main program's start-up; compaction, language, font and menu forms.
#include "FolderListing.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZSetupKTR.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using qztest::MessageScript;
using qztest::ProgramFolder;
using qzsetup::TfrmQZSetupKTR;

namespace {

// Runs drive on the next modal dialog once it is shown.
void whenModal(const std::function<void(QWidget*)>& drive)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            drive(modal);
        }
    });
    timer->start();
}

class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so", "QZSystem.so",
                            "QZMenuDesigned.so", "QZLanguage.ini", "Language", "QZSource.db"});
        folder.writeFile("QZMain.ini", "[System]\nPlaySound=0\n");
        window = std::make_unique<TfrmQZSetupKTR>(folder.path());
        ASSERT_FALSE(window->loadFailed());
        window->show();
    }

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

    template <typename T = QAbstractButton>
    T* control(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) const { control(name)->click(); }
    void type(const char* name, const QString& text) const { control<QLineEdit>(name)->setText(text); }

    // Goes from the setup page to the page of one database type.
    void openDatabasePage(const char* typeButton) const
    {
        click("rabDatabase");
        click("btnNextStep");
        click(typeButton);
        click("btnDatabaseNext");
    }

    QStringList shownMessages() const
    {
        QStringList messages;
        for (const auto& box : script.shown())
            messages << box.message;
        return messages;
    }

    // What the main program's start-up opens from the saved settings.
    bool mainProgramOpens(QString* reason) const
    {
        QSqlDatabase main;
        return qz::OpenMainDatabase(&main, reason);
    }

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

TEST_F(SetupWindowTest, TheStoredTypeSelectsItsPage)
{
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
    click("chkWinSec");
    EXPECT_FALSE(control<QLineEdit>("edSQLPassword")->isEnabled());
    click("chkWinSec");
    EXPECT_TRUE(control<QLineEdit>("edSQLPassword")->isEnabled());
}

TEST_F(SetupWindowTest, AMissingFormLibraryIsNamedAndTheToolEnds)
{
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
    type("edAccessPath", "Site.db");
    EXPECT_FALSE(control("btnSaveAccess")->isVisible());
    script.answer("No");
    click("btnTestAccess");
    EXPECT_EQ(shownMessages(), QStringList{"CreateDB"});
    EXPECT_FALSE(folder.exists("Site.db"));
    EXPECT_FALSE(control("btnSaveAccess")->isVisible());

    script.answer("Yes");
    click("btnTestAccess");
    EXPECT_EQ(shownMessages(), (QStringList{"CreateDB", "CreateDB", "DatabaseConnectOk"}));
    EXPECT_EQ(folder.readFile("Site.db"), folder.readFile("QZSource.db"));
    ASSERT_TRUE(control("btnSaveAccess")->isVisible());
    click("btnSaveAccess");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "Database", "DatabaseType"), "0");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "PlaySound"), "0");

    QString reason;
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
    qztest::cancelOnceListed("Stalled.db");
    click("btnOpenAccess");
    EXPECT_FALSE(watch.opened());
    EXPECT_EQ(control<QLineEdit>("edAccessPath")->text(), before);
}

TEST_F(SetupWindowTest, CreatingFromTheTemplateNeverOverwritesAFile)
{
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

TEST_F(SetupWindowTest, SavingTakesTheTestedValuesAndKeepsTheImportSourcesReadable)
{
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

TEST_F(SetupWindowTest, AFailedServerTestSaysSoWithoutAskingToCreate)
{
    openDatabasePage("rabMySQL");
    type("edMySQLIP", "127.0.0.1:1"); // nothing listens there
    click("btnTestMySQL");
    EXPECT_EQ(shownMessages(), QStringList{"DatabaseConnectError"});
    EXPECT_EQ(script.shown().back().messageText, "The database cannot be reached with these settings.")
        << "the setup tool's own text, not its key";
    EXPECT_FALSE(control("btnSaveMySQL")->isVisible());
}

TEST_F(SetupWindowTest, CompactionKeepsEveryRow)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(folder.path() + "Site.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE Holder (HolderNo TEXT PRIMARY KEY, Note TEXT)"));
        ASSERT_TRUE(db.transaction());
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(q.exec(QString("INSERT INTO Holder VALUES ('%1', '%2')").arg(i).arg(QString(300, u'n'))));
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(q.exec("DELETE FROM Holder WHERE CAST(HolderNo AS INTEGER) >= 100"));
    }
    QSqlDatabase::removeDatabase("fill");

    click("rabCompact");
    whenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(folder.path() + "Site.db");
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
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(SetupWindowTest, LanguageFontAndMenuFormsChangeWhatTheMainProgramShowsNext)
{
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
        QTreeWidgetItem* sub = tree->topLevelItem(0)->child(0);
        ASSERT_EQ(sub->childCount(), 3);
        tree->setCurrentItem(sub->child(1));
        modal->findChild<QAbstractButton*>("btnRemove")->click();
        modal->findChild<QAbstractButton*>("btnOk")->click();
    });
    click("btnNextStep");
    const qz::IniFile menu(folder.path() + "QZMenuKTR.ini");
    EXPECT_EQ(menu.value("Program", "Program-01-01-01"), "1,FirstI,QZHolder.dll,ShowFirst");
    EXPECT_EQ(menu.value("Program", "Program-01-01-02"), "1,ThirdI,QZHolder.dll,ShowThird");
    EXPECT_FALSE(menu.contains("Program", "Program-01-01-03"));
}

} // namespace
