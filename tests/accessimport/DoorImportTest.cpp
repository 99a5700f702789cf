// The device and door selection written in place: doors keep their numbers and attendance
// choice across imports, stored punches keep naming their doors, and a bad selection leaves
// DeviceUnit and DoorUnit as they were.
#include "ControllerNumberRows.h"
#include "SourceFixture.h"

#include "qz/accessimport/DoorImport.h"

using namespace qz::accessimport;

namespace {

const char* const kDoors = "SELECT DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect FROM DoorUnit ORDER BY DoorNo";
const char* const kDevices = "SELECT DeviceNo, DeviceName, DeviceID, DeviceTypeNo, DevicePortNo FROM DeviceUnit ORDER BY DeviceNo";

class DoorImportTest : public qztest::ImportFixture {
protected:
    bool save(Build build, const QVector<SourceDoor>& selection, DoorImportCounts* counts = nullptr)
    {
        return saveSelection(build, m_main.db(), selection, counts, &m_error);
    }
    QString m_error;
};

TEST_F(DoorImportTest, ImportingTwiceGivesTheSameDoorsAndKeepsTheAttendanceChoice)
{
    // Door 1 exists for device 2 channel 3 with the attendance choice cleared by hand, on a
    // device stored with address 7 on port 3.
    mainScript(R"(
INSERT INTO DevicePort (DevicePortNo, DevicePortName, DevicePortTypeNo, DevicePortValue) VALUES (3, 'Line', 3, '10.0.0.9:4001');
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DevicePortNo) VALUES (2, 'Old', 7, 3);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect) VALUES (1, 2, 3, 'Old door', 0);
)");
    const QVector<SourceDoor> selection = {{"1", "Hall", "1", "Hall in"}, {"2", "Yard", "3", "Yard gate"},
                                           {"1", "Hall", "2", "Hall out"}};
    DoorImportCounts counts;
    ASSERT_TRUE(save(Build::PELVA, selection, &counts)) << m_error.toStdString();
    // The new device 1 has no port and no address (the source names neither); device 2 keeps
    // its own.
    EXPECT_EQ(counts, (DoorImportCounts{2, 0, 1, 2, 0, 1, 1}));
    const QStringList doors = {"1|2|3|Yard_gate|0", "2|1|1|Hall_in|1", "3|1|2|Hall_out|1"};
    EXPECT_EQ(rows(kDoors), doors);
    EXPECT_EQ(rows(kDevices), QStringList({"1|Hall|0|2|0", "2|Yard|7|2|3"}));
    EXPECT_EQ(rows("SELECT DevicePortNo FROM DevicePort"), QStringList({"3"})) << "no port row is made up";
    EXPECT_EQ(rows("SELECT ShowLeft, ShowTop FROM DoorUnit WHERE DoorNo = 1"), QStringList({"105|80"}));

    ASSERT_TRUE(save(Build::PELVA, selection, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts, (DoorImportCounts{2, 0, 3, 0, 0, 1, 1}));
    EXPECT_EQ(rows(kDoors), doors);
}

TEST_F(DoorImportTest, StoredPunchKeepsItsDoorWhenTheSourceDoorIsRenamedOrRemoved)
{
    ASSERT_TRUE(save(Build::GAVREL, {{"1", "Hall", "1", "In"}, {"1", "Hall", "2", "Out"}})) << m_error.toStdString();
    mainScript("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
               "VALUES ('H1', '2026-03-02', '08:00:00', 1, 1, 11);");
    const char* punchDoor = "SELECT T2.DeviceNo, T2.DoorChannel FROM IOData T1, DoorUnit T2 WHERE T1.DoorNo = T2.DoorNo";

    // Renamed: the door is rewritten in place.
    ASSERT_TRUE(save(Build::GAVREL, {{"1", "Hall", "1", "Entrance"}, {"1", "Hall", "2", "Out"}}));
    EXPECT_EQ(rows(punchDoor), QStringList({"1|1"}));
    EXPECT_EQ(rows(kDoors), QStringList({"1|1|1|Entrance|1", "2|1|2|Out|1"}));

    // Removed, and a new door added: the punch's number goes to no other door.
    DoorImportCounts counts;
    ASSERT_TRUE(save(Build::GAVREL, {{"1", "Hall", "2", "Out"}, {"1", "Hall", "3", "Side"}}, &counts));
    EXPECT_EQ(counts.doorsRemoved, 1);
    EXPECT_EQ(rows(kDoors), QStringList({"2|1|2|Out|1", "3|1|3|Side|1"}));
    EXPECT_TRUE(rows(punchDoor).isEmpty());
}

