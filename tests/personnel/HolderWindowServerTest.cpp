// The holder window on a MariaDB server that ends its connection (as a restart does), that
// cannot be reached for a while, or whose rows another workstation keeps locked.
#include "PersonnelFixture.h"

#include "MariaDbFixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace personneltest;

namespace {

// Drives the holder window over a real server connection, while a second session plays the other
// workstation. SetUp opens both and lends `server` to the code under test, so whatever a test does
// to `server`, such as ending it, changing its port or setting a session variable, is what the
// window meets. Rows are planted through onOther and read back through onServer, which checks what
// the server holds apart from what the window shows. Without a configured server every test here
// is skipped.
class HolderWindowOnServer : public PersonnelTest, protected qztest::ServerWorkstations {
protected:
    HolderWindowOnServer() : qztest::ServerWorkstations(QStringLiteral("qz_holder_window")) {}

    void SetUp() override
    {
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        PersonnelTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "OccupationTitle", "OccupationType", "CardData",
                                      "DeviceUnit", "UserRightDept"}));
        // The tables must be open before the connection is lent, and the window must be run only
        // after that.
        ASSERT_EQ(lend(&server), 1);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, and then neither the base fixture nor
        // the workstations were set up, so there is nothing to undo.
        if (!qztest::testMariaDbConfigured())
            return;
        // Reverse order of SetUp: the base fixture finishes while the lent connection still
        // exists.
        PersonnelTest::TearDown();
        closeWorkstations();
    }
};

TEST_F(HolderWindowOnServer, AfterTheServerEndedTheConnectionTheListAndTheSavesWorkAgain)
{
    onOther("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'One', 1)");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1"}));

    endConnection();
    // H2 is inserted after the cut, so its appearance in the grid proves that the refresh read the
    // server again and did not just keep the old list.
    onOther("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H2', 'Two', 1)");
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1", "H2"}));

    // A second cut, so that this time adding and saving a new row has to get past the dead
    // connection.
    endConnection();
    click(form, "btnAdd");
    setText(form, "edNo", "H3");
    setText(form, "edName", "Three");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");

    // The third cut covers moving to H1, editing it and saving the change.
    endConnection();
    click(form, "btnFirst");
    click(form, "btnEdit");
    setText(form, "edName", "One changed");
    click(form, "btnOk");
    // Checked after all three cuts: recovering from each of them must not show the user a message.
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(onServer("SELECT CONCAT(HolderNo, '|', HolderName) FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|One changed", "H2|Two", "H3|Three"}));
}

// The server counts a column's length in characters as the boxes do: every pasted text is stored
// whole, up to its column's length.
TEST_F(HolderWindowOnServer, PastedTextsAreKeptInWholeCharactersUpToTheirColumns)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    const std::vector<PastedText> texts = pastedHolderTexts();
    addHolderByPasting(form, texts);
    EXPECT_EQ(shownMessages(), QStringList());
    // The table holds just the one pasted holder, so a SELECT without WHERE gives exactly one
    // value for each column.
    for (const PastedText& text : texts)
        EXPECT_EQ(onServer(QStringLiteral("SELECT %1 FROM HolderData").arg(QLatin1String(text.column))),
                  QStringList{text.kept})
            << text.box;
}

