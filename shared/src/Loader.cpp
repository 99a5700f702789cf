/*
 * Opens the program's five libraries, introduces them to each other and fills the function
 * pointers through which the rest of the program calls them. The handles live in g_modules, which
 * loading fills and freeing empties. A load that fails leaves the handles it opened there, for
 * FreeOutsideLibraries to close.
 */
#include "qz/Loader.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <array>

namespace qz {

QString libraryFileName(const QString& name)
{
    // The ending is matched in any case: "QZCom.DLL" gives "QZCom.so"; a name without it passes
    // unchanged.
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        return name.chopped(4) + QLatin1String(".so");
    return name;
}

namespace {

void* openLibrary(const QString& file)
{
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps exports of the same name, such as SetGlobalFunction, apart.
    return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
}

// The utility build for the language: exactly "CHT" or "CHS" (case-sensitive), else the plain one.
QString utilityLibraryName(const QString& programPath)
{
    const QString language =
        IniFile::read(programPath + QLatin1String("QZLanguage.ini"), QStringLiteral("System"),
                      QStringLiteral("Language"))
            .left(49);
    if (language == QLatin1String("CHT"))
        return QStringLiteral("QZUtilityCHT.so");
    if (language == QLatin1String("CHS"))
        return QStringLiteral("QZUtilityCHS.so");
    return QStringLiteral("QZUtility.so");
}

std::array<void*, 5> handlesInOrder()
{
    return {g_modules.common, g_modules.language, g_modules.userRight, g_modules.com,
            g_modules.utility};
}

} // namespace

// File names are appended directly, so programPath must end with a slash.
bool LoadOutsideLibraries(const QString& programPath)
{
    g_modules.common = openLibrary(programPath + QLatin1String("QZCommon.so"));
    g_modules.language = openLibrary(programPath + QLatin1String("QZLanguage.so"));
    g_modules.userRight = openLibrary(programPath + QLatin1String("QZUserRight.so"));
    g_modules.com = openLibrary(programPath + QLatin1String("QZCom.so"));
    g_modules.utility = openLibrary(programPath + utilityLibraryName(programPath));

    const auto handles = handlesInOrder();
    for (void* handle : handles)
        if (!isLoaded(handle))
            return false;

    // All five entry points are looked up before one is called, so a library without it stops the
    // load before handles are passed out.
    std::array<types::SetGlobalFunction_t, 5> handshakes{};
    for (size_t i = 0; i < handles.size(); ++i) {
        handshakes[i] = reinterpret_cast<types::SetGlobalFunction_t>(dlsym(handles[i], "SetGlobalFunction"));
        if (!handshakes[i])
            return false;
    }
    // Every module gets the handles, even after an earlier one failed.
    bool accepted = true;
    for (types::SetGlobalFunction_t handshake : handshakes) {
        const int result = handshake(g_modules.common, g_modules.language, g_modules.userRight,
                                     g_modules.com, g_modules.utility, 0);
        // Only the lowest bit counts: 1 and 3 accept, 0 and 2 refuse.
        accepted = accepted && (result & 1);
    }
    if (!accepted)
        return false;

    if (!BindCommonLibrary() || !BindLanguageLibrary() || !BindUserRightLibrary()
        || !BindComLibrary() || !BindUtilityLibrary())
        return false;

    // The calls from here on go through pointers the binding above has set, so they cannot move
    // before it.
    SetProgramPath(QFile::encodeName(programPath).constData());
    LoadLanguage();
    GetDESKey();

    const QString programIni = QString::fromUtf8(GetProgramIniFile());
    const QString playSound =
        IniFile::read(programIni, QStringLiteral("System"), QStringLiteral("PlaySound"), QStringLiteral("1"))
            .left(4);
    // Only an exact "0" turns sound off; a missing entry reads as "1".
    SetSoundStatus(playSound == QLatin1String("0") ? 0 : 1);
    return true;
}

bool FreeOutsideLibraries()
{
    bool allFreed = true;
    for (void* handle : handlesInOrder())
        if (isLoaded(handle))
            allFreed = (dlclose(handle) == 0) && allFreed;
    g_modules = {};
    // Nothing may call into a library that is gone: every pointer into them is null again.
    ClearBindings();
    return allFreed;
}

int CheckUtilityFormStatus()
{
    // Gives 0 while the pointer is unbound, as after ClearBindings.
    return qz::CheckFormStatus ? qz::CheckFormStatus() : 0;
}

} // namespace qz
