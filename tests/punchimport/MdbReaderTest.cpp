// The .mdb reader on real Access files: tables listed, copied into SQLite with their texts,
// numbers, dates and yes/no values; files that are not Access databases fail plainly.
#include "EngineDatabase.h"

#include "qz/mdb/MdbReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Copies tables from Access files into an SQLite database and queries the result, so the reader is
// judged by what arrives there. Each test gets an empty in-memory database under a connection name
// of its own, and nothing carries over to the next. The failure test depends on that empty start,
// since it checks that a refused copy leaves no table behind.
const QString kUsersFile = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb");

class MdbReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The database lives only as long as this connection is open, so closing it in TearDown
        // discards the copied tables.
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(m_db.open());
    }
    void TearDown() override
    {
        m_db.close();
        // The handle has to be let go before the connection is removed; Qt warns that a connection
        // is still in use while a QSqlDatabase refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QString m_name = QUuid::createUuid().toString();
    QSqlDatabase m_db;
};

TEST_F(MdbReaderTest, ListsAndCopiesATableOfAJet4File)
{
    QStringList names;
    QString error;
    ASSERT_TRUE(qz::mdb::tableNames(kUsersFile, &names, &error)) << error.toStdString();
    EXPECT_EQ(names, QStringList{QStringLiteral("Users")});

    // Table names match case-insensitively; the copy keeps the file's spelling.
    ASSERT_TRUE(qz::mdb::copyTables(kUsersFile, {QStringLiteral("users")}, m_db, &error)) << error.toStdString();
    const QStringList rows = qztest::queryRows(m_db, QStringLiteral("SELECT * FROM Users ORDER BY 1"));
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    // Texts come through as UTF-8, CJK included; dates as ISO text.
    const QString all = rows.join(u'\n');
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")))) << all.toStdString();
    bool cjk = false;
    // One character from the main block of Chinese characters is enough; a wrong decoding of the
    // texts would hardly leave any.
    for (const QChar c : all)
        cjk = cjk || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff);
    EXPECT_TRUE(cjk) << all.toStdString();
}

TEST_F(MdbReaderTest, Jet3FileOfTheSharedSamples)
{
    const QString file = QStringLiteral(QZ_TEST_SOURCE_DIR "/../shared/fixtures/mdb/jet3_fpdev.mdb");
    // This sample lies outside the project folder, so a missing file skips the test and does not
    // fail it.
    if (!QFile::exists(file))
        GTEST_SKIP() << "the Jet 3 sample is not beside the project";
    QString error;
    ASSERT_TRUE(qz::mdb::copyTables(file, {QStringLiteral("FPdev")}, m_db, &error)) << error.toStdString();
    EXPECT_EQ(qztest::queryRows(m_db, QStringLiteral("SELECT COUNT(*) FROM FPdev")), QStringList{QStringLiteral("8")});
}

TEST_F(MdbReaderTest, FailuresLeaveTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.mdb"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Long enough not to be refused for its size alone, but without an Access header.
    file.write(QByteArray(4096, 'x'));
    file.close();
    QFile::copy(kUsersFile, dir.filePath(QStringLiteral("cut.mdb")));
    QFile cut(dir.filePath(QStringLiteral("cut.mdb")));
    // Begins like a proper Access file but ends inside its first page, which is 4096 bytes long in
    // this format.
    ASSERT_TRUE(cut.resize(3000));

    struct Case {
        QString path;
        QStringList tables;
    };
    // The last row asks for one table that exists and one that does not. Users could be copied,
    // yet it must not be there afterwards: either all the tables arrive or none.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.mdb")), {QStringLiteral("Users")}},
        {text, {QStringLiteral("Users")}},
        {cut.fileName(), {QStringLiteral("Users")}},
        {kUsersFile, {QStringLiteral("Users"), QStringLiteral("IOData")}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from an earlier row cannot pass for this
        // one's.
        QString error;
        EXPECT_FALSE(qz::mdb::copyTables(c.path, c.tables, m_db, &error)) << c.path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.path.toStdString();
        // sqlite_master lists whatever the database contains, so an empty result means that not
        // even an empty table was created.
        EXPECT_EQ(qztest::queryRows(m_db, QStringLiteral("SELECT name FROM sqlite_master")), QStringList())
            << c.path.toStdString();
    }
}

} // namespace
