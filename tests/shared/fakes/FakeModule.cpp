// A stand-in module for loader tests. Built several times: FAKE_LIST selects which export list
// it carries (the generated stub list leaves out the names defined here and any omitted name),
// FAKE_NAME tags its log lines, FAKE_NO_HANDSHAKE drops SetGlobalFunction, FAKE_NO_LENDER drops
// SetADOConnection and
// FAKE_HANDSHAKE_RESULT sets its result. Calls that matter to the loader are appended to the
// file named by QZ_FAKE_LOG.
#include "qz/ExportStubs.h"
#include "qz/ExportTypes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Formats without std::to_string, whose digit table is a unique symbol that would keep the
// module from ever being unloaded (the tests check unloading).
std::string withNumber(const char* name, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s(%d)", name, value);
    return text;
}

void logCall(const std::string& what)
{
    const char* path = std::getenv("QZ_FAKE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s:%s\n", FAKE_NAME, what.c_str());
        std::fclose(f);
    }
}

[[maybe_unused]] std::string g_programPath;
[[maybe_unused]] std::string g_programIni;

} // namespace

#ifndef FAKE_NO_HANDSHAKE
QZ_EXPORT int SetGlobalFunction(void*, void*, void*, void*, void*, int reserved)
{
    logCall(withNumber("SetGlobalFunction", reserved));
    return FAKE_HANDSHAKE_RESULT;
}
#endif

#ifndef FAKE_NO_LENDER
QZ_EXPORT int SetADOConnection(QSqlDatabase*)
{
    logCall("SetADOConnection");
    return 1;
}
#endif

#if FAKE_IS_COMMON
QZ_EXPORT void SetProgramPath(const char* path)
{
    g_programPath = path;
    logCall("SetProgramPath");
}
QZ_EXPORT const char* GetProgramPath()
{
    return g_programPath.c_str();
}
QZ_EXPORT const char* GetProgramIniFile()
{
    g_programIni = g_programPath + "QZMain.ini";
    return g_programIni.c_str();
}
QZ_EXPORT void SetSoundStatus(int status)
{
    logCall(withNumber("SetSoundStatus", status));
}
#endif

#if FAKE_IS_LANGUAGE
QZ_EXPORT void LoadLanguage()
{
    logCall("LoadLanguage");
}
#endif

#if FAKE_IS_COM
QZ_EXPORT void GetDESKey()
{
    logCall("GetDESKey");
}
#endif

#if FAKE_IS_UTILITY
QZ_EXPORT int CheckFormStatus()
{
    return 7;
}
#endif

#define X(name, result, params)                                                                    \
    QZ_EXPORT result name params { return qz::defaultResult<result>(); }
#define XO X
#include FAKE_STUB_LIST
#undef XO
#undef X