TEST_F(HolderWindowOnServer, WhileTheServerCannotBeReachedTheWindowSaysSoAndKeepsTheTypedRow)
{
    onOther("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'One', 1)");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    const int port = server.port();
    const QString unreachable = QStringLiteral("The database server cannot be reached.\n\n");

    click(form, "btnAdd");
    setText(form, "edNo", "H2");
    setText(form, "edName", "Two");
    // Both steps are needed: a port is used only when a connection is opened, so changing it would
    // not disturb a live one, and ending the connection alone would let the window reconnect.
    endConnection();
    server.setPort(1); // nothing listens there: the server is down
    click(form, "btnOk");
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().back().startsWith(unreachable)) << shownMessages().back().toStdString();
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edNo"), "H2") << "the typed row stays for another try";

    server.setPort(port); // the server is back
    click(form, "btnOk");
    // Still the one message from the failed try, so the second click on OK saved without a word.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1", "H2"}));

    // The same outage for reading: the failed refresh raises the count from 1 to 2, and the one
    // after the server's return leaves it at 2.
    endConnection();
    server.setPort(1);
    click(form, "btnRefresh");
    ASSERT_EQ(shownMessages().size(), 2);
    EXPECT_TRUE(shownMessages().back().startsWith(unreachable)) << "an empty list after a failure says why";
    server.setPort(port);
    click(form, "btnRefresh");
    EXPECT_EQ(shownMessages().size(), 2);
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1", "H2"}));
    // OK was clicked twice for H2, yet it is stored once: the failed try left no row behind.
    EXPECT_EQ(onServer("SELECT HolderNo FROM HolderData ORDER BY HolderNo"), QStringList({"H1", "H2"}));
}

TEST_F(HolderWindowOnServer, ARowAnotherWorkstationKeepsLockedIsToldAsSuchAndSavedOnceItIsFree)
{
    onOther("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'One', 1)");
    // InnoDB waits 50 seconds for a row lock by default; one second keeps the test short. The
    // setting belongs to this session, so a reconnect would lose it, and this test never ends the
    // connection.
    ASSERT_TRUE(QSqlQuery(server).exec("SET SESSION innodb_lock_wait_timeout = 1"));
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    // The transaction stays open until the COMMIT below, so the update's lock on H1 outlasts the
    // window's wait.
    onOther("START TRANSACTION");
    // The other workstation changes another column, so once its lock is gone the save is no
    // conflict of values.
    onOther("UPDATE HolderData SET Email = 'h1@site' WHERE HolderNo = 'H1'");

    click(form, "btnEdit");
    setText(form, "edName", "One changed");
    click(form, "btnOk");
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().back().startsWith("Another workstation is changing the same data; try again.\n\n"))
        << shownMessages().back().toStdString();
    EXPECT_EQ(modeText(form), "Edit Mode");

    onOther("COMMIT");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().size(), 1);
    // Both changes survive: the window's save of the name did not put back the old Email over the
    // one committed meanwhile.
    EXPECT_EQ(onServer("SELECT CONCAT(HolderName, '|', Email) FROM HolderData"), QStringList({"One changed|h1@site"}));
}

// The holder import on a server whose collation takes é1 for Eve's É1: with Overwrite ticked the
// line is refused, the window names it, and Eve stays as she is.
TEST_F(HolderWindowOnServer, AnImportLineTheServerTakesForAnotherHoldersNumberIsRefusedAndNamed)
{
    onOther("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('É1', 'Eve')");
    QTemporaryDir files;
    QFile file(files.filePath("holders.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line collides with Eve's number under the server's collation and the second is
    // plainly new, so one import shows that a refused line does not stop the next: added 1,
    // refused 1.
    file.write("é1,Other\r\nH2,Hal\r\n");
    file.close();
    ASSERT_EQ(run("HolderImportExport"), 1);
    QWidget* form = window("frmHolderImportExport");
    ASSERT_NE(form, nullptr);
    showPage(form, 1);
    // Overwriting is the risky case: with it ticked, a line matched to Eve's row could replace her
    // name with Other.
    click(form, "chkHolderCover");
    chooseFile(form, "btnImportFile", file.fileName());
    keepNumberAndName(form);
    click(form, "btnImport");
    EXPECT_EQ(lastMessage(), "ImportComplete");
    EXPECT_EQ(labelText(form, "lblImportResult"),
              "Added: 1, overwritten: 0, skipped (already there): 0, refused: 1.\n"
              "Lines refused because the database takes their holder number for another holder's (nothing written): "
              "1 (é1 would overwrite the holder É1, Eve)");
    EXPECT_EQ(onServer("SELECT CONCAT(HolderNo, '|', HolderName) FROM HolderData ORDER BY HolderName"),
              QStringList({"É1|Eve", "H2|Hal"}));
    closeWindow(form);
}

} // namespace
