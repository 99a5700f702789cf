// The writers of hand-made punches on the embedded database and (compiled once more with
// QZ_TEST_MARIADB) on a MariaDB server: the manual entry, the patch and the copy store no punch
// the holder has already, a stored "08:00" being the time "08:00:00", and write "HH:MM:SS".
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "ManualPunch.h"
#include "PunchCopy.h"

#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

const QDate kDay(2026, 3, 2);

class PunchWritersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        m_server = qztest::addTestMariaDb(QStringLiteral("punch_writers"));
        ASSERT_TRUE(m_server.open()) << m_server.lastError().text().toStdString();
        ASSERT_TRUE(qztest::recreateTemplateTables(m_server, QStringLiteral("punch_writers_template"),
                                                   {"IOData", "CardData", "ArrangeData", "ReAnalyseData", "HolderData"}));
#else
        ASSERT_TRUE(m_file.open());
#endif
        // The writers store punches of holders on file only.
        script(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');\n"
                              "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H3', 'Cy');\n"));
    }
    void TearDown() override
    {
#ifdef QZ_TEST_MARIADB
        m_server.close();
        m_server = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("punch_writers"));
#endif
    }

#ifdef QZ_TEST_MARIADB
    QSqlDatabase& db() { return m_server; }
#else
    QSqlDatabase& db() { return m_file.db(); }
#endif

    void script(const QString& text)
    {
        QString error;
        ASSERT_TRUE(qztest::runScript(db(), text, &error)) << error.toStdString();
    }
    QStringList rows(const char* sql) { return qztest::queryRows(db(), QString::fromUtf8(sql)); }

private:
#ifdef QZ_TEST_MARIADB
    QSqlDatabase m_server;
#else
    qztest::EngineDatabase m_file;
#endif
};

} // namespace

// H1 has a device punch at 08:00 on the day, stored with or without seconds, and one by hand at
// 09:00:00. No writer gives H1 a second punch at 08:00; H3, who has none, gets it as "08:00:00".
TEST_F(PunchWritersTest, NoWriterStoresAPunchTheHolderHasAtThatTime)
{
    for (const char* stored : {"08:00", "08:00:00"}) {
        SCOPED_TRACE(stored);
        script(QStringLiteral("DELETE FROM IOData;\nDELETE FROM CardData;\n"
                              "INSERT INTO CardData (CardNo, HolderNo) VALUES (1, 'H1');\n"
                              "INSERT INTO CardData (CardNo, HolderNo) VALUES (3, 'H3');\n"
                              "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                              "VALUES ('H1', '2026-03-02', '%1', 1, 1, 11, 0);\n"
                              "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                              "VALUES ('H1', '2026-03-02', '09:00:00', 1, 1, 12, 1);\n")
                   .arg(QLatin1String(stored)));
        const QStringList before = rows("SELECT HolderNo, IODate, IOTime FROM IOData ORDER BY DataNo");

        // The manual entry: a new punch at 8:00, and the 09:00 punch moved to 08:00:00.
        ManualPunch added;
        added.holderNo = QStringLiteral("H1");
        added.date = kDay;
        added.time = QStringLiteral("8:00");
        added.deviceNo = 1;
        added.doorNo = 1;
        bool present = false;
        QString error;
        EXPECT_FALSE(saveManualPunch(db(), added, &error, &present));
        EXPECT_TRUE(present);
        ManualPunch moved = added;
        moved.dataNo = rows("SELECT DataNo FROM IOData WHERE ManualCard = 1").value(0).toLongLong();
        moved.time = QStringLiteral("08:00:00");
        present = false;
        EXPECT_EQ(updateManualPunch(db(), QSqlRecord(), moved, &error, &present), qz::records::RowUpdate::Failed);
        EXPECT_TRUE(present);

        // The patch over the day; the copy of H1's punch to H1 and to H3.
        PunchPatch patch{QStringLiteral("H1"), {}, QStringLiteral("08:00:00"), 11, 1, 1, QString(), kDay, kDay};
        EXPECT_EQ(patchPunches(db(), patch, &error), std::optional<int>(0)) << error.toStdString();
        const qz::pickers::RowWriter copy =
            punchCopyWriter(db(), {QStringLiteral("H1"), kDay, QString::fromLatin1(stored), 1, 1, 11, QString()});
        QSqlRecord target;
        target.append(QSqlField(QStringLiteral("HolderNo"), QMetaType(QMetaType::QString)));
        target.setValue(0, QStringLiteral("H1"));
        EXPECT_EQ(copy(target, &error), qz::pickers::RowResult::Skipped);
        EXPECT_EQ(rows("SELECT HolderNo, IODate, IOTime FROM IOData ORDER BY DataNo"), before);
        target.setValue(0, QStringLiteral("H3"));
        EXPECT_EQ(copy(target, &error), qz::pickers::RowResult::Written) << error.toStdString();
        EXPECT_EQ(rows("SELECT IOTime FROM IOData WHERE HolderNo = 'H3'"), QStringList({"08:00:00"}));
    }
}

// The manual entry and the patch write the holder's number as the holder table has it, whatever
// spelling of it they are given: "h1" and " H1 " are H1 on both databases, and "é3" is É3 on a
// server whose collation takes the two for one key, while SQLite, comparing only the letters A-Z
// without regard to case, finds no holder for it. A number of no holder is refused.
TEST_F(PunchWritersTest, PunchesAreWrittenUnderTheHoldersNumberAsTheHolderTableHasIt)
{
#ifdef QZ_TEST_MARIADB
    const char* accented = "É3";
#else
    const char* accented = "";
#endif
    script(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('É3', 'Émile');\n"));
    const struct {
        const char* given;
        const char* stored; // empty: refused
    } cases[] = {{"h1", "H1"}, {" H1 ", "H1"}, {"é3", accented}, {"H9", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        script(QStringLiteral("DELETE FROM IOData;\n"));
        const QString stored = QString::fromUtf8(c.stored);
        ManualPunch punch;
        punch.holderNo = QString::fromUtf8(c.given);
        punch.date = kDay;
        punch.time = QStringLiteral("10:00");
        punch.deviceNo = 1;
        punch.doorNo = 1;
        QString error;
        EXPECT_EQ(saveManualPunch(db(), punch, &error), !stored.isEmpty()) << error.toStdString();
        PunchPatch patch{QString::fromUtf8(c.given), {}, QStringLiteral("11:00:00"), 12, 1, 1, QString(), kDay, kDay};
        EXPECT_EQ(patchPunches(db(), patch, &error), stored.isEmpty() ? std::nullopt : std::optional<int>(1))
            << error.toStdString();
        const QStringList expected = stored.isEmpty() ? QStringList()
                                                      : QStringList({stored + "|10:00:00", stored + "|11:00:00"});
        EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData ORDER BY IOTime"), expected);
        if (!stored.isEmpty()) {
            EXPECT_EQ(punch.holderNo, stored);
        }
    }
}
