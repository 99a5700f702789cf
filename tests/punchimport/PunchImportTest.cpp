// The merge of other main databases into this one, on SQLite sources laid out as the suite's
// main databases: distinct doors stay distinct, present punches are skipped, devices match by
// their ID only, a new door never takes a number that stored punches carry, a value that its
// column cannot take skips its row, which is named, and a failed source leaves the main database
// as it was.
#include "DamagedSqlite.h"
#include "EngineDatabase.h"
#include "SqliteWriter.h"

#include "qz/SqliteFile.h"
#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qz::punchimport;

// The reader program of the built program folder, for Access sources.
const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");
using qztest::EngineDatabase;
using qztest::queryRows;

const char* const kDevices = "SELECT DeviceNo, DeviceName, DeviceID, DeviceSERIAL FROM DeviceUnit ORDER BY DeviceNo";
const char* const kDoors = "SELECT DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect FROM DoorUnit ORDER BY DoorNo";
const char* const kPunches = "SELECT HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, Reason FROM IOData "
                             "ORDER BY HolderNo, IODate, IOTime, DoorNo";

// Source A: device ID 7 (numbered 1 there) with two doors on channels 1 and 2, and three
// punches, two of them by one holder at the same time at the two doors. It runs in WAL mode,
// as the suite keeps its databases.
const char* const kSourceA = R"(
PRAGMA journal_mode = WAL;
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (1, ' Gate ', 7, 'S7');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Gate in', 1, 1, 1);
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (2, 'Gate out', 1, 2, 0);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1 ', '2026-03-02', '08:00:00', 1, 1, 11);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-03-02', '08:00:00', 1, 2, 12);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2', '2026-03-02', '17:00:00', 1, 2, 12);
)";

// Source B: the same device ID 7 numbered 5, its door on channel 2 again (as door 3) and a door
// on channel 3; one punch A has too, one new, one of a device the source does not know.
const char* const kSourceB = R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (5, 'Gate', 7, 'S7');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (3, 'Gate out B', 5, 2, 1);
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (4, 'Gate side', 5, 3, 1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-03-02', '08:00:00', 5, 3, 12);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H3', '2026-03-03', '09:00:00', 5, 4, 11);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H4', '2026-03-03', '09:30:00', 9, 9, 11);
)";

// The main database: an unrelated device numbered 7 (its own ID 99) with a door, and a punch
// entered by hand at the same holder, date and time as source A's first punch.
const char* const kMain = R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (7, 'Unrelated', 99, 'U99');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Lobby', 7, 1, 1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason) VALUES ('H1', '2026-03-02', '08:00:00', 7, 1, 11, 1, 'by hand');
)";

// Another program copying a file over a source (as cp does: the file emptied and written anew,
// without SQLite's locks) while this program copies it, once it has read the first block of its
// bytes: every read of a file by this program, Qt's and SQLite's, passes through read or pread64
// here.
struct Overwrite {
    std::atomic<int> blocks{-1}; // the blocks of the file read; below 0: none looked for
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray path;
    QByteArray bytes;
};
Overwrite overwrite;

void overwriteAfterFirstBlockRead(const QString& path, const QByteArray& bytes)
{
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    overwrite.device = info.st_dev;
    overwrite.inode = info.st_ino;
    overwrite.path = QFile::encodeName(path);
    overwrite.bytes = bytes;
    overwrite.blocks = 0;
}

void overwriteBeforeReading(int fd, size_t count)
{
    struct stat info {};
    if (count < 65536 || overwrite.blocks < 0 || ::fstat(fd, &info) != 0 || info.st_dev != overwrite.device
        || info.st_ino != overwrite.inode || ++overwrite.blocks != 2)
        return;
    // Through a descriptor of its own, left open: closing it would end the locks this program
    // holds on the file, as another program's writing does not.
    const int other = ::open(overwrite.path.constData(), O_WRONLY | O_TRUNC);
    if (other < 0 || ::write(other, overwrite.bytes.constData(), size_t(overwrite.bytes.size())) != overwrite.bytes.size())
        std::abort();
}

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(::dlsym(RTLD_NEXT, "read"));
    overwriteBeforeReading(fd, count);
    return next(fd, buffer, count);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, void*, size_t, off64_t)>(::dlsym(RTLD_NEXT, "pread64"));
    overwriteBeforeReading(fd, count);
    return next(fd, buffer, count, offset);
}

namespace {

class PunchImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_main.open());
        script(m_main, kMain);
    }

    static void script(EngineDatabase& db, const char* text)
    {
        QString error;
        ASSERT_TRUE(qztest::runScript(db.db(), QString::fromUtf8(text), &error)) << error.toStdString();
    }

    // A source database file holding the script's rows.
    QString source(const char* text)
    {
        auto db = std::make_unique<EngineDatabase>();
        EXPECT_TRUE(db->open());
        script(*db, text);
        const QString file = db->fileName();
        m_sources.push_back(std::move(db));
        return file;
    }

    ImportError import(const QString& file, ImportCounts* counts, const PunchSelection& selection = {})
    {
        SourceDatabase source(kReader);
        QString error;
        EXPECT_EQ(source.open(file, QString(), &error), SourceOpenError::None) << error.toStdString();
        const ImportError result = importSource(m_main.db(), source.db(), selection, counts, &error);
        if (result != ImportError::None)
            m_lastError = error;
        return result;
    }

    QStringList rows(const char* sql) { return queryRows(m_main.db(), QString::fromUtf8(sql)); }
    QStringList snapshot() { return rows(kDevices) + rows(kDoors) + rows(kPunches); }

    EngineDatabase m_main;
    std::vector<std::unique_ptr<EngineDatabase>> m_sources;
    QString m_lastError;
};

