// The main window's automatic import of door events, switched on in its settings window: a
// missing source is told once, the source that then appears is imported, and an unchanged
// source stores nothing twice. The periods cannot be typed outside their ranges.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include "AutoImportDriver.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace qzmain;
using qztest::waitFor;

namespace {

class AutoImportShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZLanguage.ini", "Language", "Image", "QZSource.db", "QZMdbReader"});
        folder.writeFile("QZMenuKTR.ini", "[Program]\n");
        folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\nEnabledAutoImport=0\n");
    }

    void sql(const QString& file, const QString& connection, const QStringList& statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Switches the import on in its settings window, as the user does.
    void switchOn(TfrmQZMainKTR& window)
    {
        QWidget* settings = qztest::shownChild(window, "frmAutoSet");
        ASSERT_NE(settings, nullptr);
        settings->findChild<QAbstractButton*>("radAuto")->click();
        settings->findChild<QAbstractButton*>("btnSave")->click();
    }

    qztest::ProgramFolder folder;
    qztest::MessageScript script;
};

TEST_F(AutoImportShellTest, MissingSourceIsToldOnceThenItsEventsAreImportedOnce)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    window.autoImport()->setClock([] { return QDateTime(QDate(2026, 3, 12), QTime(12, 0)); });
    sql(folder.path() + "KELMAR.db", "main",
        {"INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')",
         "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)"});
    const QString source = folder.path() + "KeyLedger.db";
    char encoded[512] = {};
    qz::StringEncode(source.toUtf8().constData(), encoded);
    qz::IniFile::write(folder.path() + "QZMain.ini", "GAVRELDatabase", "DatabasePath", QString::fromLatin1(encoded));

    window.findChild<QToolButton*>("btnAutoSet")->click();
    QWidget* settings = qztest::shownChild(window, "frmAutoSet");
    ASSERT_NE(settings, nullptr);
    auto* period = settings->findChild<QSpinBox*>("edtPeriod");
    period->selectAll();
    QTest::keyClicks(period, "0");
    QTest::keyClick(period, Qt::Key_Tab);
    EXPECT_GE(period->value(), 120) << "a period of 0 cannot be typed";

    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2).startsWith("The GAVREL database file cannot be read"); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().message, "GAVRELDBConnectError");
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "EnabledAutoImport"), "1");

    sql(source, "source",
        {"CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT)",
         "INSERT INTO IOData VALUES ('2026-03-12', '08:00:00', '7-1', 1, 'H1')"});
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2).startsWith("Door events imported: 1 read, 1 stored"); }))
        << window.statusText(2).toStdString();
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "No new door events."; })) << window.statusText(2).toStdString();
    EXPECT_EQ(script.shown().size(), 1u) << "the failure was told once";
    int punches = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM IOData") && q.next());
        punches = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase("count");
    EXPECT_EQ(punches, 1);
    settings->parentWidget()->close();
    script.answer("Yes");
    window.findChild<QAction*>("mnuExit")->trigger();
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

} // namespace
