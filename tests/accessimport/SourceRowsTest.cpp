// The products' values as the imports read them: card identities, GAVREL gates, the door map's
// bounds, the GAVREL door list, and a real Access file read through the reader program.
#include "SourceFixture.h"

#include "qz/accessimport/DoorMap.h"
#include "qz/accessimport/SourceRows.h"

#include <QSqlQuery>

using namespace qz::accessimport;

namespace {

// Checks how raw source values become the keys and numbers the imports work with. The card and
// gate tests call the conversion functions directly on tables of cases and need no database. The
// later tests use ImportFixture: the door map is loaded from rows put into m_main, the GAVREL
// doors come from a temporary SQLite source, and the Access test opens its own connections to a
// stored file.
TEST(CardIdentityTest, CodeIsRightAlignedInSixteenCharacters)
{
    // The code is trimmed, then filled with zeros on the left. A longer code keeps its last
    // sixteen characters: the twenty digits lose their leading 1234, so codes that differ only
    // there get the same identity.
    const std::pair<const char*, const char*> cases[] = {
        {"12345", "0000000000012345"},
        {"", "0000000000000000"},
        {" 77 ", "0000000000000077"},
        {"12345678901234567890", "5678901234567890"},
    };
    for (const auto& [code, identity] : cases)
        EXPECT_EQ(cardIdentity(QString::fromLatin1(code)), QString::fromLatin1(identity)) << code;
}

TEST(GateTest, DeviceAndReaderGiveTheChannel)
{
    struct Case {
        const char* gate;
        bool valid;
        int device;
        int channel;
    };
    // Readers 5 and 8 fall on channels 1 and 4, four below their own number, while 2 and 4 keep
    // theirs: gate 3-5 is device 3, reader 5, channel 1. Leading zeros are accepted, and reader 0
    // is a valid gate with channel 0. A missing hyphen, a letter or a missing reader makes the
    // gate invalid.
    const Case cases[] = {{"3-5", true, 3, 1}, {"3-4", true, 3, 4}, {"007-02", true, 7, 2}, {"3-0", true, 3, 0},
                          {"3-8", true, 3, 4}, {"12", false, 0, 0},  {"a-1", false, 0, 0},  {"3-", false, 0, 0}};
    for (const Case& c : cases) {
        int device = 0;
        int reader = 0;
        ASSERT_EQ(parseGate(QString::fromLatin1(c.gate), &device, &reader), c.valid) << c.gate;
        // The outputs are compared for valid gates alone; nothing here promises their values after
        // a refusal.
        if (c.valid) {
            EXPECT_EQ(device, c.device) << c.gate;
            EXPECT_EQ(readerChannel(reader), c.channel) << c.gate;
        }
    }
}

class SourceRowsTest : public qztest::ImportFixture {};

TEST_F(SourceRowsTest, DoorMapHoldsOnlyDevicesAndChannelsInsideItsBounds)
{
    // Device 9998 and channel 19 are the highest that fit; 9999 and 20 are the first outside.
    // Doors 4 and 5 claim the same device and channel.
    mainScript(R"(
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, 9998, 19);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (2, 9999, 1);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 5, 20);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (4, 5, 1);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (5, 5, 1);
)");
    DoorMap map;
    QString error;
    ASSERT_TRUE(map.load(m_main.db(), &error)) << error.toStdString();
    // A result of 0 means no door. For the doubly claimed 5/1 the map answers 5, not 4. Rows
    // outside the bounds do not make load fail, and lookups with negative or huge numbers also
    // give 0.
    const std::tuple<int, int, int> cases[] = {{9998, 19, 1}, {9999, 1, 0}, {5, 20, 0}, {5, 1, 5},
                                               {-1, 1, 0},    {5, -1, 0},   {0, 0, 0},  {100000, 0, 0}};
    for (const auto& [device, channel, door] : cases)
        EXPECT_EQ(map.door(device, channel), door) << device << "/" << channel;
}

TEST_F(SourceRowsTest, GavrelListsTheReaderDoorsOfLinkedControllers)
{
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE ControllerData (ControllerNo INTEGER, ControllerName TEXT, LinkFlag INTEGER, DoorName1 TEXT, DoorName2 TEXT, DoorName3 TEXT, DoorName4 TEXT, Door1InReader INTEGER, Door2InReader INTEGER, Door3InReader INTEGER, Door4InReader INTEGER, Door1OutReader INTEGER, Door2OutReader INTEGER, Door3OutReader INTEGER, Door4OutReader INTEGER);
INSERT INTO ControllerData VALUES (2, 'A name of twenty-five ch', 1, 'One', 'Two', 'Three', 'Four', 1, 0, 0, 0, 0, 1, 0, 0);
INSERT INTO ControllerData VALUES (3, 'Unlinked', 0, 'One', 'Two', 'Three', 'Four', 1, 1, 1, 1, 1, 1, 1, 1);
)",
                               deviceTables(Build::GAVREL));
    QVector<SourceDoor> doors;
    QString error;
    ASSERT_TRUE(readSourceDoors(Build::GAVREL, src, &doors, &error)) << error.toStdString();
    // Door 1 has an in reader and door 2 just an out reader; either is enough, while doors 3 and 4
    // have neither. Controller 3 has all its readers but LinkFlag 0, so none of its doors appear.
    // The controller name is cut to 20 characters.
    EXPECT_EQ(doors, (QVector<SourceDoor>{{"2", "A name of twenty-fiv", "1", "One"}, {"2", "A name of twenty-fiv", "2", "Two"}}));
}

TEST_F(SourceRowsTest, AccessFileIsReadThroughTheReaderProgram)
{
    const QString file = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb");
    SourceSettings settings;
    settings.path = file;
    auto users = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, {QStringLiteral("Users")});
    QString error;
    ASSERT_TRUE(users->open(&error)) << error.toStdString();
    QSqlQuery q(users->db());
    // next() belongs to the condition because value(0) below needs the query to stand on a row.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Users")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);

    // A file without the product's tables cannot be a source.
    auto events = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
    // The same file opened well for Users, so the refusal comes from the table list. It happens at
    // open, before a query is tried, and the message names a missing table.
    EXPECT_FALSE(events->open(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("IOData"))) << error.toStdString();
}

} // namespace
