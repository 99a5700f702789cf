// The [Database] settings saved under a new key through the communication library's real
// encoding: every encoded section of the program ini stays readable.
#include "DatabaseSettings.h"
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using qz::IniFile;
using qz::setup::DatabaseSettings;
using qztest::ProgramFolder;

namespace {

// Gives each test its own folder, a copy of the library loaded from it, and a codec whose two
// functions call that library. The functions capture this and look the symbols up on each call, so
// they work only while com is loaded.
class DatabaseSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({QStringLiteral("QZCom.so")});
        com = std::make_unique<qztest::Library>(folder.path() + "QZCom.so");
        // A fatal failure in SetUp keeps the test body from running, so no test uses a library
        // that did not load.
        ASSERT_TRUE(com->loaded()) << com->error();
        codec.encode = [this](const QString& plain) {
            // The library writes into this buffer without being told its size, so encoded text has
            // to fit in 512 bytes. The zero fill ends the text. Plain text goes in as UTF-8, and
            // the encoded form is read as Latin-1.
            char out[512] = {};
            com->symbol<qz::types::StringEncode_t>("StringEncode")(plain.toUtf8().constData(), out);
            return QString::fromLatin1(out);
        };
        // This decoder always returns a value, never an empty optional, which is why the tests may
        // dereference the result without checking it.
        codec.decode = [this](const QString& stored) -> std::optional<QString> {
            char out[512] = {};
            com->symbol<qz::types::StringDecode_t>("StringDecode")(stored.toLatin1().constData(), out);
            return QString::fromUtf8(out);
        };
        // Called before a test encodes anything; newRandomKey makes the same call after each
        // change of the key.
        com->symbol<qz::types::GetDESKey_t>("GetDESKey")();
    }

    // Replaces the key and calls GetDESKey again, as SetUp does. The save under test receives this
    // as its callback and so decides when the change happens.
    void newRandomKey() const
    {
        com->symbol<qz::types::SetRandDESKey_t>("SetRandDESKey")();
        com->symbol<qz::types::GetDESKey_t>("GetDESKey")();
    }

    QString iniPath() const { return folder.path() + "QZMain.ini"; }

    // Members are destroyed in reverse order, so the codec goes first, then the library is
    // unloaded, and the folder it was loaded from goes last.
    ProgramFolder folder;
    std::unique_ptr<qztest::Library> com;
    qz::setup::SettingsCodec codec;
};

// Nothing has written QZMain.ini at this point, so the defaults have to come from a missing file.
TEST_F(DatabaseSettingsTest, DefaultsWithoutSettings)
{
    const DatabaseSettings s = qz::setup::readDatabaseSettings(IniFile(iniPath()), codec);
    EXPECT_EQ(s.databaseType, 0);
    EXPECT_EQ(s.securityType, 0);
    EXPECT_EQ(s.server, "127.0.0.1");
    EXPECT_EQ(s.databaseName, "KELMAR");
    EXPECT_TRUE(s.databasePath.isEmpty());
    EXPECT_TRUE(s.userId.isEmpty());
    EXPECT_TRUE(s.password.isEmpty());
}

// The values of the other sections are encoded under the first key. The save changes the key
// through its callback, so it has to decode those values before the change and encode them again
// after it.
TEST_F(DatabaseSettingsTest, AKeyChangeKeepsEverySectionReadable)
{
    IniFile ini(iniPath());
    // A plain value among the encoded ones: it must come through the save unchanged.
    ini.setValue("System", "PlaySound", "1");
    ini.setValue("PELVADatabase", "Servername", codec.encode("pelva.example"));
    ini.setValue("PELVADatabase", "DatabasePassword", codec.encode("pelva secret"));
    ini.setValue("GAVRELDatabase", "DatabasePath", codec.encode("/srv/KeyLedger.mdb"));
    ini.setValue("TORMIXDatabase", "DatabasePassword", codec.encode("tormix"));
    ASSERT_TRUE(ini.save());

    DatabaseSettings s;
    s.databaseType = 2;
    s.securityType = 1;
    s.userId = "kelmar";
    // The umlaut takes two bytes in UTF-8, so this password shows whether text outside ASCII
    // survives encoding and decoding.
    s.password = "päss word";
    s.server = "db.example:3307";
    s.databaseName = "KELMAR";
    QString error;
    // A second object loads the file afresh, so the save works on what is on disk and not on the
    // state of ini.
    IniFile saving(iniPath());
    ASSERT_TRUE(qz::setup::saveDatabaseSettings(saving, s, codec, [this] { newRandomKey(); }, &error))
        << error.toStdString();

    // Loaded again after the save, so the checks below see what reached the disk. They decode with
    // the new key, as the callback has run by then.
    const IniFile saved(iniPath());
    auto plain = [&](const char* section, const char* key) { return *codec.decode(saved.value(section, key)); };
    EXPECT_EQ(plain("PELVADatabase", "Servername"), "pelva.example");
    EXPECT_EQ(plain("PELVADatabase", "DatabasePassword"), "pelva secret");
    EXPECT_EQ(plain("GAVRELDatabase", "DatabasePath"), "/srv/KeyLedger.mdb");
    EXPECT_EQ(plain("TORMIXDatabase", "DatabasePassword"), "tormix");
    EXPECT_EQ(saved.value("System", "PlaySound"), "1");
    // The type is stored as plain text, so it is compared without decoding.
    EXPECT_EQ(saved.value("Database", "DatabaseType"), "2");
    EXPECT_NE(saved.value("Database", "DatabasePassword"), s.password) << "stored encoded";
    const DatabaseSettings read = qz::setup::readDatabaseSettings(saved, codec);
    EXPECT_EQ(read.databaseType, 2);
    EXPECT_EQ(read.securityType, 1);
    EXPECT_EQ(read.userId, "kelmar");
    EXPECT_EQ(read.password, "päss word");
    EXPECT_EQ(read.server, "db.example:3307");
    EXPECT_EQ(read.databaseName, "KELMAR");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The order matters because a key changed without a completed save would leave the stored sections
// encoded under a key no longer in use. The callback here only records whether it was called.
TEST_F(DatabaseSettingsTest, AValueTooLongRefusesTheSaveBeforeTheKeyChanges)
{
    folder.writeFile("QZMain.ini", "[Database]\nDatabaseType=0\n");
    DatabaseSettings s;
    // The slash and 120 letters make a path of 121 characters, which the save must refuse, naming
    // the setting.
    s.databasePath = "/" + QString(120, u'p');
    bool keyChanged = false;
    QString error;
    IniFile ini(iniPath());
    EXPECT_FALSE(qz::setup::saveDatabaseSettings(ini, s, codec, [&] { keyChanged = true; }, &error));
    EXPECT_TRUE(error.contains("DatabasePath")) << error.toStdString();
    EXPECT_FALSE(keyChanged);
    EXPECT_EQ(folder.readFile("QZMain.ini"), "[Database]\nDatabaseType=0\n");
}

} // namespace