TEST_F(PunchImportTest, TwoSourcesMergeWithoutDuplicatesOrLostDoors)
{
    const QString a = source(kSourceA);
    const QString b = source(kSourceB);
    ImportCounts first;
    ASSERT_EQ(import(a, &first), ImportError::None) << m_lastError.toStdString();
    ASSERT_EQ(import(b, &first), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(first.appended, 4);
    EXPECT_EQ(first.skipped, 1);
    EXPECT_EQ(first.failed, 1);

    // The unrelated device 7 keeps its row; device ID 7 gets a number of its own.
    EXPECT_EQ(rows(kDevices), QStringList({"7|Unrelated|99|U99", "8|Gate|7|S7"}));
    // Channels 1, 2 and 3 of device ID 7 are three doors; channel 2 came from both sources and
    // kept the attendance choice it was given first.
    EXPECT_EQ(rows(kDoors), QStringList({"1|Lobby|7|1|1", "2|Gate_in|8|1|1", "3|Gate_out_B|8|2|0", "4|Gate_side|8|3|1"}));
    const QStringList punches = {
        "H1|2026-03-02|08:00:00|7|1|11|by_hand", // the hand-entered punch is not overwritten
        "H1|2026-03-02|08:00:00|8|2|11|",
        "H1|2026-03-02|08:00:00|8|3|12|",
        "H2|2026-03-02|17:00:00|8|3|12|",
        "H3|2026-03-03|09:00:00|8|4|11|",
    };
    EXPECT_EQ(rows(kPunches), punches);

    // A second run appends nothing.
    ImportCounts second;
    ASSERT_EQ(import(a, &second), ImportError::None);
    ASSERT_EQ(import(b, &second), ImportError::None);
    EXPECT_EQ(second.appended, 0);
    EXPECT_EQ(second.skipped, 5);
    EXPECT_EQ(second.failed, 1);
    EXPECT_EQ(second.devicesAppended + second.doorsAppended, 0);
    EXPECT_EQ(rows(kPunches), punches);
    EXPECT_EQ(rows(kDevices).size(), 2);
    EXPECT_EQ(rows(kDoors).size(), 4);
}

TEST_F(PunchImportTest, AMatchedDoorKeepsItsNumberAndAttendanceChoice)
{
    script(m_main, "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (3, 'Old gate', 7);\n"
                   "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (10, 'Old in', 3, 1, 0);\n");
    ImportCounts counts;
    ASSERT_EQ(import(source(kSourceA), &counts), ImportError::None);
    EXPECT_EQ(counts.devicesUpdated, 1);
    EXPECT_EQ(rows(kDevices), QStringList({"3|Gate|7|S7", "7|Unrelated|99|U99"}));
    EXPECT_EQ(rows(kDoors), QStringList({"1|Lobby|7|1|1", "2|Gate_out|3|2|0", "10|Gate_in|3|1|0"}));
    EXPECT_EQ(rows("SELECT DISTINCT DoorNo FROM IOData WHERE DeviceNo = 3 ORDER BY DoorNo"),
              QStringList({"2", "10"}));
}

TEST_F(PunchImportTest, DevicesWithoutIdStayApartUnlessSerialAndNameMatch)
{
    struct Case {
        const char* name;
        const char* secondDevice; // of source two; source one has 'Reader' serial 'R1' with ID 0
        int devices;              // main devices without an ID afterwards
    };
    const Case cases[] = {
        {"other serial", "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (1, 'Reader', 0, 'R2');", 2},
        {"other name", "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (1, 'Turnstile', 0, 'R1');", 2},
        {"same serial and name", "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (4, 'Reader ', 0, 'R1');", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(m_main, "DELETE FROM DeviceUnit;\nDELETE FROM DoorUnit;\nDELETE FROM IOData;\n");
        const QString one = source("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceSERIAL) VALUES (1, 'Reader', 0, 'R1');\n"
                                   "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
                                   "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 1);\n");
        const QString two = source((QString::fromUtf8(c.secondDevice) + QStringLiteral("\n"
                                    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) SELECT 1, 'In', DeviceNo, 1 FROM DeviceUnit;\n"
                                    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) SELECT 'H1', '2026-03-02', '08:00:00', DeviceNo, 1 FROM DeviceUnit;\n"))
                                       .toUtf8().constData());
        ImportCounts counts;
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(import(one, &counts), ImportError::None) << m_lastError.toStdString();
            ASSERT_EQ(import(two, &counts), ImportError::None) << m_lastError.toStdString();
        }
        EXPECT_EQ(rows("SELECT COUNT(*) FROM DeviceUnit WHERE DeviceID = 0").join(QString()), QString::number(c.devices));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM DoorUnit").join(QString()), QString::number(c.devices));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData").join(QString()), QString::number(c.devices));
        EXPECT_EQ(counts.appended, c.devices);
    }
}

TEST_F(PunchImportTest, ANewDoorNeverTakesANumberThatStoredPunchesCarry)
{
    // Doors 2 and 5 were removed; stored punches still carry their numbers. The new door takes
    // the smallest number neither a door nor a punch has, as every writer of doors numbers them.
    script(m_main, "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-02-02', '08:00:00', 3, 5);\n"
                   "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-02-01', '08:00:00', 3, 2);\n");
    const QString file = source("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                                "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (5, 'In', 1, 1);\n"
                                "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H2', '2026-03-02', '08:00:00', 1, 5);\n");
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(rows("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|7|1", "3|8|1"}));
    EXPECT_EQ(rows("SELECT HolderNo, DeviceNo, DoorNo FROM IOData ORDER BY HolderNo, IODate"),
              QStringList({"H1|3|2", "H1|3|5", "H1|7|1", "H2|8|3"}));
}

TEST_F(PunchImportTest, APunchWithAValueItsColumnCannotTakeIsSkippedAndNamed)
{
    struct Case {
        const char* column;
        const char* value;  // as the source holds it, an SQL literal
        const char* stored; // the column as IOData then holds it, or nullptr when the punch is not copied
    };
    const Case cases[] = {
        {"IOTime", "'08:00:00.123'", nullptr},
        {"IOTime", "'xx'", nullptr},
        {"IOTime", "'24:00'", nullptr},
        {"IOTime", "'8:05'", "08:05:00"},
        {"HolderNo", "'H23456789012345678901234567890'", nullptr},
        {"HolderNo", "' H2345678901234567890 '", "H2345678901234567890"},
        {"CardNo", "'inf'", nullptr},
        {"CardNo", "'nan'", nullptr},
        {"CardNo", "1.5", nullptr},
        {"CardNo", "4294967295", "4294967295"},
        {"IODate", "'xx'", nullptr},
        {"IODate", "'0999-12-31'", nullptr},
        {"IOStatus", "'abc'", nullptr},
        {"IOStatus", "3000000000", nullptr},
        {"ManualCard", "70000", nullptr},
        {"No1", "'x'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        script(m_main, "DELETE FROM IOData;\n");
        const QString punch = QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, "
                                             "ManualCard, No1) VALUES ('H1', 100, '2026-03-02', '08:00:00', 1, 1, 11, 0, 0);\n"
                                             "UPDATE IOData SET %1 = %2;\n")
                                  .arg(QLatin1String(c.column), QLatin1String(c.value));
        const QString file =
            source((QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                                   "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n")
                    + punch + QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                             "VALUES ('H9', '2026-03-03', '09:00:00', 1, 1, 12);\n"))
                       .toUtf8()
                       .constData());
        ImportCounts counts;
        ASSERT_EQ(import(file, &counts), ImportError::None) << m_lastError.toStdString();
        EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE HolderNo = 'H9'"), QStringList({"1"})) << "the rest is copied";
        if (c.stored) {
            EXPECT_EQ(counts.appended, 2);
            EXPECT_TRUE(counts.failedRows.isEmpty());
            EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM IOData WHERE HolderNo <> 'H9'").arg(QLatin1String(c.column)).toUtf8().constData()),
                      QStringList({QLatin1String(c.stored)}));
        } else {
            EXPECT_EQ(counts.appended, 1);
            EXPECT_EQ(counts.failed, 1);
            ASSERT_EQ(counts.failedRows.size(), 1);
            EXPECT_TRUE(counts.failedRows[0].startsWith("IOData DataNo 1 (")) << counts.failedRows[0].toStdString();
            EXPECT_TRUE(counts.failedRows[0].contains(QLatin1String(c.column))) << counts.failedRows[0].toStdString();
        }
    }
}