TEST_F(DoorImportTest, BadSelectionLeavesDevicesAndDoorsAsTheyWere)
{
    ASSERT_TRUE(save(Build::PELVA, {{"1", "Hall", "1", "In"}}));
    const QStringList before = rows(kDevices) + rows(kDoors);
    EXPECT_FALSE(save(Build::PELVA, {{"2", "Yard", "1", "Gate"}, {"3", "Bad", "x1", "Bad"}}));
    EXPECT_FALSE(m_error.isEmpty());
    // A refused write half-way rolls back the rows written before it.
    mainScript("CREATE TRIGGER refuse BEFORE INSERT ON DoorUnit WHEN NEW.DeviceNo = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(save(Build::PELVA, {{"2", "Yard", "1", "Gate"}, {"3", "Bad", "1", "Bad"}}));
    EXPECT_TRUE(m_error.contains("refused")) << m_error.toStdString();
    EXPECT_EQ(rows(kDevices) + rows(kDoors), before);
}

TEST_F(DoorImportTest, TormixDevicesEqualTheSelectionWithOneDoorEach)
{
    mainScript(R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (5, 'Gone');
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect) VALUES (5, 5, 5, 'Gone', 1);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect) VALUES (12, 12, 12, 'Front', 0);
)");
    // The list's door fields hold the controller's identity and serial number.
    DoorImportCounts counts;
    ASSERT_TRUE(save(Build::TORMIX, {{"12", "Front", "12", "SN12"}, {"3", "Back", "3", "SN3"}}, &counts))
        << m_error.toStdString();
    // The controller's identity is its address; the source names no port.
    EXPECT_EQ(counts, (DoorImportCounts{2, 1, 1, 1, 1, 2, 0}));
    EXPECT_EQ(rows("SELECT DeviceNo, DeviceName, DeviceID, DeviceSERIAL, DeviceTypeNo FROM DeviceUnit ORDER BY DeviceNo"),
              QStringList({"3|Back|3|SN3|5", "12|Front|12|SN12|5"}));
    EXPECT_EQ(rows(kDoors), QStringList({"3|3|3|Back|1", "12|12|12|Front|0"}));
    EXPECT_EQ(rows("SELECT ShowLeft, ShowTop, OnImage FROM DoorUnit WHERE DoorNo = 12"), QStringList({"360|360|1"}));

    QVector<SourceDoor> selection;
    ASSERT_TRUE(readSelection(Build::TORMIX, m_main.db(), &selection, &m_error));
    EXPECT_EQ(selection, (QVector<SourceDoor>{{"3", "Back", "3", "SN3"}, {"12", "Front", "12", "SN12"}}));
    ASSERT_TRUE(save(Build::TORMIX, {}, &counts));
    EXPECT_TRUE(rows(kDevices).isEmpty());
    EXPECT_TRUE(rows(kDoors).isEmpty());
}

// A controller number is written only when the door event import finds it again, as it stands.
TEST_F(DoorImportTest, ControllersTheEventsCannotFindAreRefusedAndNamed)
{
    qztest::expectOnlyControllersTheEventsFindAreImported(m_main.db(), m_folder.path());
}

} // namespace
