// Running menu programs: loading a library once, the handshake, entries, failures and Last Run.
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "ProgramRunner.h"

#include "qz/IniFile.h"
#include "qz/Loader.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSqlDatabase>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

#include <dlfcn.h>

using namespace qzmain;
using qztest::ProgramFolder;

namespace {

// Gives each test its own program folder, an in-memory database and a log in which the test
// plugins' calls can be checked in order. Tests build their menu with makeRunner, run entries by
// index, then compare the calls, message boxes and Last Run.
class ProgramRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZLanguage.ini", "Language"});
        for (const char* plugin : {"TestPlugin", "TestPluginNoLender", "TestPluginNoFormTest"})
            folder.copyFile(qztest::fakeModuleDir() + plugin + ".so", QString(plugin) + ".so");
        log = folder.path() + "plugin.log";
        // Set before any plugin is loaded, and calls() reads the same path back.
        setenv("QZ_PLUGIN_LOG", QFile::encodeName(log).constData(), 1);
        ASSERT_TRUE(qz::LoadOutsideLibraries(folder.path()));
        connection = QSqlDatabase::addDatabase("QSQLITE", "runner_test");
        connection.setDatabaseName(":memory:");
        ASSERT_TRUE(connection.open());
    }
    void TearDown() override
    {
        // The runner holds a pointer to the connection, so it goes first, while the connection is
        // still open.
        runner.reset();
        connection.close();
        // Qt expects no QSqlDatabase copy to be left when a connection is removed, so the member
        // is overwritten with an empty one beforehand.
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase("runner_test");
        qz::FreeOutsideLibraries();
        unsetenv("QZ_PLUGIN_LOG");
    }

    // A table of one main group, one sub group and the given programs.
    ProgramRunner& makeRunner(const std::vector<QString>& programs)
    {
        // The two groups take table entries 0 and 1, so the first program is entry 2 and the
        // second entry 3. These are the indexes that tests pass to RunProgram.
        std::map<QString, QString> keys = {{"Main-01", "1,TestM,"}, {"Sub-01-01", "1,TestSubM,"}};
        for (size_t i = 0; i < programs.size(); ++i)
            keys[QString::asprintf("Program-01-01-%02d", int(i) + 1)] = programs[i];
        // Absent keys read as empty text. Captions are translated to themselves, so Last Run can
        // be compared with the raw codes, such as "FirstI".
        table.load([&](const QString& key) { return keys.count(key) ? keys[key] : QString(); },
                   [](const QString& code) { return code; });
        runner = std::make_unique<ProgramRunner>(table, folder.path(), &connection);
        return *runner;
    }
    QStringList calls() const
    {
        // A log that doesn't exist means no plugin was called, and yields an empty list.
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& box : script.shown())
            texts << box.messageText;
        return texts;
    }
    QString lastRun(int n) const
    {
        return qz::IniFile::read(folder.path() + "QZMain.ini", "LastRun", QString::asprintf("Program%02d", n));
    }

    // Members are destroyed in reverse order, so the runner, declared last, goes before the table
    // and connection it uses.
    ProgramFolder folder;
    qztest::MessageScript script;
    QString log;
    QSqlDatabase connection;
    ProgramTable table;
    std::unique_ptr<ProgramRunner> runner;
};

