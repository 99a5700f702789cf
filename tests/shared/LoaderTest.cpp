// The loader and binders against fake modules in a temporary program folder.
#include "ProgramFolder.h"

#include "qz/Binders.h"
#include "qz/Loader.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using qztest::ProgramFolder;

namespace {

// Module file in the program folder -> fake built for it.
using Layout = std::map<QString, QString>;

// The smallest set of modules that loads when no language is chosen. Tests replace or erase one
// entry to produce a single fault.
Layout standardLayout()
{
    return {{"QZCommon.so", "FakeCommon"},       {"QZLanguage.so", "FakeLanguage"},
            {"QZUserRight.so", "FakeUserRight"}, {"QZCom.so", "FakeCom"},
            {"QZUtility.so", "FakeUtility"}};
}

// Gives each test its own program folder and a call log. The fakes learn the log's path from
// QZ_FAKE_LOG, so the tests can check which module functions the loader called and in what order.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = m_folder.path() + "calls.log";
        setenv("QZ_FAKE_LOG", QFile::encodeName(m_log).constData(), 1);
    }
    void TearDown() override
    {
        // The module handles and bound pointers are globals, so they are released here or the next
        // test would start with this one's libraries. The folder still exists at this point, as
        // members are destroyed after TearDown.
        qz::FreeOutsideLibraries();
        unsetenv("QZ_FAKE_LOG");
    }

    // Copies each fake under the file name the loader looks for, for example FakeCommon.so as
    // QZCommon.so.
    void install(const Layout& layout)
    {
        for (const auto& [file, fake] : layout)
            m_folder.copyFile(qztest::fakeModuleDir() + fake + ".so", file);
    }
    // Returns one entry per logged call. A log that was never created gives an empty list, which
    // the tests read as "no module was called".
    QStringList calls() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    bool isLoadedFromFolder(const QString& file, void* handle) const
    {
        // RTLD_NOLOAD returns a handle only if the file is already loaded, so asking does not load
        // it. A successful dlopen also adds a reference, which the dlclose below gives back. The
        // same library yields the same handle, so the comparison tells which file is behind it.
        void* h = dlopen(QFile::encodeName(m_folder.path() + file).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h && h == handle;
    }

    ProgramFolder m_folder;
    QString m_log;
};

TEST_F(LoaderTest, LoadsHandsOverBindsThenSetsUp)
{
    install(standardLayout());
    ASSERT_TRUE(qz::LoadOutsideLibraries(m_folder.path()));

    // Handshakes with the five modules come first, then the set-up calls. The whole list is
    // compared, so an extra or reordered call fails too. Sound is 1 because this folder has no
    // QZMain.ini.
    const QStringList expected = {
        "FakeCommon:SetGlobalFunction(0)",    "FakeLanguage:SetGlobalFunction(0)",
        "FakeUserRight:SetGlobalFunction(0)", "FakeCom:SetGlobalFunction(0)",
        "FakeUtility:SetGlobalFunction(0)",   "FakeCommon:SetProgramPath",
        "FakeLanguage:LoadLanguage",          "FakeCom:GetDESKey",
        "FakeCommon:SetSoundStatus(1)"};
    EXPECT_EQ(calls(), expected);
    EXPECT_STREQ(qz::GetProgramPath(), QFile::encodeName(m_folder.path()).constData());
    EXPECT_NE(qz::PlaySoundOpen, nullptr);
    EXPECT_NE(qz::ShowMessageBox, nullptr);
    EXPECT_NE(qz::GetProgramRight, nullptr);
    EXPECT_NE(qz::StringDecode, nullptr);
    // The fake answers 7. After unloading, the same call must still work and answer 0.
    EXPECT_EQ(qz::CheckUtilityFormStatus(), 7);

    // Unloading leaves no pointer into the libraries that are gone.
    EXPECT_TRUE(qz::FreeOutsideLibraries());
    EXPECT_EQ(qz::PlaySoundOpen, nullptr);
    EXPECT_EQ(qz::ShowMessageBox, nullptr);
    EXPECT_EQ(qz::GetProgramRight, nullptr);
    EXPECT_EQ(qz::StringDecode, nullptr);
    EXPECT_EQ(qz::CheckUtilityFormStatus(), 0);
}

