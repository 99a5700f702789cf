// QZCommon: the program folder, the names of the suite's ini files and the sound cues.
#include "qz/ExportText.h"
#include "ProgramFiles.h"
#include "SoundPlayer.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <type_traits>

using qz::common::ProgramFiles;
using qz::common::SoundPlayer;
using qz::platform::keptText;
using qz::platform::textArgument;

namespace {
// The lent main connection; this library runs no queries, it only keeps the handle.
QSqlDatabase* g_connection = nullptr;

// Converts the cue name from Latin-1 and hands it to the shared player, which looks for a .wav of
// that name in the Sound folder. The macro-made exports below go through here.
void playCue(const char* cue)
{
    qz::guarded([&] { SoundPlayer::instance().playCue(QString::fromLatin1(cue)); });
}

// Common path of the four ini setters, which differ only in the slot they pass. A name such as
// "C:\Suite\My.ini" is stored as "My.ini".
void setIniName(ProgramFiles::Ini ini, const char* fileName)
{
    qz::guarded([&] { ProgramFiles::instance().setIniName(ini, textArgument(fileName)); });
}
} // namespace

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* utility, int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}

// Stores the pointer and nothing more: this code never deletes it, and a later call replaces the
// earlier handle. The result is 1 for every argument, null included.
QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    g_connection = connection;
    return 1;
}

// The token is used twice, pasted into the function name and turned into text. QZ_CUE_EXPORT(Open)
// defines PlaySoundOpen, which plays Sound/Open.wav, so the token must be spelled like the sound
// file.
#define QZ_CUE_EXPORT(cue)                                                                         \
    QZ_EXPORT void PlaySound##cue() { playCue(#cue); }                                             \
    QZ_CHECK_EXPORT(PlaySound##cue);

QZ_CUE_EXPORT(Open)
QZ_CUE_EXPORT(Ok)
QZ_CUE_EXPORT(Error)
QZ_CUE_EXPORT(Click)
QZ_CUE_EXPORT(Close)
QZ_CUE_EXPORT(Question)
QZ_CUE_EXPORT(Start)
QZ_CUE_EXPORT(Exit)
QZ_CUE_EXPORT(Login)
QZ_CUE_EXPORT(Logout)
QZ_CUE_EXPORT(Recycle)
QZ_CUE_EXPORT(Minimize)
QZ_CUE_EXPORT(Maximize)
QZ_CUE_EXPORT(Clock)
#undef QZ_CUE_EXPORT

QZ_EXPORT void PlaySoundFile(const char* fileName)
{
    qz::guarded([&] { SoundPlayer::instance().playFile(textArgument(fileName)); });
}
QZ_CHECK_EXPORT(PlaySoundFile);

// Shares a single loop with PlayAlarm, so a start that gets through ends whatever was looping
// before.
QZ_EXPORT void PlaySoundFileLoop(const char* fileName)
{
    qz::guarded([&] { SoundPlayer::instance().playFileLoop(textArgument(fileName)); });
}
QZ_CHECK_EXPORT(PlaySoundFileLoop);

QZ_EXPORT void PlayAlarm()
{
    qz::guarded([] { SoundPlayer::instance().playAlarm(); });
}
QZ_CHECK_EXPORT(PlayAlarm);

// Ends a loop begun by PlaySoundFileLoop as well as the alarm, and returns only once the loop
// thread has finished. Sounds played once run on.
QZ_EXPORT void StopAlarm()
{
    qz::guarded([] { SoundPlayer::instance().stopLoop(); });
}
QZ_CHECK_EXPORT(StopAlarm);

QZ_EXPORT void SetSoundStatus(int status)
{
    // Non-zero, negative values included, switches sound on. The switch is read when a sound is
    // requested, so 0 leaves a running loop playing until StopAlarm.
    SoundPlayer::instance().setEnabled(status != 0);
}
QZ_CHECK_EXPORT(SetSoundStatus);

// Moves the base folder of the ini files and the sounds alike. Paths are joined on request, so
// this may be called before or after the ini names are set.
QZ_EXPORT void SetProgramPath(const char* path)
{
    qz::guarded([&] { ProgramFiles::instance().setProgramPath(textArgument(path)); });
}
QZ_CHECK_EXPORT(SetProgramPath);

QZ_EXPORT const char* GetProgramPath()
{
    // One buffer per thread and per getter, so a call on another thread or to another getter does
    // not overwrite this text.
    thread_local QByteArray text;
    return keptText(text, [] { return ProgramFiles::instance().programPath(); });
}
QZ_CHECK_EXPORT(GetProgramPath);

QZ_EXPORT void SetProgramIniFile(const char* fileName)
{
    setIniName(ProgramFiles::Ini::Program, fileName);
}
QZ_CHECK_EXPORT(SetProgramIniFile);

QZ_EXPORT void SetLanguageIniFile(const char* fileName)
{
    setIniName(ProgramFiles::Ini::Language, fileName);
}
QZ_CHECK_EXPORT(SetLanguageIniFile);

QZ_EXPORT void SetMenuIniFile(const char* fileName)
{
    setIniName(ProgramFiles::Ini::Menu, fileName);
}
QZ_CHECK_EXPORT(SetMenuIniFile);

QZ_EXPORT void SetMenuAllIniFile(const char* fileName)
{
    setIniName(ProgramFiles::Ini::MenuAll, fileName);
}
QZ_CHECK_EXPORT(SetMenuAllIniFile);

QZ_EXPORT const char* GetProgramIniFile()
{
    thread_local QByteArray text;
    return keptText(text, [] { return ProgramFiles::instance().iniFile(ProgramFiles::Ini::Program); });
}
QZ_CHECK_EXPORT(GetProgramIniFile);

QZ_EXPORT const char* GetLanguageIniFile()
{
    thread_local QByteArray text;
    return keptText(text, [] { return ProgramFiles::instance().iniFile(ProgramFiles::Ini::Language); });
}
QZ_CHECK_EXPORT(GetLanguageIniFile);

QZ_EXPORT const char* GetMenuIniFile()
{
    thread_local QByteArray text;
    return keptText(text, [] { return ProgramFiles::instance().iniFile(ProgramFiles::Ini::Menu); });
}
QZ_CHECK_EXPORT(GetMenuIniFile);

QZ_EXPORT const char* GetMenuAllIniFile()
{
    thread_local QByteArray text;
    return keptText(text, [] { return ProgramFiles::instance().iniFile(ProgramFiles::Ini::MenuAll); });
}
QZ_CHECK_EXPORT(GetMenuAllIniFile);
