/*
 * Runs both imports end to end against a caller's main database, once for each of two source
 * layouts. Each round empties the main tables it uses, builds a small SQLite source file, reads
 * and saves its controllers as devices and doors, and then imports one day of events through the
 * same source connection. The order matters because the events are matched against the doors saved
 * just before. A table of cases holds the source scripts and the expected results, so another
 * layout needs only another entry.
 */
#pragma once
// Source controllers whose numbers the door event import cannot find again (0, -1, one past the
// highest, and 11 digits, which no INTEGER column holds), beside two it finds (the highest among
// them), and what the device and door import and then the door event import make of them on
// every database: only the controllers the events find are written, each with its number as it
// stands, and their events are stored; every other is refused and named, and its events find no
// door.
#include "KeyAndNameRows.h"
#include "SourceFixture.h"

#include "qz/accessimport/DoorImport.h"
#include "qz/accessimport/EventImport.h"

#include <QString>
#include <QStringList>

namespace qztest {

// Returns void because the ASSERT macros leave the function with a plain return. A failed ASSERT
// therefore also skips the remaining cases, while the calling test carries on. The main database
// must already have its tables, and their earlier contents are lost.
inline void expectOnlyControllersTheEventsFindAreImported(QSqlDatabase& main, const QString& folder)
{
    using qz::accessimport::Build;
    // Builds the expected refusal text: "0", "Zero" and 9998 give: DeviceNo "0" (Zero) is not a
    // whole number from 1 to 9998. The number and name are filled in by one call, so a percent
    // sign in either would not be taken for a placeholder.
    const auto refused = [](const char* number, const char* name, int highest) {
        return QStringLiteral("DeviceNo \"%1\" (%2) is not a whole number from 1 to %3")
            .arg(QLatin1String(number), QLatin1String(name))
            .arg(highest);
    };
    // Each case has six events, split among punches, noDoor and failed. In the first, 7-1 and
    // 9998-1 are stored, 0-1 and 9999-1 are readable gates without a door, and the other two gates
    // fail: 2 + 2 + 2. In the second the controller has a column of its own, so no gate text can
    // fail: 2 + 4 + 0.
    const struct {
        Build build;
        const char* source;
        QStringList refused;
        QStringList devices;
        QStringList punches; // DeviceNo|DoorNo
        int noDoor;
        int failed; // gates that are no device and reader ("-1-1", "12345678901-1")
    } cases[] = {
        {Build::GAVREL, R"(
CREATE TABLE ControllerData (ControllerNo INTEGER, ControllerName TEXT, LinkFlag INTEGER,
  DoorName1 TEXT, Door1InReader INTEGER, Door1OutReader INTEGER, DoorName2 TEXT, Door2InReader INTEGER,
  Door2OutReader INTEGER, DoorName3 TEXT, Door3InReader INTEGER, Door3OutReader INTEGER,
  DoorName4 TEXT, Door4InReader INTEGER, Door4OutReader INTEGER);
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO ControllerData VALUES (0, 'Zero', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (-1, 'Minus', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (12345678901, 'Eleven', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (9999, 'Beyond', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (9998, 'Last', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (7, 'Hall', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO IOData VALUES ('2026-03-02', '08:00:00', '0-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:01:00', '-1-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:02:00', '12345678901-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:03:00', '9999-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:04:00', '9998-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:05:00', '7-1', 100, 'H1');
)",
         {refused("-1", "Minus", 9998), refused("0", "Zero", 9998), refused("9999", "Beyond", 9998),
          refused("12345678901", "Eleven", 9998)},
         {"7", "9998"},
         {"7|1", "9998|2"},
         2,
         2},
        {Build::TORMIX, R"(
CREATE TABLE ControllerUnit (ControllerID INTEGER, ControllerName TEXT, ControllerSERIAL TEXT);
CREATE TABLE InOut (IODate TEXT, IOTime TEXT, InOutTypeNo INTEGER, ControllerID INTEGER, CardNo INTEGER);
INSERT INTO ControllerUnit VALUES (0, 'Zero', 'SN0');
INSERT INTO ControllerUnit VALUES (-1, 'Minus', 'SN1');
INSERT INTO ControllerUnit VALUES (12345678901, 'Eleven', 'SN11');
INSERT INTO ControllerUnit VALUES (100000, 'Beyond', 'SN6');
INSERT INTO ControllerUnit VALUES (99999, 'Last', 'SN5');
INSERT INTO ControllerUnit VALUES (40, 'Front', 'SN40');
INSERT INTO InOut VALUES ('2026-03-02', '08:00:00', 11, 0, 100);
INSERT INTO InOut VALUES ('2026-03-02', '08:01:00', 11, -1, 100);
INSERT INTO InOut VALUES ('2026-03-02', '08:02:00', 11, 12345678901, 100);
INSERT INTO InOut VALUES ('2026-03-02', '08:03:00', 11, 100000, 100);
INSERT INTO InOut VALUES ('2026-03-02', '08:04:00', 11, 99999, 100);
INSERT INTO InOut VALUES ('2026-03-02', '08:05:00', 11, 40, 100);
)",
         {refused("-1", "Minus", 99999), refused("0", "Zero", 99999), refused("100000", "Beyond", 99999),
          refused("12345678901", "Eleven", 99999)},
         {"40", "99999"},
         {"40|40", "99999|99999"},
         4,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qz::accessimport::buildName(c.build).toStdString());
        QString error;
        // Both cases share the main database, so without this the second would also count the
        // first one's devices and punches. Card 100 is needed because the InOut events carry a
        // card number but no holder.
        ASSERT_TRUE(runScript(main, QStringLiteral(
                                        "DELETE FROM IOData;\nDELETE FROM DoorUnit;\nDELETE FROM DeviceUnit;\n"
                                        "DELETE FROM CardData;\nDELETE FROM HolderData;\n"
                                        "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');\n"
                                        "INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (100, '1', 'H1');\n"),
                              &error))
            << error.toStdString();
        // The folder must not hold this file from an earlier run, or the script's CREATE TABLE
        // would fail.
        const QString file = folder + QStringLiteral("/controllers-%1.db").arg(qz::accessimport::buildName(c.build));
        {
            // The inner block destroys the handle before removeDatabase, which Qt requires of a
            // connection no longer in use. The checks here are EXPECT, so a failure still reaches
            // the close and the removal.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source-maker"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(runScript(db, QString::fromUtf8(c.source), &error)) << error.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source-maker"));
        qz::accessimport::SourceSettings settings;
        settings.path = file;
        // One connection serves both imports, so it is given the device tables and the event
        // tables together.
        const auto source = qz::accessimport::makeSourceConnection(
            c.build, settings, kReaderProgram,
            qz::accessimport::deviceTables(c.build) + qz::accessimport::eventTables(c.build));
        ASSERT_TRUE(source->open(&error)) << error.toStdString();

        QVector<qz::accessimport::SourceDoor> doors;
        ASSERT_TRUE(qz::accessimport::readSourceDoors(c.build, source->db(), &doors, &error)) << error.toStdString();
        qz::accessimport::DoorImportCounts counts;
        // Refused controllers do not make the save fail: it returns true and reports them through
        // counts.
        ASSERT_TRUE(qz::accessimport::saveSelection(c.build, main, doors, &counts, &error)) << error.toStdString();
        // The order counts too: refusals are expected by ascending numeric value, -1, 0, 9999,
        // 12345678901, although the script inserts 0 first and text order would put the 11 digits
        // before 9999.
        EXPECT_EQ(counts.refusedRows, c.refused);
        EXPECT_EQ(counts.refused, c.refused.size());
        EXPECT_EQ(counts.devices, c.devices.size());
        EXPECT_EQ(sortedRows(main, "SELECT DeviceNo FROM DeviceUnit"), c.devices);

        qz::accessimport::EventCounts events;
        // The same day as start and end still takes in that day's events, so both ends of the
        // range are inclusive.
        ASSERT_TRUE(qz::accessimport::importEventRange(c.build, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2),
                                                       &events, &error))
            << error.toStdString();
        // Door numbers differ by layout: the first case expects doors 1 and 2 for controllers 7
        // and 9998, the second expects the controller's own number, as in 40|40.
        EXPECT_EQ(sortedRows(main, "SELECT DeviceNo, DoorNo FROM IOData"), c.punches);
        EXPECT_EQ(events.stored, c.punches.size());
        EXPECT_EQ(events.noDoor, c.noDoor);
        EXPECT_EQ(events.failed, c.failed);
    }
}

} // namespace qztest
