// The source settings of each build stored encoded with the communication library's cipher,
// and a source that cannot be reached failing to open with its reason.
#include "ProgramFolder.h"
#include "SourceFixture.h"

#include "qz/ExportTypes.h"
#include "qz/accessimport/SourceSettings.h"

using namespace qz::accessimport;

namespace {

// Checks that source settings survive being written to the ini file and read back, and that failed
// connections explain themselves. SetUp copies the cipher library into a folder of its own, loads
// it and wraps its two string functions in codec. The settings tests pass that codec to
// loadSourceSettings, and the round trip also to storeSourceSettings. The last test builds
// connections straight from settings and does not use the codec.
class SourceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({QStringLiteral("QZCom.so")});
        com = std::make_unique<qztest::Library>(folder.path() + "QZCom.so");
        ASSERT_TRUE(com->loaded()) << com->error();
        // Captures this and looks the function up at each call, so com must stay loaded while
        // codec is in use. Plain text goes in as UTF-8 and the encoded text is taken as Latin-1;
        // decode reverses both. The library gets no buffer length, so a result and its terminator
        // must fit in 512 bytes.
        codec.encode = [this](const QString& plain) {
            char out[512] = {};
            com->symbol<qz::types::StringEncode_t>("StringEncode")(plain.toUtf8().constData(), out);
            return QString::fromLatin1(out);
        };
        codec.decode = [this](const QString& stored) -> std::optional<QString> {
            char out[512] = {};
            com->symbol<qz::types::StringDecode_t>("StringDecode")(stored.toLatin1().constData(), out);
            return QString::fromUtf8(out);
        };
        // The lambdas above have only been defined so far; this call comes before the first encode
        // or decode, which happens in a test body.
        com->symbol<qz::types::GetDESKey_t>("GetDESKey")();
    }

    // Members are destroyed in reverse order: codec first, then the library it calls, and last the
    // folder holding the library's file.
    qztest::ProgramFolder folder;
    std::unique_ptr<qztest::Library> com;
    SettingsCodec codec;
};

TEST_F(SourceSettingsTest, EachBuildRoundTripsItsKeysEncoded)
{
    // The settings are listed as user, password, database, server and path. The file builds store
    // just password and path, so their other fields must load back empty; PELVA in turn stores no
    // path.
    const struct {
        Build build;
        SourceSettings settings;
        QStringList keys;
    } cases[] = {
        {Build::PELVA, {"reader", "pelva pass", "v8", "db.example:5433", ""},
         {"DatabaseID", "DatabasePassword", "DatabaseName", "Servername"}},
        {Build::GAVREL, {"", "gav pass", "", "", "/srv/KeyLedger.mdb"}, {"DatabasePassword", "DatabasePath"}},
        {Build::TORMIX, {"", "tor pass", "", "", "/srv/TORMIX.mdb"}, {"DatabasePassword", "DatabasePath"}},
    };
    for (const auto& c : cases) {
        qz::IniFile ini(folder.path() + "QZMain.ini");
        storeSourceSettings(ini, c.build, c.settings, codec);
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(ini.keys(settingsSection(c.build)), c.keys);
        // No value is stored as typed.
        for (const QString& key : c.keys) {
            const QString stored = ini.value(settingsSection(c.build), key);
            // The typed passwords all contain pass and the typed paths srv, so these two words
            // reveal a value left readable.
            EXPECT_FALSE(stored.contains(QStringLiteral("pass")) || stored.contains(QStringLiteral("srv"))) << stored.toStdString();
        }
        // A second object loaded from the file makes the comparison cover what was saved, not what
        // ini still holds in memory.
        qz::IniFile reread(folder.path() + "QZMain.ini");
        ASSERT_TRUE(reread.load(folder.path() + "QZMain.ini"));
        const SourceSettings loaded = loadSourceSettings(reread, c.build, codec);
        EXPECT_EQ(loaded.userName, c.settings.userName);
        EXPECT_EQ(loaded.password, c.settings.password);
        EXPECT_EQ(loaded.databaseName, c.settings.databaseName);
        EXPECT_EQ(loaded.serverName, c.settings.serverName);
        EXPECT_EQ(loaded.path, c.settings.path);
    }
}

TEST_F(SourceSettingsTest, MissingSectionGivesTheDefaultsWithoutAPassword)
{
    // Nothing is stored or loaded here, so the values below can come only from the defaults.
    const qz::IniFile ini(folder.path() + "QZMain.ini");
    const SourceSettings pelva = loadSourceSettings(ini, Build::PELVA, codec);
    EXPECT_EQ(pelva.userName, "postgres");
    EXPECT_EQ(pelva.databaseName, "v7");
    EXPECT_EQ(pelva.serverName, "127.0.0.1");
    EXPECT_TRUE(pelva.password.isEmpty());
    EXPECT_TRUE(loadSourceSettings(ini, Build::GAVREL, codec).path.isEmpty());
}

TEST_F(SourceSettingsTest, UnreachableSourceFailsToOpenWithItsReason)
{
    SourceSettings server = defaultSourceSettings(Build::PELVA);
    // Port 1 is given so that the connection is refused on this machine.
    server.serverName = QStringLiteral("127.0.0.1:1");
    server.password = QStringLiteral("not shown");
    auto pelva = makeSourceConnection(Build::PELVA, server, qztest::kReaderProgram, {});
    QString error;
    EXPECT_FALSE(pelva->open(&error));
    EXPECT_FALSE(error.isEmpty());
    // The reason may reach the user, so the password from the settings must not be part of it.
    EXPECT_FALSE(error.contains(QStringLiteral("not shown")));

    SourceSettings file;
    file.path = folder.path() + "missing.mdb";
    auto gavrel = makeSourceConnection(Build::GAVREL, file, qztest::kReaderProgram, eventTables(Build::GAVREL));
    EXPECT_FALSE(gavrel->open(&error));
    // error still held the PELVA reason before this open; the text expected here shows that it was
    // replaced by one about the missing file.
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
}

} // namespace