TEST_F(PunchImportTest, ADeviceOrDoorWithAValueItsColumnCannotTakeIsSkippedAndNamed)
{
    const QString name51 = QString(51, QLatin1Char('n'));
    const QString file = source((QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, '%1', 7);\n"
                                                "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (2, 'Yard', 9);\n"
                                                "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
                                                "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, Activate) VALUES (2, 'Out', 2, 1, 40000);\n"
                                                "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (3, 'Side', 2, 2);\n"
                                                "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 1);\n"
                                                "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '09:00:00', 2, 2);\n"
                                                "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '10:00:00', 2, 3);\n")
                                     .arg(name51))
                                    .toUtf8()
                                    .constData());
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.devicesFailed, 1);
    EXPECT_EQ(counts.doorsFailed, 2);
    EXPECT_EQ(counts.appended, 1);
    EXPECT_EQ(counts.failed, 2);
    ASSERT_EQ(counts.failedRows.size(), 2);
    EXPECT_TRUE(counts.failedRows[0].startsWith("DeviceUnit DeviceNo 1: DeviceName")) << counts.failedRows[0].toStdString();
    EXPECT_TRUE(counts.failedRows[1].startsWith("DoorUnit DoorNo 2: Activate \"40000\"")) << counts.failedRows[1].toStdString();
    EXPECT_EQ(rows("SELECT DeviceName FROM DeviceUnit ORDER BY DeviceNo"), QStringList({"Unrelated", "Yard"}));
    EXPECT_EQ(rows("SELECT DoorName FROM DoorUnit ORDER BY DoorNo"), QStringList({"Lobby", "Side"}));
    EXPECT_EQ(rows("SELECT IOTime FROM IOData WHERE Reason = '' OR Reason IS NULL"), QStringList({"10:00:00"}));
}

// A punch is written under the number its holder is stored under: h5 for H5 is one key. On SQLite
// é1 is another key than É1, so it is the number of no holder and keeps its spelling, as X9 does.
TEST_F(PunchImportTest, APunchIsWrittenUnderItsHoldersNumberAsTheHolderTableHasIt)
{
    script(m_main, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H5', 'Hal'), ('É1', 'Eve');");
    const QString file = source(R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('h5', '2026-03-02', '08:00:00', 1, 1, 11);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('é1', '2026-03-02', '08:01:00', 1, 1, 11);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('X9', '2026-03-02', '08:02:00', 1, 1, 11);
)");
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None);
    EXPECT_EQ(counts.appended, 3);
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData WHERE IODate = '2026-03-02' AND DeviceNo <> 7 ORDER BY IOTime"),
              QStringList({"H5|08:00:00", "é1|08:01:00", "X9|08:02:00"}));
}

TEST_F(PunchImportTest, SelectionByDateRange)
{
    const QString b = source(kSourceB);
    const struct {
        QDate from;
        QDate to;
        int selected;
    } cases[] = {
        {QDate(2026, 3, 3), QDate(2026, 3, 3), 2},
        {QDate(2026, 3, 1), QDate(2026, 3, 2), 1},
        {QDate(2026, 3, 4), QDate(2026, 3, 3), 0}, // start after end
    };
    for (const auto& c : cases) {
        ImportCounts counts;
        ASSERT_EQ(import(b, &counts, PunchSelection{false, c.from, c.to}), ImportError::None);
        EXPECT_EQ(counts.punchesSelected, c.selected) << c.from.toString(Qt::ISODate).toStdString();
    }
    // A range that ends on the latest date the boxes take selects that day's punches.
    const QString latest = source(
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
        "('H5', '9999-12-30', '08:00:00', 1, 1, 11), ('H5', '9999-12-31', '08:00:00', 1, 1, 11);");
    for (const auto& [from, selected] : {std::pair{QDate(9999, 12, 31), 1}, {QDate(9999, 12, 30), 2}}) {
        ImportCounts counts;
        ASSERT_EQ(import(latest, &counts, PunchSelection{false, from, QDate(9999, 12, 31)}), ImportError::None);
        EXPECT_EQ(counts.punchesSelected, selected) << from.toString(Qt::ISODate).toStdString();
    }
}

