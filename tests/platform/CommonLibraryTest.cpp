// QZCommon through its exports: program path, ini file names, the sound switch and the
// program-folder check of sound files. Sounds are observed through QZ_SOUND_LOG.
#include "PlatformLibraries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qztest::CommonApi;

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    // Keeps the pointer, not a copy of the name, so the name must outlive the object; the string
    // literals used in these tests do.
    ScopedEnvironment(const char* name, const QString& value) : m_name(name)
    {
        qputenv(m_name, QFile::encodeName(value));
    }
    // Unsets the variable instead of restoring an earlier value, so a value set before the object
    // was made is lost.
    ~ScopedEnvironment() { qunsetenv(m_name); }

private:
    const char* m_name;
};

class CommonLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qztest::copyPlatformLibraries(folder);
        // Built after the copy, because it is given the folder that the libraries were just copied
        // into.
        libraries = std::make_unique<qztest::PlatformLibraries>(folder);
    }

    const CommonApi& common() const { return libraries->common; }
    QString text(const char* exported) const { return QString::fromUtf8(exported); }
    // Returns one entry per non-empty line, in the order written. Tests delete the log to start
    // afresh, so a missing file has to read as empty here.
    QStringList loggedSounds() const
    {
        const QByteArray log = folder.readFile(QStringLiteral("sound.log"));
        return QString::fromUtf8(log).split(u'\n', Qt::SkipEmptyParts);
    }

    qztest::ProgramFolder folder;
    // Declared after folder, so it is destroyed first, while the folder it was built from still
    // exists.
    std::unique_ptr<qztest::PlatformLibraries> libraries;
};

TEST_F(CommonLibraryTest, ProgramPathAlwaysEndsWithSlash)
{
    const QString path = folder.path();
    // The same folder with and without its last character, the slash: "/a/b/" and "/a/b" must both
    // read back as "/a/b/".
    for (const QString& given : {path, path.chopped(1)}) {
        SCOPED_TRACE(given.toStdString());
        common().SetProgramPath(given.toUtf8().constData());
        EXPECT_EQ(text(common().GetProgramPath()), path);
    }
}

TEST_F(CommonLibraryTest, IniFilesAreProgramPathPlusName)
{
    struct Case {
        const char* name;
        void (*set)(const char*);
        const char* (*get)();
        QString defaultName;
    };
    const CommonApi& api = common();
    const Case cases[] = {
        {"program", api.SetProgramIniFile, api.GetProgramIniFile, QStringLiteral("QZMain.ini")},
        {"language", api.SetLanguageIniFile, api.GetLanguageIniFile, QStringLiteral("QZLanguage.ini")},
        {"menu", api.SetMenuIniFile, api.GetMenuIniFile, QStringLiteral("QZMenuKTR.ini")},
        {"menu all", api.SetMenuAllIniFile, api.GetMenuAllIniFile, QStringLiteral("QZMenuAllKTR.ini")},
    };
    const QString path = folder.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before any set call, so this is the name in force from the start.
        EXPECT_EQ(text(c.get()), path + c.defaultName);
        c.set("Other.ini");
        EXPECT_EQ(text(c.get()), path + QStringLiteral("Other.ini"));
        // Only the file name counts, so the file stays in the program folder.
        c.set("../elsewhere/Moved.ini");
        EXPECT_EQ(text(c.get()), path + QStringLiteral("Moved.ini"));
        // An empty name brings the default back. It follows "Moved.ini", so a setter that ignored
        // the empty name would fail here.
        c.set("");
        EXPECT_EQ(text(c.get()), path + c.defaultName);
    }
}

