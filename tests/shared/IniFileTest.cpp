// The ini class against the behaviour of Windows private-profile files.
#include "FileSizeLimit.h"
#include "ProgramFolder.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qz::IniFile;
using qztest::ProgramFolder;

namespace {

const QByteArray kSample = "; settings of the main program\n"
                           "[System]\n"
                           "PlaySound = 0 \n"
                           "Title=Kelmar \"Main\", site=1; not a comment\n"
                           "\n"
                           "[Database]\n"
                           "DatabaseType=2\n"
                           "databasetype=9\n"
                           "; trailing comment\n"
                           "[system]\n"
                           "PlaySound=1\n";

TEST(IniFile, ReadsLikePrivateProfileFiles)
{
    ProgramFolder folder;
    folder.writeFile("QZMain.ini", kSample);
    IniFile ini(folder.path() + "QZMain.ini");

    EXPECT_EQ(ini.value("SYSTEM", "playsound"), "0") << "case-insensitive, trimmed, first section wins";
    EXPECT_EQ(ini.value("System", "Title"), "Kelmar \"Main\", site=1; not a comment") << "raw value";
    EXPECT_EQ(ini.value("Database", "DatabaseType"), "2") << "first duplicate key wins";
    EXPECT_EQ(ini.value("Database", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.value("Nowhere", "PlaySound", "dflt"), "dflt");
    EXPECT_FALSE(ini.contains("Database", "DatabaseName"));
    EXPECT_EQ(ini.sections(), QStringList({"System", "Database"}));
    EXPECT_EQ(ini.keys("database"), QStringList({"DatabaseType"}));
    EXPECT_EQ(IniFile::read(folder.path() + "missing.ini", "A", "B", "x"), "x");
}

TEST(IniFile, WritesInPlaceAndKeepsCommentsAndOrder)
{
    ProgramFolder folder;
    folder.writeFile("QZMain.ini", kSample);
    const QString path = folder.path() + "QZMain.ini";
    IniFile ini(path);
    ini.setValue("system", "PLAYSOUND", "1");      // replaces the existing line
    ini.setValue("Database", "DatabaseName", "K"); // appended after the section's last line
    ini.setValue("AutoImport", "Period", "120");   // new section at the end
    ini.removeKey("System", "Title");
    ASSERT_TRUE(ini.save());

    EXPECT_EQ(folder.readFile("QZMain.ini"), "; settings of the main program\n"
                                             "[System]\n"
                                             "PLAYSOUND=1\n"
                                             "\n"
                                             "[Database]\n"
                                             "DatabaseType=2\n"
                                             "databasetype=9\n"
                                             "; trailing comment\n"
                                             "DatabaseName=K\n"
                                             "[system]\n"
                                             "PlaySound=1\n"
                                             "\n"
                                             "[AutoImport]\n"
                                             "Period=120\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"QZMain.ini"}))
        << "no temporary file left behind";
}

// The program ini holds the database connection: a save the disk cannot hold keeps the file the
// programs start from, and says why it failed.
TEST(IniFile, ASaveTheDiskCannotHoldKeepsTheProgramIniAndNamesTheReason)
{
    ProgramFolder folder;
    folder.writeFile("QZMain.ini", kSample);
    IniFile ini(folder.path() + "QZMain.ini");
    ini.setValue("Database", "DatabaseName", "KELMAR");
    QString error;
    bool saved = true;
    {
        qztest::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        saved = ini.save(&error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(folder.readFile("QZMain.ini"), kSample);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"QZMain.ini"}));
}

TEST(IniFile, KeepsWindowsLineEndsAndSetsPermissions)
{
    ProgramFolder folder;
    folder.writeFile("a.ini", "[A]\r\nx=1\r\n");
    IniFile ini(folder.path() + "a.ini");
    EXPECT_EQ(ini.value("A", "x"), "1");
    ini.setValue("A", "y", "2");
    ini.setFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(folder.readFile("a.ini"), "[A]\r\nx=1\r\ny=2\r\n");
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder.path() + "a.ini").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(IniFile, OneCallWriteCreatesTheFile)
{
    ProgramFolder folder;
    const QString path = folder.path() + "new.ini";
    ASSERT_TRUE(IniFile::write(path, "System", "Language", "CHT"));
    EXPECT_EQ(IniFile::read(path, "system", "language"), "CHT");
    EXPECT_EQ(folder.readFile("new.ini"), "[System]\nLanguage=CHT\n");
    EXPECT_FALSE(IniFile::write(folder.path() + "no/such/dir/x.ini", "A", "B", "C"));
}

mode_t fileMode(const QString& path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(IniFile, NewFilesAreOwnerOnlyAndExistingFilesKeepTheirMode)
{
    ProgramFolder folder;
    const mode_t before = umask(022);
    ASSERT_TRUE(IniFile::write(folder.path() + "QZMain.ini", "Database", "DatabasePassword", "ABCD"));
    folder.writeFile("Shared.ini", "[A]\nx=1\n");
    ASSERT_TRUE(QFile::setPermissions(folder.path() + "Shared.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(IniFile::write(folder.path() + "Shared.ini", "A", "y", "2"));
    umask(before);
    EXPECT_EQ(fileMode(folder.path() + "QZMain.ini"), 0600u);
    EXPECT_EQ(fileMode(folder.path() + "Shared.ini"), 0644u);
}

TEST(IniFile, TheProgramIniIsOwnerOnlyAfterEveryWrite)
{
    // Written with an old mode, as a copy or an older installation left it, and rewritten.
    ProgramFolder folder;
    const mode_t before = umask(022);
    folder.writeFile("QZMain.ini", "[Database]\nDatabasePassword=ABCD\n");
    ASSERT_TRUE(QFile::setPermissions(folder.path() + "QZMain.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(IniFile::write(folder.path() + "QZMain.ini", "System", "PlaySound", "1"));
    EXPECT_EQ(fileMode(folder.path() + "QZMain.ini"), 0600u);
    IniFile ini(folder.path() + "QZMain.ini");
    ini.setValue("Database", "DatabasePassword", "EF01");
    ASSERT_TRUE(ini.save());
    umask(before);
    EXPECT_EQ(fileMode(folder.path() + "QZMain.ini"), 0600u) << "kept across the atomic rewrite";
    EXPECT_EQ(IniFile::read(folder.path() + "QZMain.ini", "Database", "DatabasePassword"), "EF01");

    // The program folder the build lays out.
    EXPECT_EQ(fileMode(qztest::appDir() + "QZMain.ini"), 0600u);
}

TEST(IniFile, OnlyRegularFilesWithinTheLimitAreReadAndAnUnreadFileIsNeverOverwritten)
{
    ProgramFolder folder;
    IniFile device;
    QString error;
    EXPECT_FALSE(device.load("/dev/zero", &error));
    EXPECT_TRUE(error.contains("regular")) << error.toStdString();

    const QByteArray big = "[A]\nx=1\n" + QByteArray(2000, ';') + "\n";
    folder.writeFile("big.ini", big);
    IniFile limited;
    EXPECT_FALSE(limited.load(folder.path() + "big.ini", &error, 1000));
    limited.setValue("A", "x", "2");
    EXPECT_FALSE(limited.save(&error));
    EXPECT_EQ(folder.readFile("big.ini"), big);

    IniFile whole;
    ASSERT_TRUE(whole.load(folder.path() + "big.ini"));
    EXPECT_EQ(whole.value("A", "x"), "1");
}

// A program of its own: body runs in a child process, which ends with body's result.
pid_t startProgram(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    return child;
}

int waitStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The collector and the main program set keys of the program ini at the same time: the collector
// one key per write, a window through the ini it loaded once and saves after each change. They
// are two programs, or two threads of one when the main program has loaded the device library.
// Every key either of them set is in the file afterwards, and so is what was there before.
TEST(IniFile, TwoProgramsSettingKeysOfOneIniKeepEachOthersKeys)
{
    constexpr int kKeys = 100;
    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads ? "two threads" : "two programs");
        ProgramFolder folder;
        folder.writeFile("QZMain.ini", kSample);
        const QString path = folder.path() + "QZMain.ini";
        const std::function<int()> writers[] = {
            [&] {
                for (int i = 0; i < kKeys; ++i)
                    if (!IniFile::write(path, "Collector", QStringLiteral("Key%1").arg(i), QString::number(i)))
                        return 1;
                return 0;
            },
            [&] {
                IniFile ini(path);
                for (int i = 0; i < kKeys; ++i) {
                    ini.setValue("Window", QStringLiteral("Key%1").arg(i), QString::number(i));
                    if (!ini.save())
                        return 1;
                }
                return 0;
            }};
        int results[2] = {-1, -1};
        if (threads) {
            std::thread collector([&] { results[0] = writers[0](); });
            results[1] = writers[1]();
            collector.join();
        } else {
            const pid_t collector = startProgram(writers[0]);
            const pid_t window = startProgram(writers[1]);
            for (auto [child, result] : {std::pair{collector, &results[0]}, std::pair{window, &results[1]}}) {
                const int status = waitStatus(child);
                *result = WIFEXITED(status) ? WEXITSTATUS(status) : status;
            }
        }
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(results[1], 0);

        const IniFile ini(path);
        for (const char* section : {"Collector", "Window"}) {
            QStringList lost;
            for (int i = 0; i < kKeys; ++i)
                if (ini.value(section, QStringLiteral("Key%1").arg(i)) != QString::number(i))
                    lost << QString::number(i);
            EXPECT_TRUE(lost.isEmpty()) << section << " lost " << lost.size() << " keys: " << lost.join(u' ').toStdString();
        }
        EXPECT_EQ(ini.value("System", "Title"), "Kelmar \"Main\", site=1; not a comment");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"QZMain.ini"}));
    }
}

// A save of file killed while it writes its new content: its writes go beyond a file-size limit
// with the signal at its default, so the system ends the program in the middle of the write. The
// file it left beside file.
QString leftoverOfAKilledSave(const QString& file)
{
    const QDir folder = QFileInfo(file).dir();
    const QStringList listed = folder.entryList(QDir::Files);
    const QSet<QString> before(listed.begin(), listed.end());
    const int status = waitStatus(startProgram([&] {
        const rlimit limited{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limited);
        std::signal(SIGXFSZ, SIG_DFL);
        IniFile::write(file, "Import", "Sources", QString(64 * 1024, u'x'));
        return 0;
    }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    QStringList partial;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files))
        if (!before.contains(info.fileName()) && info.size() > 0)
            partial << info.fileName();
    EXPECT_EQ(partial.size(), 1) << partial.join(u' ').toStdString();
    return partial.value(0);
}

void makeOld(const QString& file)
{
    const std::time_t twoHoursAgo = std::time(nullptr) - 2 * 3600;
    const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

// A save killed midway leaves its new content beside the file. A later save of that file removes
// such a leftover once it is old enough to be no save in progress; a fresh one, the leftovers of
// another file's saves and files of other names stay, those too that a user named like a save's
// (copies kept as "QZMain.ini.save-backup" or "QZMain.ini.save-2023").
TEST(IniFile, ALeftoverOfAKilledSaveIsRemovedByALaterSaveOnceItIsOld)
{
    ProgramFolder folder;
    folder.writeFile("QZMain.ini", kSample);
    folder.writeFile("QZList.ini", "[List]\n");
    const QStringList usersFiles{"QZMain.ini.bak", "QZMain.ini.save-backup", "QZMain.ini.save-2023"};
    for (const QString& name : usersFiles)
        folder.writeFile(name, kSample);
    const QString path = folder.path() + "QZMain.ini";
    const QString old = leftoverOfAKilledSave(path);
    const QString otherFiles = leftoverOfAKilledSave(folder.path() + "QZList.ini");
    for (const QString& name : QStringList{old, otherFiles} + usersFiles)
        makeOld(folder.path() + name);
    const QString fresh = leftoverOfAKilledSave(path);
    ASSERT_FALSE(old.isEmpty() || otherFiles.isEmpty() || fresh.isEmpty());
    EXPECT_EQ(folder.readFile("QZMain.ini"), kSample);

    ASSERT_TRUE(IniFile::write(path, "System", "PlaySound", "1"));
    EXPECT_FALSE(folder.exists(old)) << old.toStdString();
    for (const QString& name : QStringList{fresh, otherFiles, QStringLiteral("QZList.ini")} + usersFiles)
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    for (const QString& name : usersFiles)
        EXPECT_EQ(folder.readFile(name), kSample) << name.toStdString();
    EXPECT_EQ(IniFile::read(path, "System", "PlaySound"), "1");
}

} // namespace
