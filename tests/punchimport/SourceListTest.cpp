// The stored list of source databases: parsing, writing and the round trip through QZMain.ini.
#include "qz/punchimport/SourceList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qz::punchimport;

// Checks the stored text of a source list, in which formatting puts a semicolon after each
// location, then the rule for which locations may be added, then saving to an ini file. The first
// two tests work on strings alone. The last goes through a real file in a temporary directory and
// compares both the loaded list and the raw bytes.
TEST(SourceListTest, StoredTextsGiveTheirLocations)
{
    struct Case {
        QString stored;
        QStringList locations;
    };
    // Only the empty piece after a final semicolon is dropped: "/a/one.mdb;;/b/two.db;" gives
    // three locations, the middle one empty. Blanks inside or at the end of a path are kept.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("/a/one.mdb;"), {QStringLiteral("/a/one.mdb")}},
        {QStringLiteral("/a/one.mdb;/b/two.db"), {QStringLiteral("/a/one.mdb"), QStringLiteral("/b/two.db")}},
        {QStringLiteral("/a/one.mdb;;/b/two.db;"), {QStringLiteral("/a/one.mdb"), QString(), QStringLiteral("/b/two.db")}},
        {QStringLiteral("/a/with blank.mdb ;"), {QStringLiteral("/a/with blank.mdb ")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSourceList(c.stored), c.locations) << c.stored.toStdString();
    EXPECT_EQ(formatSourceList({QStringLiteral("/a/one.mdb"), QStringLiteral("/b/two.db")}),
              QStringLiteral("/a/one.mdb;/b/two.db;"));
    EXPECT_EQ(formatSourceList({}), QString());
}

TEST(SourceListTest, OnlyDatabaseFilesMayBeAdded)
{
    // Blanks around the text do not matter, but the case of the ending does, and ".mdbx" shows
    // that containing ".mdb" is not enough.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("/a/one.mdb"), true},   {QStringLiteral("/a/main.db"), true},
        {QStringLiteral(" /a/one.mdb "), true}, {QStringLiteral("/a/one.MDB"), false},
        {QStringLiteral("/a/one.txt"), false},  {QStringLiteral("   "), false},
        {QStringLiteral(".mdbx"), false},
    };
    for (const auto& [location, accepted] : cases)
        EXPECT_EQ(isSourceLocation(location), accepted) << location.toStdString();
}

TEST(SourceListTest, RoundTripThroughTheIniFileKeepsOtherKeys)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("QZMain.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[System]\nDatabaseType=0\n");
    // Closing flushes the text, so that saveSourceList finds it when it works on the same path.
    file.close();
    const QStringList locations = {QStringLiteral("/data/site a.mdb"), QStringLiteral("/data/site-b.db")};
    ASSERT_TRUE(saveSourceList(ini, locations));
    EXPECT_EQ(loadSourceList(ini), locations);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("DatabaseType=0"));
    EXPECT_TRUE(content.contains("[TimeAttendanceDBImport]\nDBLocation=/data/site a.mdb;/data/site-b.db;"));
    file.close();
    // An empty list has to replace the stored one, not leave it standing.
    ASSERT_TRUE(saveSourceList(ini, {}));
    EXPECT_EQ(loadSourceList(ini), QStringList());
}

} // namespace