// Both spellings, ".dll" and ".so", lead to the same library file. The two handshake calls are
// expected once, before the first entry, and not again for the second program.
TEST_F(ProgramRunnerTest, TwoProgramsOfOneLibraryShareOneHandshake)
{
    ProgramRunner& r = makeRunner({"1,FirstI,TestPlugin.dll,ShowTestForm", "1,SecondI,TestPlugin.so,ShowTestForm"});
    ASSERT_TRUE(r.RunProgram(2));
    table.entries()[3].pictureOrFile = "TestPlugin.dll"; // same File text as the first entry
    ASSERT_TRUE(r.RunProgram(3));
    EXPECT_EQ(calls(), QStringList({"TestPlugin:SetGlobalFunction", "TestPlugin:SetADOConnection",
                                    "TestPlugin:ShowTestForm", "TestPlugin:ShowTestForm"}));
    // Last Run lists the newest first: SecondI ran last and takes Program01, pushing FirstI to
    // Program02.
    EXPECT_EQ(lastRun(1), "SecondI");
    EXPECT_EQ(lastRun(2), "FirstI");
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(ProgramRunnerTest, OpenWindowsAreSeenThroughTheLibrarysFormTest)
{
    ProgramRunner& r = makeRunner({"1,FirstI,TestPlugin.dll,ShowTestForm"});
    EXPECT_FALSE(r.AnyProgramFormOpen());
    ASSERT_TRUE(r.RunProgram(2));
    EXPECT_TRUE(r.AnyProgramFormOpen());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TfrmPluginTest")
            w->close();
    // No event loop runs in the test, so deferred deletions have to be delivered by hand before
    // the library is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(r.AnyProgramFormOpen());
}

// One failing menu program, with the boxes and plugin calls it must leave behind. PrintTo makes
// gtest show the case's name instead of the raw bytes of the struct.
struct Failure {
    const char* name;
    const char* program;
    QStringList expectedBoxes;
    QStringList expectedCalls;
    friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
};

class ProgramRunnerFailures : public ProgramRunnerTest, public ::testing::WithParamInterface<Failure> {};

// The program is always entry 2. Comparing whole lists also catches an extra message box or a call
// made after the failure.
TEST_P(ProgramRunnerFailures, AreReportedAndLeaveLastRunAlone)
{
    ProgramRunner& r = makeRunner({GetParam().program});
    EXPECT_FALSE(r.RunProgram(2));
    EXPECT_EQ(shownTexts(), GetParam().expectedBoxes);
    EXPECT_EQ(calls(), GetParam().expectedCalls);
    EXPECT_TRUE(lastRun(1).isEmpty());
}

// The expected calls show how far each run gets. A missing file stops before any call, and a
// missing SetADOConnection stops after SetGlobalFunction. Without CheckFormStatus both handshake
// calls have happened but the entry isn't reached. Only EntryReturnsZero logs the entry itself. A
// path leading out of the folder gives the same box as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRunnerFailures,
    ::testing::Values(
        Failure{"MissingFile", "1,P,NoSuch.dll,Show", {"Program file not found."}, {}},
        Failure{"OutsideTheProgramFolder", "1,P,../TestPlugin.so,ShowTestForm", {"Program file not found."}, {}},
        Failure{"MissingEntry", "1,P,TestPlugin.dll,NoSuchEntry", {"TestPlugin.dll NoSuchEntry load error!"},
                {"TestPlugin:SetGlobalFunction", "TestPlugin:SetADOConnection"}},
        Failure{"EntryReturnsZero", "1,P,TestPlugin.dll,FailingEntry", {"TestPlugin.dll FailingEntry run error!"},
                {"TestPlugin:SetGlobalFunction", "TestPlugin:SetADOConnection", "TestPlugin:FailingEntry"}},
        Failure{"NoConnectionHandshake", "1,P,TestPluginNoLender.dll,ShowTestForm",
                {"TestPluginNoLender.dll SetADOConnection load error!"}, {"TestPluginNoLender:SetGlobalFunction"}},
        Failure{"NoFormTest", "1,P,TestPluginNoFormTest.dll,ShowTestForm",
                {"TestPluginNoFormTest.dll CheckFormStatus load Error!"},
                {"TestPluginNoFormTest:SetGlobalFunction", "TestPluginNoFormTest:SetADOConnection"}},
        Failure{"MissingExecutable", "1,P,NoSuchTool.exe,", {"NoSuchTool.exe run error!"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The menu says "tool.exe" while the folder holds "tool", so the run succeeds only if the suffix
// is dropped.
TEST_F(ProgramRunnerTest, ExecutableStartsFromTheProgramFolderWithoutTheSuffix)
{
    folder.writeFile("tool", "#!/bin/sh\ntouch \"$(dirname \"$0\")/tool-ran\"\n");
    // The script can't be started without the execute permission.
    QFile::setPermissions(folder.path() + "tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRunner& r = makeRunner({"1,ToolB,tool.exe,"});
    EXPECT_TRUE(r.RunProgram(2));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(lastRun(1).isEmpty()) << "separate programs do not enter Last Run";
}

// FailingEntry is used because a library stays loaded after its entry fails, and no test window is
// left open when it is unloaded. The results of these two runs are therefore ignored.
TEST_F(ProgramRunnerTest, GroupsDoNotRunAndLibrariesUnloadOnce)
{
    ProgramRunner& r = makeRunner({"1,FirstI,TestPlugin.dll,FailingEntry", "1,SecondI,TestPlugin.dll,FailingEntry"});
    EXPECT_FALSE(r.RunProgram(0));
    EXPECT_FALSE(r.RunProgram(1));
    r.RunProgram(2);
    r.RunProgram(3);
    void* module = table.entries()[2].module;
    ASSERT_NE(module, nullptr);
    // Both entries hold the same handle, so unloading has to clear it in each of them, not just in
    // the entry that loaded it.
    EXPECT_EQ(table.entries()[3].module, module);
    r.UnloadPrograms();
    EXPECT_EQ(table.entries()[2].module, nullptr);
    EXPECT_EQ(table.entries()[3].module, nullptr);
    // RTLD_NOLOAD returns a handle only if the library is still in memory and never loads it, so
    // null means that no reference was left.
    void* again = dlopen(QFile::encodeName(folder.path() + "TestPlugin.so").constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(again, nullptr) << "the library was freed";
}

} // namespace