// A source cut short, by a byte or by less than a page (its last page lost), or with its last
// page gone, may read as fewer punches, or a value cut, without an error: it is refused as
// damaged before anything of it is read. An Access file cut so that a table's data page is lost
// reads as fewer rows in libmdb: it is refused as damaged as well.
TEST_F(PunchImportTest, ASourceCutShortIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.db"));
    {
        EngineDatabase db;
        ASSERT_TRUE(db.open());
        script(db, "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                   "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                   "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                   "SELECT 'H' || (i % 50), date('2026-01-01', '+' || (i / 50) || ' days'), "
                   "printf('08:%02d:%02d', i % 60, i % 59), 1, 1, 11 FROM n;\n");
        // A file of its own, whatever the open connection still holds in its log.
        QSqlQuery vacuum(db.db());
        vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.addBindValue(whole);
        ASSERT_TRUE(vacuum.exec()) << vacuum.lastError().text().toStdString();
    }
    qint64 pageSize = 0;
    {
        SourceDatabase source(kReader);
        QString error;
        ASSERT_EQ(source.open(whole, QString(), &error), SourceOpenError::None) << error.toStdString();
        EXPECT_EQ(queryRows(source.db(), QStringLiteral("SELECT COUNT(*) FROM IOData")), QStringList{"6000"});
        pageSize = queryRows(source.db(), QStringLiteral("PRAGMA page_size")).value(0).toLongLong();
    }
    ASSERT_GT(pageSize, 0);
    const qint64 size = QFileInfo(whole).size();
    for (const qint64 cut : {qint64(1), qint64(100), pageSize - 1, pageSize}) {
        const QString file = dir.filePath(QStringLiteral("cut%1.db").arg(cut));
        ASSERT_TRUE(QFile::copy(whole, file));
        ASSERT_TRUE(QFile::resize(file, size - cut));
        SourceDatabase source(kReader);
        QString error;
        EXPECT_EQ(source.open(file, QString(), &error), SourceOpenError::Damaged) << cut << ": " << error.toStdString();
        EXPECT_TRUE(error.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: "))) << error.toStdString();
    }

    // Access files: the Jet 4 sample cut inside the data page of its table, the Jet 3 sample (when
    // it is beside the project) cut by less than a page, which loses the data page of its table.
    struct AccessCut {
        QString sample;
        QString table;
        qint64 keep; // bytes kept; negative: bytes cut off the end
    };
    const AccessCut accessCuts[] = {
        {QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb"), QStringLiteral("Users"), 27 * 4096 + 100},
        {QStringLiteral(QZ_TEST_SOURCE_DIR "/../shared/fixtures/mdb/jet3_fpdev.mdb"), QStringLiteral("FPdev"), -2047},
    };
    for (const AccessCut& c : accessCuts) {
        if (!QFile::exists(c.sample))
            continue;
        SourceDatabase sample(kReader, {c.table});
        QString error;
        EXPECT_EQ(sample.open(c.sample, QString(), &error), SourceOpenError::None) << error.toStdString();
        const QString file = dir.filePath(c.table + QStringLiteral(".mdb"));
        ASSERT_TRUE(QFile::copy(c.sample, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QFile::resize(file, c.keep > 0 ? c.keep : QFileInfo(c.sample).size() + c.keep));
        SourceDatabase source(kReader, {c.table});
        EXPECT_EQ(source.open(file, QString(), &error), SourceOpenError::Damaged) << error.toStdString();
        EXPECT_TRUE(error.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: "))) << error.toStdString();
    }
}

// A source file at path, without a write-ahead log, of one device and door and the punches
// 1 to last of qztest::punchDays, changed by the statements given.
void writePunchSource(const QString& path, int last, const QStringList& changes = {})
{
    EngineDatabase db;
    ASSERT_TRUE(db.open());
    QString error;
    ASSERT_TRUE(qztest::runScript(db.db(),
                                  "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                                  "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
                                      + (QStringList{qztest::punchDays(1, last)} + changes).join(QStringLiteral(";\n"))
                                      + QStringLiteral(";\n"),
                                  &error))
        << error.toStdString();
    QSqlQuery vacuum(db.db());
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(path);
    ASSERT_TRUE(vacuum.exec()) << vacuum.lastError().text().toStdString();
    qztest::runOnFile(path, {});
}

// A source whose index disagrees with its table reads as fewer punches, or other ones, without an
// error, and PRAGMA quick_check finds nothing: one byte of an IOData_Date entry changed (row 1601
// of 2026-03-05 found under 2026-03-15), and a torn copy, whose last IOData page is older than its
// indexes (6,591 punches in the table of 6,600 in the indexes). Every read through an index is
// proven against the table first: the import is refused as damaged, the file named, and nothing
// of it is written; the same file whole imports.
TEST_F(PunchImportTest, ASourceWhoseIndexDisagreesWithItsTableIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.db"));
    writePunchSource(whole, 6000);
    const QString changed = dir.filePath(QStringLiteral("changed.db"));
    ASSERT_TRUE(QFile::copy(whole, changed));
    QFile::setPermissions(changed, QFile::ReadOwner | QFile::WriteOwner);
    qztest::changeFileEntry(changed, qztest::textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
    const QString newer = dir.filePath(QStringLiteral("newer.db"));
    writePunchSource(newer, 6600);
    const QString torn = dir.filePath(QStringLiteral("torn.db"));
    qztest::writeTornCopy(newer, QStringLiteral("FROM IOData WHERE DataNo > 6591"), torn);
    for (const QString& file : {changed, torn})
        ASSERT_EQ(qztest::checkOfFile(file, "PRAGMA quick_check"), QStringLiteral("ok"));
    EXPECT_EQ(qztest::checkOfFile(changed, "PRAGMA integrity_check").toStdString(),
              "row 1601 missing from index IOData_Date");
    EXPECT_EQ(qztest::checkOfFile(torn, "PRAGMA integrity_check").left(27).toStdString(), "wrong # of entries in index");

    const PunchSelection day{false, QDate(2026, 3, 5), QDate(2026, 3, 5)};
    const PunchSelection month{false, QDate(2026, 3, 1), QDate(2026, 3, 31)};
    const QStringList before = snapshot();
    for (const auto& [file, selection] : {std::pair{changed, day}, {changed, month}, {torn, PunchSelection{}}}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + " from " + selection.from.toString(Qt::ISODate).toStdString());
        ImportCounts counts;
        EXPECT_EQ(import(file, &counts, selection), ImportError::SourceDamaged);
        EXPECT_TRUE(m_lastError.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: the index ")))
            << m_lastError.toStdString();
        EXPECT_EQ(counts.punchesSelected + counts.appended, 0);
        EXPECT_EQ(snapshot(), before);
    }

    ImportCounts counts;
    ASSERT_EQ(import(whole, &counts, day), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.appended, 400);
}

// A source whose table disagrees with an index reads as other punches, or fewer, without an
// error, whichever index the read goes through, with none (the read of every punch), and wherever
// the damage lies: one byte of punch 1608's holder, date or time changed in the table (H8 to H9,
// the 5th to the 6th, 06:48 to 06:49), a torn copy of an update (50 punches of 2026-03-05 moved to
// the 6th and 50 of the 10th deleted, one table page as it was before), entries changed in an
// index whose name holds a bracket ("IOData (by date)", two of the 5th under the 15th) and in an
// index over an expression (1608's month), an entry changed in the index of a table that a view
// IOData reads, a date-index entry changed among 20 punches of the 5th written late, one every
// 111 rows among those of the 10th to the 15th (the 11th of them, 4711, under the 15th), punch
// 1700's holder changed alike in the table and in IOData_Holder (H0 to H9: the index then lists it
// out of order), a torn copy whose IOData_Holder is older than its table (the times of punches
// 1700 to 1749 a second later in the table only), and entries changed in an index over all the
// columns read that serves a view's reads of a day alone (two of the 5th under the 15th).
// integrity_check finds each, quick_check none. The import refuses each as damaged, the file and
// the index named, and writes nothing; at the first read of the file and at every read after it.
TEST_F(PunchImportTest, ASourceWhoseTableDisagreesWithAnyOfItsIndexesIsRefusedAsDamaged)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.db"));
    writePunchSource(whole, 6000);
    const auto copy = [&](const char* name, const QStringList& statements) {
        const QString file = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(QFile::copy(whole, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qztest::runOnFile(file, statements);
        return file;
    };
    const QByteArray row = qztest::punchRowBytes(1608);
    const QString holder = copy("holder.db", {});
    qztest::changeFileEntry(holder, row, 1, '9');
    const QString date = copy("date.db", {});
    qztest::changeFileEntry(date, row, 2 + 9, '6');
    const QString time = copy("time.db", {});
    qztest::changeFileEntry(time, row, 2 + 10 + 4, '9');
    const QString updated = copy("updated.db", {QStringLiteral("UPDATE IOData SET IODate = '2026-03-06' WHERE DataNo BETWEEN 1700 AND 1749"),
                                                QStringLiteral("DELETE FROM IOData WHERE DataNo BETWEEN 3700 AND 3749")});
    const QString torn = dir.filePath(QStringLiteral("torn.db"));
    qztest::putBackTablePages(whole, updated, torn, 1);
    const QString named = copy("named.db", {QStringLiteral("DROP INDEX IOData_Date"),
                                            QStringLiteral("CREATE INDEX \"IOData (by date)\" ON IOData (IODate)"),
                                            QStringLiteral("VACUUM")});
    for (const int rowid : {1700, 1701})
        qztest::changeFileEntry(named, qztest::textIndexEntry("2026-03-05", rowid), 3 + 8, '1');
    const QString month = copy("month.db", {QStringLiteral("CREATE INDEX IOData_Month ON IOData (substr(IODate, 1, 7))")});
    qztest::changeFileEntry(month, qztest::textIndexEntry("2026-03", 1608), 3 + 6, '4');
    const QString viewed = copy("viewed.db", {QStringLiteral("ALTER TABLE IOData RENAME TO IODataRows"),
                                              QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IODataRows")});
    qztest::changeFileEntry(viewed, qztest::textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
    const QString late = dir.filePath(QStringLiteral("late.db"));
    writePunchSource(late, 6000,
                     {QStringLiteral("DELETE FROM IOData WHERE DataNo BETWEEN 1981 AND 2000"),
                      QStringLiteral("UPDATE IOData SET IODate = '2026-03-05' WHERE DataNo BETWEEN 3601 AND 5710 AND "
                                     "(DataNo - 3601) % 111 = 0")});
    qztest::changeFileEntry(late, qztest::textIndexEntry("2026-03-05", 4711), 3 + 8, '1');
    // Punch 1700: holder H0 on the 5th at 14:20:28.
    const QByteArray row1700 = qztest::punchRowBytes(1700);
    const QString twice = copy("twice.db", {});
    qztest::changeFileEntry(twice, row1700, 1, '9');
    qztest::changeFileEntry(twice, qztest::indexEntry({"H0", "2026-03-05", "14:20:28"}, 1700), 5 + 1, '9');
    const QString retimed = copy("retimed.db", {QStringLiteral("UPDATE IOData SET IOTime = substr(IOTime, 1, 6) || "
                                                               "printf('%02d', substr(IOTime, 7, 2) + 1) WHERE DataNo "
                                                               "BETWEEN 1700 AND 1749")});
    const QString olderIndex = dir.filePath(QStringLiteral("older-index.db"));
    qztest::putBackIndexPages(whole, retimed, olderIndex, QStringLiteral("IOData_Holder"));
    const QString covered = copy("covered.db", {QStringLiteral("ALTER TABLE IOData RENAME TO IODataRows"),
                                                QStringLiteral("CREATE INDEX IOData_Cover ON IODataRows (IODate, HolderNo, "
                                                               "CardNo, IOTime, DeviceNo, DoorNo, No1, No2, No3, No4, "
                                                               "IOStatus, ManualCard)"),
                                                QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IODataRows")});
    for (const int i : {1700, 1701}) { // their entries' date, holder and time
        const QByteArray punch = qztest::punchRowBytes(i);
        const qsizetype holderSize = punch.size() - 19;
        qztest::changeFileEntry(covered, punch.mid(holderSize, 10) + punch.left(holderSize) + punch.mid(holderSize + 10, 8),
                                8, '1');
    }

    const auto day = [](int d) { return PunchSelection{false, QDate(2026, 3, d), QDate(2026, 3, d)}; };
    const PunchSelection everything;
    const PunchSelection march{false, QDate(2026, 3, 1), QDate(2026, 3, 31)};
    const struct {
        QString file;
        PunchSelection selection;
        const char* index; // the index named, where only one disagrees
    } cases[] = {
        {holder, everything, "IOData_Holder"},  {holder, day(5), "IOData_Holder"},     {date, everything, nullptr},
        {date, day(5), nullptr},                {date, march, nullptr},                {time, everything, "IOData_Holder"},
        {time, day(5), "IOData_Holder"},        {time, march, "IOData_Holder"},        {torn, everything, nullptr},
        {torn, day(5), nullptr},                {torn, day(6), nullptr},               {named, day(5), "IOData (by date)"},
        {month, everything, "IOData_Month"},    {month, day(5), "IOData_Month"},       {viewed, day(5), "IOData_Date"},
        {viewed, everything, "IOData_Date"},    {late, day(5), "IOData_Date"},         {late, march, "IOData_Date"},
        {late, day(1), "IOData_Date"},          {late, everything, "IOData_Date"},     {twice, everything, "IOData_Holder"},
        {twice, day(1), "IOData_Holder"},       {twice, day(5), "IOData_Holder"},      {olderIndex, day(1), "IOData_Holder"},
        {olderIndex, day(5), "IOData_Holder"},  {olderIndex, everything, "IOData_Holder"}, {covered, day(5), "IOData_Cover"},
        {covered, march, "IOData_Cover"},       {covered, everything, "IOData_Cover"},
    };
    const QStringList before = snapshot();
    for (int round = 1; round <= 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("read %1 of %2 from %3")
                             .arg(QString::number(round), QFileInfo(c.file).fileName(), c.selection.from.toString(Qt::ISODate))
                             .toStdString());
            if (round == 1) {
                EXPECT_EQ(qztest::checkOfFile(c.file, "PRAGMA quick_check"), QStringLiteral("ok"));
                EXPECT_NE(qztest::checkOfFile(c.file, "PRAGMA integrity_check"), QStringLiteral("ok"));
            }
            ImportCounts counts;
            EXPECT_EQ(import(c.file, &counts, c.selection), ImportError::SourceDamaged);
            EXPECT_TRUE(m_lastError.startsWith(c.file + QStringLiteral(" is damaged and cannot be read whole: the index ")))
                << m_lastError.toStdString();
            if (c.index) {
                EXPECT_TRUE(m_lastError.contains(QStringLiteral("the index %1 of the table").arg(QLatin1String(c.index))))
                    << m_lastError.toStdString();
            }
            EXPECT_EQ(counts.punchesSelected + counts.appended, 0);
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// A source proven for one read is proven again once it has changed: a file settled since it was
// written (whose proof is remembered), read for a day twice and then written over with a torn
// copy of itself (its last table page older than its indexes, far from the day read), is refused
// for the same day.
TEST_F(PunchImportTest, ASourceChangedSinceItWasLastReadIsProvenAgain)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.db"));
    writePunchSource(file, 6000);
    QThread::sleep(qz::kSourceSettleSeconds + 1);
    const PunchSelection day{false, QDate(2026, 3, 5), QDate(2026, 3, 5)};
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts, day), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.appended, 400);
    const QStringList before = snapshot();
    ASSERT_EQ(import(file, &counts, day), ImportError::None) << m_lastError.toStdString();

    qztest::writeTornCopy(file, QStringLiteral("FROM IOData WHERE DataNo > 5991"), file);
    ImportCounts torn;
    EXPECT_EQ(import(file, &torn, day), ImportError::SourceDamaged);
    EXPECT_TRUE(m_lastError.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: the index ")))
        << m_lastError.toStdString();
    EXPECT_EQ(snapshot(), before);
}

// The checks of the reads refuse no sound source: pages of 512 and of 65536 bytes, auto-vacuum,
// WAL mode with rows still in the log beside the file (another program keeps it open), a WAL
// file whose log is gone after its last checkpoint, indexes of every kind (names with brackets
// and commas, descending terms, collations, RTRIM over texts that differ in their trailing
// blanks, expressions, one over numbers, texts, blobs and NULLs together, parts of the table,
// unique ones), a view IOData over the table, one whose reads an index over all its columns
// serves, a table with a column named rowid, and a UTF-16 file (with an index over texts that
// sort otherwise in UTF-16 than in UTF-8) each import a day and all their punches.
TEST_F(PunchImportTest, SoundSourcesOfEveryShapeAreRead)
{
    QTemporaryDir dir;
    const auto shaped = [&](const char* name, const QStringList& statements) {
        const QString file = dir.filePath(QLatin1String(name));
        writePunchSource(file, 6000);
        qztest::runOnFile(file, statements);
        return file;
    };
    const QString small = shaped("small.db", {QStringLiteral("PRAGMA page_size = 512"), QStringLiteral("VACUUM")});
    const QString large = shaped("large.db", {QStringLiteral("PRAGMA page_size = 65536"), QStringLiteral("VACUUM")});
    const QString vacuumed = shaped("vacuumed.db", {QStringLiteral("PRAGMA auto_vacuum = FULL"), QStringLiteral("VACUUM"),
                                                    QStringLiteral("DELETE FROM IOData WHERE DataNo > 5600")});
    const QString logless = shaped("logless.db", {QStringLiteral("PRAGMA journal_mode = WAL")});
    const QString indexed = shaped(
        "indexed.db", {QStringLiteral("CREATE INDEX \"IOData (by date)\" ON IOData (IODate, IOTime DESC)"),
                       QStringLiteral("CREATE INDEX IOData_Month ON IOData (substr(IODate, 1, 7))"),
                       QStringLiteral("CREATE INDEX IOData_Late ON IOData (IOTime) WHERE IOTime >= '12:00:00'"),
                       QStringLiteral("CREATE INDEX \"IOData, (names)\" ON IOData (HolderNo COLLATE BINARY, "
                                      "lower(HolderNo) COLLATE NOCASE DESC, 'a,(b' || IOTime) WHERE IODate <> ''"),
                       QStringLiteral("CREATE UNIQUE INDEX IOData_Unique ON IOData (DataNo, HolderNo)"),
                       QStringLiteral("UPDATE IOData SET Reason = substr('ab', 1 + DataNo % 2, 1) || substr('   ', 1, DataNo % 3)"),
                       QStringLiteral("CREATE INDEX IOData_Trimmed ON IOData (Reason COLLATE RTRIM, DeviceNo DESC)"),
                       QStringLiteral("CREATE INDEX IOData_Mixed ON IOData ((CASE DataNo % 5 WHEN 0 THEN DataNo WHEN 1 "
                                      "THEN DataNo / 7.0 WHEN 2 THEN NULL WHEN 3 THEN CAST(DataNo AS TEXT) ELSE "
                                      "CAST(DataNo AS BLOB) END), CardNo)")});
    const QString viewed = shaped("viewed.db", {QStringLiteral("ALTER TABLE IOData RENAME TO IODataRows"),
                                                QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IODataRows")});
    const QString covered = shaped("covered.db", {QStringLiteral("ALTER TABLE IOData RENAME TO IODataRows"),
                                                  QStringLiteral("CREATE INDEX IOData_Cover ON IODataRows (IODate, "
                                                                 "HolderNo, CardNo, IOTime, DeviceNo, DoorNo, No1, No2, "
                                                                 "No3, No4, IOStatus, ManualCard)"),
                                                  QStringLiteral("CREATE VIEW IOData AS SELECT * FROM IODataRows")});
    const QString rowid = shaped("rowid.db", {QStringLiteral("ALTER TABLE IOData ADD COLUMN rowid INTEGER")});
    // A UTF-16 file of the suite's tables with the same rows.
    QStringList utf16Statements = {QStringLiteral("PRAGMA encoding = 'UTF-16le'")};
    {
        EngineDatabase schema;
        ASSERT_TRUE(schema.open());
        QSqlQuery made(schema.db());
        ASSERT_TRUE(made.exec(QStringLiteral("SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE "
                                             "'sqlite_%' ORDER BY type = 'table' DESC, type = 'index' DESC")));
        while (made.next())
            utf16Statements << made.value(0).toString();
    }
    // é (U+00E9) sorts before Ā (U+0100) in UTF-8 and after it in UTF-16le.
    utf16Statements << QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7)")
                    << QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)")
                    << qztest::punchDays(1, 6000)
                    << QStringLiteral("UPDATE IOData SET Reason = substr('éĀz', 1 + DataNo % 3, 1)")
                    << QStringLiteral("CREATE INDEX IOData_Reason ON IOData (Reason)");
    const QString utf16 = dir.filePath(QStringLiteral("utf16.db"));
    qztest::runOnFile(utf16, utf16Statements);
    const QString logged = shaped("logged.db", {});
    QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
    writer.setDatabaseName(logged);
    ASSERT_TRUE(writer.open());
    {
        QSqlQuery q(writer);
        for (const QString& sql : {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA wal_autocheckpoint = 0"),
                                   QStringLiteral("DELETE FROM IOData WHERE DataNo > 5600")})
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    ASSERT_GT(QFileInfo(logged + QStringLiteral("-wal")).size(), 0);
    const PunchSelection day{false, QDate(2026, 3, 5), QDate(2026, 3, 5)};
    for (const auto& [file, punches] : {std::pair{small, 6000}, {large, 6000}, {vacuumed, 5600}, {logless, 6000},
                                        {logged, 5600}, {indexed, 6000}, {viewed, 6000}, {covered, 6000}, {rowid, 6000},
                                        {utf16, 6000}}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        for (const PunchSelection& selection : {day, PunchSelection{}}) {
            ImportCounts counts;
            ASSERT_EQ(import(file, &counts, selection), ImportError::None) << m_lastError.toStdString();
            EXPECT_EQ(counts.punchesSelected, selection.all ? punches : 400);
        }
    }
    writer.close();
    writer = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
}

// A source that another program keeps locked for longer than the busy wait (5 s) is in use: it
// is told so, not as a file of another kind, and nothing of it is read; once the lock is gone it
// imports. A write transaction that another program holds open, with rows not yet committed,
// keeps no import from reading the rows committed, in rollback-journal mode as in WAL mode: the
// checks and the reads see one state of the file.
TEST_F(PunchImportTest, ASourceAnotherProgramKeepsLockedIsInUse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.db"));
    writePunchSource(file, 10);
    const QStringList before = snapshot();
    const struct {
        const char* journal;
        QStringList transaction;
        SourceOpenError opened;
    } cases[] = {
        {"DELETE", {QStringLiteral("BEGIN EXCLUSIVE")}, SourceOpenError::InUse},
        {"DELETE", {QStringLiteral("BEGIN IMMEDIATE"), qztest::punchDays(11, 20)}, SourceOpenError::None},
        {"WAL", {QStringLiteral("BEGIN IMMEDIATE"), qztest::punchDays(11, 20)}, SourceOpenError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transaction.join(QLatin1String("; ")).left(40).toStdString() + " in " + c.journal);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
            other.setDatabaseName(file);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(c.journal))));
            for (const QString& sql : c.transaction)
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            SourceDatabase source(kReader);
            QString error;
            EXPECT_EQ(source.open(file, QString(), &error), c.opened) << error.toStdString();
            if (c.opened == SourceOpenError::InUse) {
                EXPECT_TRUE(error.startsWith(file + QStringLiteral(" is in use: another program keeps it locked")))
                    << error.toStdString();
                EXPECT_TRUE(error.contains(QLatin1String("Try again"))) << error.toStdString();
                EXPECT_EQ(snapshot(), before);
            } else {
                ImportCounts counts;
                EXPECT_EQ(importSource(m_main.db(), source.db(), {}, &counts, &error), ImportError::None)
                    << error.toStdString();
                EXPECT_EQ(counts.punchesSelected, 10);
            }
            q.exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    }
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.punchesSelected, 10);
}

// A source whose program was killed amid a write (the punches of 2026-03-02 to 2026-03-12 moved to
// another year, part of them in the file already, the pages they replaced in the hot journal
// beside it) imports as it was last committed, as the sqlite3 program reads it once it has undone
// the write on opening the file; the file and its journal are left as they were.
TEST_F(PunchImportTest, ASourceLeftAmidAWriteImportsAsLastCommittedAndIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.db"));
    writePunchSource(file, 6000);
    qztest::killAmidWrite(file, QStringLiteral("UPDATE IOData SET IODate = '2027-01-01' "
                                               "WHERE IODate BETWEEN '2026-03-02' AND '2026-03-12';"));
    const QByteArray left = qztest::fileAndJournalBytes(file);
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.punchesSelected, 6000);
    EXPECT_EQ(counts.appended, 6000);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE IODate BETWEEN '2026-03-02' AND '2026-03-12'"),
              QStringList{"4401"}) << "with the punch entered by hand";
    EXPECT_EQ(qztest::fileAndJournalBytes(file), left);
}

// A source that another program writes while it is imported, in rollback-journal mode and in WAL
// mode: the program moves ten punches of 2026-03-05 to the end of the table in each commit (so
// every committed state holds the day's 400), told to do so while the import writes the punches
// into the main database, every 50 punches, just after another import in this program has opened
// the same file (and closed it). The import reads a copy of one state of the file, taken under
// SQLite's lock, and holds no lock on the file while it writes the main database: each commit
// goes through at once, without a busy wait, and in WAL mode the log restarts. The import stores
// the state it copied whole, and calls nothing damaged.
TEST_F(PunchImportTest, ASourceAnotherProgramWritesIsFreeWhileTheMainDatabaseIsWritten)
{
    QTemporaryDir dir;
    for (const qztest::WriteWhileImported& c : qztest::writesWhileImported("IOData", "IODate", "2026-03-05")) {
        SCOPED_TRACE(c.journal);
        const QString file = dir.filePath(QStringLiteral("source-%1.db").arg(QLatin1String(c.journal)));
        writePunchSource(file, 6000);
        qztest::SqliteWriter writer(file);
        ASSERT_EQ(writer.journal(c.journal), QStringLiteral("ok %1,0").arg(QString::fromLatin1(c.journal).toLower()));
        ASSERT_EQ(writer.run(qztest::moveTenRows("IOData", "IODate", "2026-03-05")), QStringLiteral("ok"));
        for (const auto& [selection, punches] : {std::pair{PunchSelection{false, QDate(2026, 3, 5), QDate(2026, 3, 5)}, 400},
                                                 {PunchSelection{}, 6000}}) {
            SourceDatabase source(kReader);
            QString error;
            ASSERT_EQ(source.open(file, QString(), &error), SourceOpenError::None) << error.toStdString();
            QStringList answers;
            const auto write = [&](Pass pass, int done, int) {
                if (pass != Pass::Punches || done % 50 != 1)
                    return;
                {
                    SourceDatabase other(kReader);
                    QString opened;
                    EXPECT_EQ(other.open(file, QString(), &opened), SourceOpenError::None) << opened.toStdString();
                }
                answers << writer.runOrRollBack(c.write);
            };
            ImportCounts counts;
            EXPECT_EQ(importSource(m_main.db(), source.db(), selection, &counts, &error, write), ImportError::None)
                << error.toStdString();
            EXPECT_EQ(counts.punchesSelected, punches);
            EXPECT_EQ(counts.appended + counts.skipped, punches);
            EXPECT_EQ(answers.size(), (punches + 49) / 50);
            for (const QString& answer : answers)
                EXPECT_TRUE(answer.startsWith(QLatin1String(c.answered))) << answer.toStdString();
            EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE IODate = '2026-03-05'"), QStringList{"400"});
        }
    }
}

// A source of 200,000 punches whose program commits every half second, with a busy wait of 5 s,
// moving ten punches of a day in each commit, in rollback-journal mode and in WAL mode, while all
// its punches are imported: the import keeps the file locked only while it copies it, so none of
// the program's commits fails, those tried while the main database is written included, and every
// punch of the state copied is stored once.
TEST_F(PunchImportTest, AProgramCommittingEveryHalfSecondLosesNoCommitWhileAllItsPunchesAreImported)
{
    QTemporaryDir dir;
    constexpr int kPunches = 200000;
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        const QString file = dir.filePath(QStringLiteral("source-%1.db").arg(QLatin1String(journal)));
        writePunchSource(file, kPunches);
        qztest::SqliteWriter writer(file);
        ASSERT_EQ(writer.journal(journal), QStringLiteral("ok %1,0").arg(QString::fromLatin1(journal).toLower()));
        ASSERT_EQ(writer.writeSteadily(500, 5000, qztest::moveTenRows("IOData", "IODate", "2026-03-05")),
                  QStringLiteral("ok"));
        SourceDatabase source(kReader);
        QString error;
        ASSERT_EQ(source.open(file, QString(), &error), SourceOpenError::None) << error.toStdString();
        // While the first punches are written into the main database, three of the program's
        // commits are tried.
        QString whileWritten;
        const auto write = [&](Pass pass, int done, int) {
            if (pass == Pass::Punches && done == 1)
                whileWritten = writer.waitForSteadyCommits(3);
        };
        ImportCounts counts;
        EXPECT_EQ(importSource(m_main.db(), source.db(), {}, &counts, &error, write), ImportError::None)
            << error.toStdString();
        const QString tally = writer.stopSteady();
        EXPECT_TRUE(whileWritten.startsWith(QLatin1String("ok "))) << whileWritten.toStdString();
        EXPECT_EQ(tally.section(QLatin1Char('|'), 1, 1), QStringLiteral("0")) << "commits failed: " << tally.toStdString();
        EXPECT_EQ(counts.punchesSelected, kPunches);
        EXPECT_EQ(counts.appended + counts.skipped, kPunches);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE ManualCard = 0"), QStringList{QString::number(kPunches)});
    }
}

// A source in WAL mode in a folder this user may not write, without the shared-memory index that
// SQLite keeps beside such a file (the -shm file, which it cannot make there), is read from a
// private copy of it and its log: with rows deleted in its log (the -wal file) and with no log,
// a day and all its punches import. The copy is checked as the file would be, and named as the
// file: one whose index disagrees with its table is refused as damaged. One that another program
// keeps locked whole (in WAL mode without the index, its locking mode EXCLUSIVE) is in use. One
// that another program copies another file over while it is copied (as cp does: the file emptied
// and written anew, without SQLite's locks) is refused, saying so. The folder is left as it was
// (but for the file copied over). Run as an ordinary user: the administrator writes any folder.
TEST_F(PunchImportTest, AWalSourceWithoutItsIndexInAFolderThatCannotBeWrittenIsRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The file and log of another program that has deleted punches 5601 to 6000, not checkpointed;
    // held: a copy of them that another program keeps open.
    const QString scratch = dir.filePath(QStringLiteral("scratch.db"));
    writePunchSource(scratch, 6000);
    const QString logged = folder + QStringLiteral("/logged.db");
    const QString held = folder + QStringLiteral("/held.db");
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        writer.setDatabaseName(scratch);
        ASSERT_TRUE(writer.open());
        QSqlQuery q(writer);
        for (const QString& sql : {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA wal_autocheckpoint = 0"),
                                   QStringLiteral("DELETE FROM IOData WHERE DataNo > 5600")})
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        for (const QString& copy : {logged, held}) {
            ASSERT_TRUE(QFile::copy(scratch, copy));
            ASSERT_TRUE(QFile::copy(scratch + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        }
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    const QString logless = folder + QStringLiteral("/logless.db");
    writePunchSource(logless, 6000);
    qztest::runOnFile(logless, {QStringLiteral("PRAGMA journal_mode = WAL")});
    // One byte of an IOData_Date entry changed: row 1601 of 2026-03-05 found under 2026-03-15.
    const QString damaged = folder + QStringLiteral("/damaged.db");
    ASSERT_TRUE(QFile::copy(logless, damaged));
    QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner);
    qztest::changeFileEntry(damaged, qztest::textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
    // Larger than a block of the copy, and copied over by a source of a few pages.
    const QString overwritten = folder + QStringLiteral("/overwritten.db");
    writePunchSource(overwritten, 30000);
    qztest::runOnFile(overwritten, {QStringLiteral("PRAGMA journal_mode = WAL")});
    QByteArray replacement;
    {
        writePunchSource(dir.filePath(QStringLiteral("small.db")), 10);
        QFile small(dir.filePath(QStringLiteral("small.db")));
        ASSERT_TRUE(small.open(QIODevice::ReadOnly));
        replacement = small.readAll();
    }
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList({"damaged.db", "held.db", "held.db-wal", "logged.db", "logged.db-wal", "logless.db",
                                  "overwritten.db"}));
    const auto bytesOf = [&](const QString& file) {
        QFile opened(folder + QLatin1Char('/') + file);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    };
    std::map<QString, QByteArray> contents;
    for (const QString& file : files) {
        QFile::setPermissions(folder + QLatin1Char('/') + file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                                    | (file == QLatin1String("overwritten.db")
                                                                           ? QFile::WriteOther
                                                                           : QFile::Permissions()));
        contents[file] = bytesOf(file);
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    // Another program keeps held.db open in WAL mode with its locking mode EXCLUSIVE, which keeps
    // its index in its own memory and the file locked whole.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holding-program"));
    holder.setDatabaseName(held);
    ASSERT_TRUE(holder.open());
    {
        QSqlQuery q(holder);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM IOData")) && q.next());
        ASSERT_EQ(q.value(0).toInt(), 5600);
    }
    ASSERT_FALSE(QFile::exists(held + QStringLiteral("-shm")));

    const PunchSelection day{false, QDate(2026, 3, 5), QDate(2026, 3, 5)};
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::exit(2);
            EngineDatabase main;
            if (!main.open())
                std::exit(3);
            const auto failed = [](const QString& what) {
                fprintf(stderr, "%s\n", qPrintable(what));
                std::exit(1);
            };
            for (const auto& [file, selection, punches] : {std::tuple{logged, day, 400}, {logged, PunchSelection{}, 5600},
                                                           {logless, day, 400}, {logless, PunchSelection{}, 6000}}) {
                SourceDatabase source(kReader);
                QString error;
                ImportCounts counts;
                if (source.open(file, QString(), &error) != SourceOpenError::None
                    || importSource(main.db(), source.db(), selection, &counts, &error) != ImportError::None)
                    failed(error);
                if (counts.punchesSelected != punches)
                    failed(QStringLiteral("%1: %2 punches read").arg(file).arg(counts.punchesSelected));
            }
            SourceDatabase source(kReader);
            QString error;
            ImportCounts counts;
            if (source.open(damaged, QString(), &error) != SourceOpenError::None)
                failed(error);
            if (importSource(main.db(), source.db(), day, &counts, &error) != ImportError::SourceDamaged
                || !error.startsWith(damaged + QStringLiteral(" is damaged and cannot be read whole: ")))
                failed(QStringLiteral("damaged.db: ") + error);
            if (source.open(held, QString(), &error) != SourceOpenError::InUse
                || !error.startsWith(held + QStringLiteral(" is in use: another program keeps it locked")))
                failed(QStringLiteral("held.db: ") + error);
            overwriteAfterFirstBlockRead(overwritten, replacement);
            if (source.open(overwritten, QString(), &error) != SourceOpenError::Changed
                || !error.startsWith(overwritten + QStringLiteral(" changed while it was copied for reading")))
                failed(QStringLiteral("overwritten.db: ") + error);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holding-program"));

    for (const QString& file : files) {
        // held.db checkpointed by the program that held it, overwritten.db copied over
        if (!file.startsWith(QLatin1String("held")) && !file.startsWith(QLatin1String("overwritten"))) {
            EXPECT_EQ(bytesOf(file), contents[file]) << file.toStdString();
        }
    }
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*-shm")}, QDir::Files).isEmpty());
}

// A sound source with an index that sorts by a collation of another program's (one this suite
// does not have) is not called damaged: the index of a table the import does not read leaves the
// source to be read; one of IOData is named for what it is.
TEST_F(PunchImportTest, AnIndexUnderACollationOfAnotherProgramIsNotCalledDamaged)
{
    QTemporaryDir dir;
    const auto sourceWithIndex = [&](const char* name, const char* index) {
        const QString file = dir.filePath(QLatin1String(name));
        writePunchSource(file, 10);
        qztest::runOnFile(file, {QLatin1String(index), QStringLiteral("PRAGMA writable_schema = ON"),
                                 QStringLiteral("UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE NOCASE', "
                                                "'COLLATE ROUGH') WHERE name = 'OtherProgram_Rough'")});
        return file;
    };
    const QString holders =
        sourceWithIndex("holders.db", "CREATE INDEX OtherProgram_Rough ON HolderData (HolderName COLLATE NOCASE)");
    const QString punches = sourceWithIndex("punches.db", "CREATE INDEX OtherProgram_Rough ON IOData (HolderNo COLLATE NOCASE)");
    ASSERT_TRUE(qztest::checkOfFile(punches, "PRAGMA quick_check").contains(QLatin1String("no such collation sequence")));

    ImportCounts counts;
    ASSERT_EQ(import(holders, &counts), ImportError::None) << m_lastError.toStdString();
    EXPECT_EQ(counts.appended, 10);

    SourceDatabase source(kReader);
    QString error;
    EXPECT_EQ(source.open(punches, QString(), &error), SourceOpenError::UnknownCollation);
    EXPECT_EQ(error, punches + QStringLiteral(" sorts by a collation that this program does not know (no such collation "
                                              "sequence: ROUGH), so it cannot be read here; the file itself may be sound."));
}

TEST_F(PunchImportTest, AFailedSourceLeavesTheMainDatabaseAsItWas)
{
    const QStringList before = snapshot();
    QTemporaryDir dir;

    // Files that do not open: missing, not a database, a database without the suite's tables,
    // an Access file without them, a damaged Access file on which libmdb allocates without end.
    const QString accessFile = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb");
    QFile junk(dir.filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(2048, '\x5a'));
    junk.close();
    QFile access(accessFile);
    QFile cut(dir.filePath(QStringLiteral("cut.mdb")));
    ASSERT_TRUE(access.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(access.read(125351));
    cut.close();
    EngineDatabase foreign;
    ASSERT_TRUE(foreign.open());
    script(foreign, "DROP TABLE IOData;\n");
    const std::pair<QString, SourceOpenError> files[] = {
        {dir.filePath(QStringLiteral("missing.db")), SourceOpenError::NotFound},
        {QString(), SourceOpenError::NotFound},
        {junk.fileName(), SourceOpenError::NotDatabase},
        {foreign.fileName(), SourceOpenError::NotDatabase},
        {accessFile, SourceOpenError::NotDatabase},
        {cut.fileName(), SourceOpenError::NotDatabase},
    };
    for (const auto& [file, expected] : files) {
        SourceDatabase source(kReader);
        QString error;
        EXPECT_EQ(source.open(file, QStringLiteral("secret"), &error), expected) << file.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QLatin1String("secret")));
    }

    // A source whose punch table lacks a column is refused before anything is written.
    const QString lacking = source(kSourceA);
    {
        EngineDatabase& db = *m_sources.back();
        script(db, "ALTER TABLE IOData DROP COLUMN IOStatus;\n");
    }
    ImportCounts counts;
    EXPECT_EQ(import(lacking, &counts), ImportError::SourceUnreadable);

    // A source whose punches fail to read midway (here the third one's value cannot be computed)
    // is unreadable too, and the devices, doors and punches merged before it are undone.
    const QString failing = source(kSourceA);
    {
        EngineDatabase& db = *m_sources.back();
        script(db, "ALTER TABLE IOData RENAME TO IODataRows;\n"
                   "CREATE VIEW IOData AS SELECT DataNo, HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, No1, No2, "
                   "No3, CASE WHEN HolderNo = 'H2' THEN abs(-9223372036854775807 - 1) ELSE No4 END AS No4, IOStatus, "
                   "ManualCard FROM IODataRows;\n");
    }
    EXPECT_EQ(import(failing, &counts), ImportError::SourceUnreadable);
    EXPECT_TRUE(m_lastError.contains(QLatin1String("overflow"))) << m_lastError.toStdString();
    EXPECT_EQ(snapshot(), before);

    // A write the main database refuses midway undoes the devices and doors already written.
    script(m_main, "CREATE TRIGGER refuse_punch BEFORE INSERT ON IOData BEGIN SELECT RAISE(ABORT, 'refused'); END;\n");
    EXPECT_EQ(import(source(kSourceA), &counts), ImportError::MainWriteFailed);
    EXPECT_TRUE(m_lastError.contains(QLatin1String("refused"))) << m_lastError.toStdString();
    EXPECT_EQ(counts.appended + counts.devicesAppended + counts.doorsAppended, 0);
    EXPECT_EQ(snapshot(), before);
}

} // namespace
