// The one step that replaces a file: a save the disk cannot hold leaves the earlier file as it
// was and names the system's reason; a save that succeeds keeps what the file was.
#include "FileSizeLimit.h"
#include "ProgramFolder.h"

#include "qz/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using qz::saveFile;
using qztest::ProgramFolder;

namespace {

mode_t fileMode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A file smaller than the write buffer of a file device (16 KB), whose failed write used to show
// only when the buffer was flushed, and one larger than it.
TEST(SaveFile, ASaveTheDiskCannotHoldKeepsTheEarlierFileAndNamesTheSystemsReason)
{
    const struct {
        const char* name;
        QByteArray earlier;
        QByteArray content;
        qint64 limit;
    } cases[] = {
        {"250 bytes over 300", QByteArray(300, 'a'), QByteArray(250, 'b'), 100},
        {"64 KB over 300 bytes", QByteArray(300, 'a'), QByteArray(64 * 1024, 'b'), 20 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        folder.writeFile("Month.xml", c.earlier);
        QString reason;
        bool saved = true;
        {
            qztest::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            saved = saveFile(folder.path() + "Month.xml", c.content, &reason);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(folder.readFile("Month.xml"), c.earlier);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"Month.xml"}) << "nothing left beside it";
    }
}

TEST(SaveFile, AFileThatCannotBeWrittenIsNamedAndLeftAsItWas)
{
    ProgramFolder folder;
    QString reason;
    EXPECT_FALSE(saveFile(folder.path() + "gone/Month.xml", "x", &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(saveFile(QString(), "x", &reason));
    EXPECT_EQ(reason, "No such file or directory");

    folder.writeFile("Locked.ini", "[A]\n");
    ASSERT_TRUE(QFile::setPermissions(folder.path() + "Locked.ini", QFileDevice::ReadOwner));
    if (::geteuid() != 0) { // the superuser writes whatever the mode says
        EXPECT_FALSE(saveFile(folder.path() + "Locked.ini", "[B]\n", &reason));
        EXPECT_EQ(reason, "Permission denied");
        EXPECT_EQ(folder.readFile("Locked.ini"), "[A]\n");
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"Locked.ini"});
}

TEST(SaveFile, AReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt)
{
    ProgramFolder folder;
    const mode_t before = ::umask(022);
    ASSERT_TRUE(saveFile(folder.path() + "new.txt", "new"));
    folder.writeFile("shared.txt", "old");
    ASSERT_TRUE(QFile::setPermissions(folder.path() + "shared.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup));
    ASSERT_TRUE(saveFile(folder.path() + "shared.txt", "replaced"));
    ASSERT_TRUE(saveFile(folder.path() + "secret.txt", "key", nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ::umask(before);
    EXPECT_EQ(fileMode(folder.path() + "new.txt"), 0644u);
    EXPECT_EQ(fileMode(folder.path() + "shared.txt"), 0640u);
    EXPECT_EQ(fileMode(folder.path() + "secret.txt"), 0600u);
    EXPECT_EQ(folder.readFile("shared.txt"), "replaced");

    ASSERT_TRUE(QFile::link(folder.path() + "shared.txt", folder.path() + "link.txt"));
    ASSERT_TRUE(saveFile(folder.path() + "link.txt", "through the link"));
    EXPECT_TRUE(QFileInfo(folder.path() + "link.txt").isSymLink());
    EXPECT_EQ(folder.readFile("shared.txt"), "through the link");
}

} // namespace