struct UtilityChoice {
    const char* name;
    const char* languageIni; // nullptr: no QZLanguage.ini at all
    const char* expectedFile;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in failures
    // instead of the raw bytes.
    friend void PrintTo(const UtilityChoice& c, std::ostream* os) { *os << c.name; }
};

// LoaderTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UtilityChoiceTest : public LoaderTest, public ::testing::WithParamInterface<UtilityChoice> {};

TEST_P(UtilityChoiceTest, PicksTheVariantByExactLanguageValue)
{
    Layout layout = standardLayout();
    // The three variants are copies of one fake and behave alike, so only the handle can show
    // which file was chosen.
    layout["QZUtilityCHT.so"] = "FakeUtility";
    layout["QZUtilityCHS.so"] = "FakeUtility";
    install(layout);
    if (GetParam().languageIni)
        m_folder.writeFile("QZLanguage.ini", GetParam().languageIni);

    ASSERT_TRUE(qz::LoadOutsideLibraries(m_folder.path()));
    EXPECT_TRUE(isLoadedFromFolder(GetParam().expectedFile, qz::g_modules.utility));
}

// Section and key names match in any case, but the value must match exactly: "[system]
// language=CHS" picks the CHS file, while "cht" falls back to QZUtility.so.
INSTANTIATE_TEST_SUITE_P(
    Languages, UtilityChoiceTest,
    ::testing::Values(UtilityChoice{"NoLanguageIni", nullptr, "QZUtility.so"},
                      UtilityChoice{"NoKey", "[System]\n", "QZUtility.so"},
                      UtilityChoice{"CHT", "[System]\nLanguage=CHT\n", "QZUtilityCHT.so"},
                      UtilityChoice{"CHS", "[system]\nlanguage=CHS\n", "QZUtilityCHS.so"},
                      UtilityChoice{"LowerCaseCht", "[System]\nLanguage=cht\n", "QZUtility.so"},
                      UtilityChoice{"English", "[System]\nLanguage=English\n", "QZUtility.so"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, MissingLanguageVariantFailsWithoutFallback)
{
    install(standardLayout()); // QZUtility.so exists, QZUtilityCHS.so does not
    m_folder.writeFile("QZLanguage.ini", "[System]\nLanguage=CHS\n");
    EXPECT_FALSE(qz::LoadOutsideLibraries(m_folder.path()));
    // The other modules are present, yet none gets its handshake: a missing file stops the loader
    // before the first one.
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(LoaderTest, MissingHandshakeFailsBeforeAnyHandshakeIsCalled)
{
    Layout layout = standardLayout();
    // The faulty module is third in handshake order, so an empty log shows that the handshakes are
    // looked up before the first is called.
    layout["QZUserRight.so"] = "FakeUserRightNoHandshake";
    install(layout);
    EXPECT_FALSE(qz::LoadOutsideLibraries(m_folder.path()));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(LoaderTest, RefusedHandshakeStillCallsTheOthersThenFailsWithoutBinding)
{
    for (const char* refusing : {"FakeLanguageRefuses", "FakeLanguageAnswersTwo"}) {
        SCOPED_TRACE(refusing);
        // A fresh folder for each round, so the second fake is not copied over a library of the
        // first round.
        ProgramFolder folder;
        Layout layout = standardLayout();
        layout["QZLanguage.so"] = refusing;
        for (const auto& [file, fake] : layout)
            folder.copyFile(qztest::fakeModuleDir() + fake + ".so", file);
        // Drops the previous round's calls, or the count of five below would include them.
        QFile::remove(m_log);

        EXPECT_FALSE(qz::LoadOutsideLibraries(folder.path()));
        const QStringList log = calls();
        // The refusing module is second, but all five handshakes are still made, ending with the
        // utility module.
        EXPECT_EQ(log.size(), 5);
        EXPECT_TRUE(log.last().startsWith("FakeUtility:SetGlobalFunction"));
        EXPECT_EQ(qz::PlaySoundOpen, nullptr) << "no binder may run";
        // Unloads before this round's folder goes out of scope and before the next round loads.
        qz::FreeOutsideLibraries();
    }
}

TEST_F(LoaderTest, OptionalComNameMayBeMissingRequiredOneMayNot)
{
    Layout layout = standardLayout();
    layout["QZCom.so"] = "FakeComWithoutPause";
    install(layout);
    EXPECT_TRUE(qz::LoadOutsideLibraries(m_folder.path()));
    // A missing optional name leaves its pointer null and the load succeeds, so callers must check
    // this pointer before using it.
    EXPECT_EQ(qz::PauseInoutBuffer, nullptr);
    EXPECT_NE(qz::NoIOInoutBuffer, nullptr);
    qz::FreeOutsideLibraries();

    ProgramFolder other;
    layout["QZCom.so"] = "FakeComWithoutRemoteSetDO";
    for (const auto& [file, fake] : layout)
        other.copyFile(qztest::fakeModuleDir() + fake + ".so", file);
    QFile::remove(m_log);
    EXPECT_FALSE(qz::LoadOutsideLibraries(other.path()));
    // Binding comes after the handshakes and before the set-up calls, so a required name that is
    // missing must keep SetProgramPath out of the log.
    EXPECT_FALSE(calls().contains("FakeCommon:SetProgramPath"));
}

TEST_F(LoaderTest, MissingUtilityNameFailsTheLoader)
{
    Layout layout = standardLayout();
    layout["QZUtility.so"] = "FakeUtilityWithoutSelectHolder";
    install(layout);
    EXPECT_FALSE(qz::LoadOutsideLibraries(m_folder.path()));
}

struct SoundSetting {
    const char* name;
    // nullptr means that no QZMain.ini is written.
    const char* programIni;
    const char* expectedCall;
    friend void PrintTo(const SoundSetting& s, std::ostream* os) { *os << s.name; }
};

class SoundSwitchTest : public LoaderTest, public ::testing::WithParamInterface<SoundSetting> {};

TEST_P(SoundSwitchTest, OnlyZeroSilences)
{
    install(standardLayout());
    if (GetParam().programIni)
        m_folder.writeFile("QZMain.ini", GetParam().programIni);
    ASSERT_TRUE(qz::LoadOutsideLibraries(m_folder.path()));
    // Relies on SetSoundStatus being the loader's last call; a set-up step added after it would
    // break this check.
    EXPECT_EQ(calls().last(), GetParam().expectedCall);
}

// The value is compared as text after trimming, not as a number: " 0 " silences, while "00" and
// "no" leave the sound on.
INSTANTIATE_TEST_SUITE_P(
    PlaySound, SoundSwitchTest,
    ::testing::Values(SoundSetting{"Missing", nullptr, "FakeCommon:SetSoundStatus(1)"},
                      SoundSetting{"Zero", "[System]\nPlaySound=0\n", "FakeCommon:SetSoundStatus(0)"},
                      SoundSetting{"ZeroAnyCase", "[SYSTEM]\nplaysound = 0 \n", "FakeCommon:SetSoundStatus(0)"},
                      SoundSetting{"One", "[System]\nPlaySound=1\n", "FakeCommon:SetSoundStatus(1)"},
                      SoundSetting{"Word", "[System]\nPlaySound=no\n", "FakeCommon:SetSoundStatus(1)"},
                      SoundSetting{"DoubleZero", "[System]\nPlaySound=00\n", "FakeCommon:SetSoundStatus(1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, FreeAfterPartialLoadFreesWhatLoadedAndZeroesAll)
{
    Layout layout = standardLayout();
    layout.erase("QZUserRight.so");
    install(layout);
    EXPECT_FALSE(qz::LoadOutsideLibraries(m_folder.path()));
    // Kept because FreeOutsideLibraries zeroes the global; the copy is later only compared, to
    // show that the library is gone. A failed load leaves the modules it did open in g_modules, so
    // the caller still has to free them.
    void* common = qz::g_modules.common;
    ASSERT_TRUE(qz::isLoaded(common));
    EXPECT_FALSE(qz::isLoaded(qz::g_modules.userRight));

    EXPECT_TRUE(qz::FreeOutsideLibraries());
    EXPECT_EQ(qz::g_modules.common, nullptr);
    EXPECT_EQ(qz::g_modules.language, nullptr);
    EXPECT_EQ(qz::g_modules.userRight, nullptr);
    EXPECT_EQ(qz::g_modules.com, nullptr);
    EXPECT_EQ(qz::g_modules.utility, nullptr);
    EXPECT_FALSE(isLoadedFromFolder("QZCommon.so", common));
}

TEST_F(LoaderTest, BindersFailAndClearWithoutAHandle)
{
    install(standardLayout());
    ASSERT_TRUE(qz::LoadOutsideLibraries(m_folder.path()));
    ASSERT_NE(qz::PlaySoundOpen, nullptr);
    // Simulates a module that is not loaded. The binder must report failure and also clear the
    // pointers from the earlier successful binding, so that none stays in use by accident.
    qz::g_modules.common = nullptr;
    EXPECT_FALSE(qz::BindCommonLibrary());
    EXPECT_EQ(qz::PlaySoundOpen, nullptr);
}

TEST_F(LoaderTest, ImportBuildsBindTheirOwnComAndUtilityLists)
{
    Layout layout = standardLayout();
    layout["QZCom.so"] = "FakeComWithoutRemoteSetDO";
    install(layout);
    // Opens the modules by hand, because the loader would reject this com fake for its missing
    // RemoteSetDO and no variant could then be tried.
    void* com = dlopen(QFile::encodeName(m_folder.path() + "QZCom.so").constData(), RTLD_NOW | RTLD_LOCAL);
    void* utility = dlopen(QFile::encodeName(m_folder.path() + "QZUtility.so").constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(com && utility);
    qz::g_modules.com = com;
    qz::g_modules.utility = utility;

    // RemoteSetDO is not in the TORMIX list, so its absence does not matter there.
    EXPECT_FALSE(qz::BindComLibrary(qz::BindingVariant::Standard));
    EXPECT_TRUE(qz::BindComLibrary(qz::BindingVariant::ImportTORMIX));
    EXPECT_EQ(qz::AddInoutBuffer, nullptr) << "names outside the TORMIX list stay unbound";
    EXPECT_NE(qz::DeviceCardDelete, nullptr);

    // The PELVA extras are optional.
    EXPECT_TRUE(qz::BindUtilityLibrary(qz::BindingVariant::ImportPELVA));
    // A missing optional name is left null while the binding as a whole still succeeds.
    EXPECT_EQ(qz::SetDBGridView2, nullptr);
    // Cleared before the dlclose calls, so that FreeOutsideLibraries in TearDown finds no handles
    // to close a second time.
    qz::g_modules = {};
    dlclose(com);
    dlclose(utility);
}

// Only a .dll ending is replaced, in either case; other names come back unchanged.
TEST(LibraryFileName, MapsDllNamesToSharedObjects)
{
    EXPECT_EQ(qz::libraryFileName("QZHolder.dll"), "QZHolder.so");
    EXPECT_EQ(qz::libraryFileName("QZBasic.DLL"), "QZBasic.so");
    EXPECT_EQ(qz::libraryFileName("QZHolder.so"), "QZHolder.so");
    EXPECT_EQ(qz::libraryFileName("Setup.exe"), "Setup.exe");
}

// The real deliverables of the build load and bind together.
TEST(LoaderWithBuiltLibraries, LoadsTheSuitesOwnModules)
{
    ProgramFolder folder;
    // The two ini files come along because the loader takes the language and sound settings from
    // the program folder.
    folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                        "QZMain.ini", "QZLanguage.ini"});
    ASSERT_TRUE(qz::LoadOutsideLibraries(folder.path()));
    EXPECT_STREQ(qz::GetProgramPath(), QFile::encodeName(folder.path()).constData());
    EXPECT_EQ(qz::CheckUtilityFormStatus(), 0);
    // This test has no fixture to clean up after it, so it must unload the libraries itself while
    // the folder still exists.
    EXPECT_TRUE(qz::FreeOutsideLibraries());
}

} // namespace
