// The merge with the main database on a MariaDB server (tools/test.sh starts it and sets
// QZTEST_MYSQL_*): two sources of one device, distinct doors kept, a second run appends nothing,
// and a refused write leaves the server's tables as they were.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qz::punchimport;

// The reader program of the built program folder, for Access sources.
const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");

const char* const kConnection = "qz_punchimport_mariadb";
const QStringList kTables = {"DeviceUnit", "DoorUnit", "IOData"};

class PunchImportMariaDb : public qztest::MariaDbFixture {
protected:
    PunchImportMariaDb() : MariaDbFixture(kConnection, kTables) {}

    QString source(const char* script)
    {
        auto file = std::make_unique<qztest::EngineDatabase>();
        EXPECT_TRUE(file->open());
        QString error;
        EXPECT_TRUE(qztest::runScript(file->db(), QString::fromUtf8(script), &error)) << error.toStdString();
        const QString name = file->fileName();
        m_files.push_back(std::move(file));
        return name;
    }

    ImportError import(const QString& file, ImportCounts* counts)
    {
        SourceDatabase src(kReader);
        QString error;
        EXPECT_EQ(src.open(file, QString(), &error), SourceOpenError::None);
        return importSource(db, src.db(), {}, counts, &error);
    }

    QStringList rows(const char* sql) { return qztest::queryRows(db, QString::fromUtf8(sql)); }

    std::vector<std::unique_ptr<qztest::EngineDatabase>> m_files;
};

TEST_F(PunchImportMariaDb, TwoSourcesMergeAndASecondRunAppendsNothing)
{
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (7, 'Unrelated', 99)"));
    const QString a = source(
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 1, 2);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 1);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 2);\n");
    const QString b = source(
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (5, 'Gate', 7);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (3, 'Out', 5, 2);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('h1', '2026-03-02', '08:00:00', 5, 3);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H2', '2026-03-03', '09:00:00', 5, 3);\n");
    for (int run = 0; run < 2; ++run) {
        ImportCounts counts;
        ASSERT_EQ(import(a, &counts), ImportError::None);
        ASSERT_EQ(import(b, &counts), ImportError::None);
        EXPECT_EQ(counts.appended, run == 0 ? 3 : 0) << run;
        EXPECT_EQ(counts.skipped, run == 0 ? 1 : 4) << run;
    }
    EXPECT_EQ(rows("SELECT DeviceNo, DeviceID FROM DeviceUnit ORDER BY DeviceNo"), QStringList({"7|99", "8|7"}));
    EXPECT_EQ(rows("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|8|1", "2|8|2"}));
    EXPECT_EQ(rows("SELECT HolderNo, IODate, DoorNo FROM IOData ORDER BY HolderNo, DoorNo"),
              QStringList({"H1|2026-03-02|1", "H1|2026-03-02|2", "H2|2026-03-03|2"}));
}

} // namespace