TEST_F(CommonLibraryTest, SoundSwitchDecidesWhetherAnythingPlays)
{
    const ScopedEnvironment log("QZ_SOUND_LOG", folder.path() + QStringLiteral("sound.log"));
    struct Sound {
        std::function<void()> play;
        QString logged;
    };
    const CommonApi& api = common();
    // Holds plain exports and lambdas alike; the lambdas supply the file name that the two file
    // functions need.
    const std::vector<Sound> sounds = {
        {api.PlaySoundOpen, QStringLiteral("Open")},
        {api.PlaySoundOk, QStringLiteral("Ok")},
        {api.PlaySoundError, QStringLiteral("Error")},
        {api.PlaySoundClick, QStringLiteral("Click")},
        {api.PlaySoundClose, QStringLiteral("Close")},
        {api.PlaySoundQuestion, QStringLiteral("Question")},
        {api.PlaySoundStart, QStringLiteral("Start")},
        {api.PlaySoundExit, QStringLiteral("Exit")},
        {api.PlaySoundLogin, QStringLiteral("Login")},
        {api.PlaySoundLogout, QStringLiteral("Logout")},
        {api.PlaySoundRecycle, QStringLiteral("Recycle")},
        {api.PlaySoundMinimize, QStringLiteral("Minimize")},
        {api.PlaySoundMaximize, QStringLiteral("Maximize")},
        {api.PlaySoundClock, QStringLiteral("Clock")},
        {[&] { api.PlaySoundFile("Sound/Bell.wav"); }, QStringLiteral("File:Sound/Bell.wav")},
        {[&] { api.PlaySoundFileLoop("Sound/Bell.wav"); }, QStringLiteral("Loop:Sound/Bell.wav")},
        {api.PlayAlarm, QStringLiteral("Alarm")},
    };
    // Filled in playing order, so the comparison fails on a missing, doubled or reordered log
    // line.
    QStringList expected;
    for (const Sound& sound : sounds) {
        sound.play();
        expected << sound.logged;
    }
    // Has no entry in the expected list, so stopping the alarm must not log anything.
    api.StopAlarm();
    EXPECT_EQ(loggedSounds(), expected) << "sounds are on until switched off";

    // Clears the lines logged so far; otherwise the check for silence below would see them.
    QFile::remove(folder.path() + QStringLiteral("sound.log"));
    api.SetSoundStatus(0);
    for (const Sound& sound : sounds)
        sound.play();
    EXPECT_TRUE(loggedSounds().isEmpty());

    api.SetSoundStatus(1);
    api.PlaySoundOk();
    // Exactly one entry also shows that the sounds requested while the switch was off were not
    // kept and played later.
    EXPECT_EQ(loggedSounds(), QStringList{QStringLiteral("Ok")});
}

TEST_F(CommonLibraryTest, PlaySoundFileRefusesFilesOutsideTheProgramFolder)
{
    const ScopedEnvironment log("QZ_SOUND_LOG", folder.path() + QStringLiteral("sound.log"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString outsideFile = outside.filePath(QStringLiteral("outside.wav"));
    QFile outsideSound(outsideFile);
    // Opening for writing creates the file, so the link made below has an existing target.
    ASSERT_TRUE(outsideSound.open(QIODevice::WriteOnly));
    outsideSound.close();
    // The link's own path lies in the program folder but its target does not, so comparing path
    // text alone would accept it.
    ASSERT_TRUE(QFile::link(outsideFile, folder.path() + QStringLiteral("Linked.wav")));

    struct Case {
        QString name;
        QString logged; // empty: refused
    };
    // Accepted names are logged relative to the program folder, with forward slashes and ".."
    // resolved: "Sound/../Bell.wav" becomes "Bell.wav". "Sound/../../outside.wav" climbs one level
    // above the folder and is refused.
    const Case cases[] = {
        {QStringLiteral("Sound/Bell.wav"), QStringLiteral("File:Sound/Bell.wav")},
        {QStringLiteral("Sound\\Bell.wav"), QStringLiteral("File:Sound/Bell.wav")},
        {QStringLiteral("Sound/../Bell.wav"), QStringLiteral("File:Bell.wav")},
        {folder.path() + QStringLiteral("Sound/Bell.wav"), QStringLiteral("File:Sound/Bell.wav")},
        {QStringLiteral("../outside.wav"), {}},
        {QStringLiteral("Sound/../../outside.wav"), {}},
        {outsideFile, {}},
        {QStringLiteral("Linked.wav"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts without a log, so a sound accepted earlier cannot be taken for this
        // one.
        QFile::remove(folder.path() + QStringLiteral("sound.log"));
        // The null QString of the last case arrives as an empty C string, not as a null pointer.
        common().PlaySoundFile(c.name.toUtf8().constData());
        // A refusal needs an empty list; a list holding one empty string would never match, since
        // empty lines are skipped.
        EXPECT_EQ(loggedSounds(), c.logged.isEmpty() ? QStringList() : QStringList{c.logged});
    }
}

} // namespace
