// A plug-in for the shell's tests: the protocol exports and two entries. Built in variants:
// PLUGIN_NO_LENDER drops SetADOConnection, PLUGIN_NO_FORM_TEST drops CheckFormStatus.
// Every call is appended to the file named by QZ_PLUGIN_LOG.
#include "qz/ExportTypes.h"

#include <QLabel>

#include <cstdio>
#include <cstdlib>

namespace {

QLabel* g_window = nullptr;

void logCall(const char* what)
{
    if (const char* path = std::getenv("QZ_PLUGIN_LOG"))
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s:%s\n", PLUGIN_NAME, what);
            std::fclose(f);
        }
}

} // namespace

QZ_EXPORT int SetGlobalFunction(void*, void*, void*, void*, void*, int)
{
    logCall("SetGlobalFunction");
    return 1;
}

#ifndef PLUGIN_NO_LENDER
QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    logCall("SetADOConnection");
    return connection ? 1 : 0;
}
#endif

#ifndef PLUGIN_NO_FORM_TEST
QZ_EXPORT int CheckFormStatus()
{
    return g_window && g_window->isVisible() ? 1 : 0;
}
#endif

// Opens a window that stays open until the test closes it.
QZ_EXPORT int ShowTestForm()
{
    logCall("ShowTestForm");
    if (!g_window) {
        g_window = new QLabel(QStringLiteral("test window"));
        g_window->setObjectName(QStringLiteral("TfrmPluginTest"));
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(g_window, &QObject::destroyed, [] { g_window = nullptr; });
    }
    g_window->show();
    return 1;
}

QZ_EXPORT int FailingEntry()
{
    logCall("FailingEntry");
    return 0;
}
