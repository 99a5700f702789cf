// The GAVREL build's import windows with the main database on the MariaDB test server: while
// another workstation imports the same source, the event window waits for that import, says so,
// and then finds its punches instead of storing them a second time; the data window cuts a name
// longer than its column, names it, and imports the other holders.
#include "ImportWindowFixture.h"
#include "MariaDbFixture.h"
#include "SourceFixture.h"

#include "qz/accessimport/EventImport.h"

#include <QDateEdit>
#include <QDeadlineTimer>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace qztest;
using namespace qz::accessimport;

namespace {

class ImportWindowOnServer : public ImportWindowFixture, protected ServerWorkstations {
protected:
    ImportWindowOnServer()
        : ImportWindowFixture(QStringLiteral("AccessImportGAVREL.so")), ServerWorkstations(QStringLiteral("qz_import_window"))
    {
    }

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        ImportWindowFixture::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "OccupationTitle", "OccupationType", "CardData",
                                      "DeviceUnit", "DoorUnit", "IOData", "DIDOData", "AlarmData", "LeaveData"}));
        onOther("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')");
        onOther("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)");
        ASSERT_EQ(lend(&server), 1);
        // The source, with the product's tables: 200 events of H1 at gate 7-1 on 2026-03-02, one a
        // second from 08:00.
        QString rows = R"(
CREATE TABLE ControllerData (ControllerNo INTEGER, ControllerName TEXT, LinkFlag INTEGER, DoorName1 TEXT, Door1InReader INTEGER, Door1OutReader INTEGER,
  DoorName2 TEXT, Door2InReader INTEGER, Door2OutReader INTEGER, DoorName3 TEXT, Door3InReader INTEGER, Door3OutReader INTEGER,
  DoorName4 TEXT, Door4InReader INTEGER, Door4OutReader INTEGER);
CREATE TABLE DepartmentData (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE HolderData (HolderNo TEXT, JobTitle TEXT, HolderName TEXT, DepartmentNo TEXT, GetCardNo TEXT);
CREATE TABLE CardData (CardNo INTEGER, CardID TEXT, GetCardHolder TEXT);
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
)";
        for (int n = 0; n < 200; ++n)
            rows += QStringLiteral("INSERT INTO IOData VALUES ('2026-03-02', '%1', '7-1', 1, 'H1');\n")
                        .arg(QTime(8, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss")));
        writeSourceFile(sourcePath(), rows.toUtf8().constData());
        // The path tested and saved in the settings window, as the user does.
        QWidget* settings = open("AccessImportParameter", "frmImportParameter");
        ASSERT_NE(settings, nullptr);
        setText(settings, "edAccessPath", sourcePath());
        click(settings, "btnTestAccess");
        click(settings, "btnSaveAccess");
        closeWindow(settings);
    }

    void TearDown() override
    {
        if (!testMariaDbConfigured())
            return;
        ImportWindowFixture::TearDown();
        closeWorkstations();
    }

    QString sourcePath() const { return folder->path() + "KeyLedger.db"; }
};

TEST_F(ImportWindowOnServer, TheWindowWaitsForAnotherWorkstationsImportAndFindsItsPunches)
{
    // Another workstation's import has read the day's punches and stores its events.
    std::atomic<bool> otherStoring = false;
    std::atomic<bool> goOn = false;
    EventCounts others;
    std::thread other([&] {
        {
            QSqlDatabase main = addTestMariaDb(QStringLiteral("qz_import_window_third"));
            ASSERT_TRUE(main.open()) << main.lastError().text().toStdString();
            qz::accessimport::SourceSettings settings;
            settings.path = sourcePath();
            auto source = makeSourceConnection(Build::GAVREL, settings, kReaderProgram, eventTables(Build::GAVREL));
            QString error;
            ASSERT_TRUE(source->open(&error)) << error.toStdString();
            EXPECT_TRUE(importEventRange(Build::GAVREL, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &others,
                                         &error, [&](int done, int) {
                                             if (done != 1)
                                                 return;
                                             otherStoring = true;
                                             QDeadlineTimer deadline(10000);
                                             while (!goOn && !deadline.hasExpired())
                                                 QThread::msleep(10);
                                         }))
                << error.toStdString();
            main.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qz_import_window_third"));
    });
    QDeadlineTimer deadline(10000);
    while (!otherStoring && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(otherStoring);

    QWidget* read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    read->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 20));
    click(read, "btnMonth3");
    // Once the window says that it waits, the other import goes on.
    const QString waiting = QStringLiteral("Waiting for another import of punches to end ...");
    QString shownWhileWaiting;
    QStringList storedWhileWaiting;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (status(read) != waiting)
            return;
        watch.stop();
        shownWhileWaiting = status(read);
        storedWhileWaiting = onServer("SELECT COUNT(*) FROM IOData");
        goOn = true;
    });
    watch.start();
    const size_t boxes = script->shown().size();
    click(read, "btnImport");
    other.join();
    EXPECT_EQ(shownWhileWaiting, waiting);
    EXPECT_EQ(storedWhileWaiting, QStringList({"0"}));
    EXPECT_EQ(others.stored, 200);
    EXPECT_EQ(script->shown().size(), boxes) << "no box";
    EXPECT_EQ(status(read), "200 events read: 0 stored, 200 already present, 0 without holder, 0 without door, 0 failed.");
    EXPECT_EQ(onServer("SELECT COUNT(*) FROM IOData"), QStringList({"200"}));
    closeWindow(read);
}

// With "Overwrite holders" checked, the present H1 takes a name of 28 characters: the show text's
// 20 are kept and H1 is named in the counts, and the new H2 comes over too.
TEST_F(ImportWindowOnServer, ALongNameIsCutAndNamedAndTheOtherHoldersComeOver)
{
    writeSourceFile(sourcePath(), "INSERT INTO HolderData VALUES ('H1', 'J1', 'Bartholomew Fitzgerald-Smyth', '', '100');\n"
                                  "INSERT INTO HolderData VALUES ('H2', 'J2', 'Dan', '', '101');\n");
    QWidget* data = open("AccessImportData", "frmImportData");
    ASSERT_NE(data, nullptr);
    click(data, "chkOverHolderData");
    const size_t boxes = script->shown().size();
    click(data, "btnImport");
    EXPECT_EQ(script->shown().size(), boxes) << "no box";
    EXPECT_EQ(status(data), "Departments: 0 added, 0 rewritten, 0 kept, 0 skipped. Holders: 1 added, 1 rewritten, 0 kept, "
                            "0 skipped. Cards: 0 added, 0 rewritten, 0 kept, 0 skipped.\nNames cut to the length of their "
                            "columns (1; the first few): HolderNo \"H1\": ShowText cut to 20 characters");
    EXPECT_EQ(onServer("SELECT CONCAT(HolderNo, '|', HolderName, '|', ShowText) FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Bartholomew Fitzgerald-Smyth|Bartholomew Fitzgera", "H2|Dan|Dan"}));
    closeWindow(data);
}

} // namespace
