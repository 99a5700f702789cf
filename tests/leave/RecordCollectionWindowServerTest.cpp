// The record-collection window with the main database on a MariaDB server: a branch database of
// the suite (SQLite) holds punches of a holder number in a spelling that the server's collation
// takes for a holder's; they are stored under the holder's own number, where the analysis counts
// them.
#include "LeaveFixture.h"

#include "MariaDbFixture.h"
#include "MorningShiftDay.h"
#include "SuiteSource.h"

#include "engine/AttendanceAnalyzer.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace leavetest;

namespace {

class RecordCollectionOnServer : public LeaveTest, protected ServerWorkstations {
protected:
    RecordCollectionOnServer() : ServerWorkstations(QStringLiteral("qz_record_collection")) {}

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        LeaveTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "AttendRule", "AttendType", "CardData", "DeviceUnit",
                                      "DoorUnit", "IOData", "DIDOData", "AlarmData", "ShiftType", "ArrangeData",
                                      "ReAnalyseData", "UserRightDept", "DefineString", "AttendResult", "AbsentData",
                                      "ChangeShift", "LeaveData", "OverTimeData", "HolidayData"}));
        ASSERT_EQ(lend(&server), 1);
    }

    void TearDown() override
    {
        if (!testMariaDbConfigured())
            return;
        LeaveTest::TearDown();
        closeWorkstations();
    }

    // The record-collection window with a branch database of these rows in its list and every
    // punch chosen; nullptr when it does not open.
    QWidget* openWithBranch(const QStringList& rows)
    {
        const QString branch = m_sources.filePath("branch.db");
        makeSuiteSource(branch, rows);
        EXPECT_EQ(run("ShowTimeAttendanceRecordCollection"), 1);
        QWidget* form = window("frmDBConvert");
        if (!form)
            return nullptr;
        setText(form, "edtSourcePath", branch);
        click(form, "btnAddDB");
        if (!form->findChild<QCheckBox*>(QStringLiteral("chkAllImport"))->isChecked())
            click(form, "chkAllImport");
        return form;
    }

    QTemporaryDir m_sources;
};

// Émile's number is É1 on the server; the branch database holds his punches of 2 March 2026 at
// 07:55 and 12:03 under é1, the 07:55 one once more under É1, and one of H9, a number of no
// holder, which keeps its number. The summary names the number written in another spelling, so
// that the punch counted present is explained.
TEST_F(RecordCollectionOnServer, APunchOfAnotherSpellingOfAHoldersNumberIsStoredUnderItAndCounted)
{
    const QDate day(2026, 3, 2);
    for (const QString& sql :
         QStringList{QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works')"),
                     QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                                    "('É1', 'Émile', 'D1', 1)")}
             + qztest::morningShiftDay(QStringLiteral("É1"), day))
        ASSERT_TRUE(onOther(sql));
    QWidget* form = openWithBranch({"INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 21)",
                                    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) "
                                    "VALUES (1, 'In', 1, 1, 1), (2, 'Out', 1, 2, 1)",
                                    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
                                    "('é1', '2026-03-02', '07:55:00', 1, 1, 11), ('é1', '2026-03-02', '12:03:00', 1, 2, 12), "
                                    "('É1', '2026-03-02', '07:55:00', 1, 1, 11), "
                                    "('H9', '2026-03-02', '09:00:00', 1, 1, 11)"});
    ASSERT_NE(form, nullptr);
    click(form, "btnConvert");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 3, already present: 1, failed: 0.\n"
                             "Holder numbers written as the holder table spells them (1; the first few): é1 as É1. "
                             "Their punches count for that holder, so a punch held under both spellings at one time "
                             "is stored once and counted as already present."));
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', HolderNo, IOTime) FROM IOData ORDER BY IOTime"),
              QStringList({"É1|07:55:00", "H9|09:00:00", "É1|12:03:00"}));
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    qz::attendance::AnalysisRequest request;
    request.from = request.to = day;
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(server).analyse(request).ok);
    const QStringList analysed = onServer(QStringLiteral("SELECT Day2 FROM AttendResult WHERE HolderNo = 'É1'"));
    ASSERT_EQ(analysed.size(), 1);
    EXPECT_EQ(analysed[0].left(2), "VV") << analysed[0].toStdString();
}

// Punches of cards no holder has, and of a deleted holder's card, are found again on the server
// by their card, day, time and door, NULL and empty holder numbers alike.
TEST_F(RecordCollectionOnServer, ASecondRunFindsThePunchesOfCardsWithoutAHolder)
{
    QWidget* form = openWithBranch(kBranchWithCardsOfNoHolder);
    ASSERT_NE(form, nullptr);
    const char* const stored = "SELECT CONCAT_WS('|', COALESCE(HolderNo, '-'), CardNo, IODate, IOTime, DoorNo) "
                               "FROM IOData ORDER BY IODate, IOTime";
    for (const int appended : {6, 0}) {
        click(form, "btnConvert");
        EXPECT_EQ(shownMessages(), QStringList());
        EXPECT_EQ(labelText(form, "pnlCount"), QStringLiteral("Import finished. Punches appended: %1, already present: "
                                                              "%2, failed: 0.")
                                                   .arg(appended)
                                                   .arg(6 - appended));
        EXPECT_EQ(onServer(stored).size(), 6);
    }
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A branch database cut short by less than a page, its last page lost, is refused as damaged
// before the server is written: devices, doors and punches stay as they were.
TEST_F(RecordCollectionOnServer, ABranchCutShortIsRefusedAndTheServerKeepsItsRows)
{
    ASSERT_TRUE(onOther(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (21, 'Kept', 21)")));
    ASSERT_TRUE(onOther(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (21, 'Kept', 21, 21)")));
    QWidget* form = openWithBranch({"INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 21)",
                                    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)",
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                    "SELECT 'B' || (i % 50), date('2026-01-01', '+' || (i / 50) || ' days'), "
                                    "printf('09:%02d:%02d', (i / 60) % 60, i % 60), 1, 1, 11 FROM n"});
    ASSERT_NE(form, nullptr);
    const QString branch = m_sources.filePath("branch.db");
    ASSERT_TRUE(QFile::resize(branch, QFileInfo(branch).size() - 4000));
    const char* const rows = "SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(CONCAT_WS('/', DeviceNo, DeviceName)) FROM DeviceUnit), "
                             "(SELECT GROUP_CONCAT(CONCAT_WS('/', DoorNo, DoorName)) FROM DoorUnit), "
                             "(SELECT COUNT(*) FROM IOData))";
    const QStringList before = onServer(rows);
    click(form, "btnConvert");
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(script->shown().back().messageText.startsWith("The source database is damaged and cannot be read whole"))
        << script->shown().back().messageText.toStdString();
    EXPECT_EQ(onServer(rows), before);
    EXPECT_EQ(before, QStringList{"21/Kept|21/Kept|0"});
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
