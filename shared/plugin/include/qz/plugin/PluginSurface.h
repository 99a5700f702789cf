#pragma once
// What every plug-in of the suite shows the main program: the protocol exports
// (SetGlobalFunction, SetADOConnection, CheckFormStatus) and the entry routine of its programs.
// A plug-in lists its programs (program code and window factory), keeps one PluginSurface for
// the library's life and defines its exports with it:
//
//   const qz::plugin::Program kPrograms[] = {
//       {"BasicCommonHolidayI", &qz::plugin::createWindow<TfrmHoliday>},
//       {"BasicCommonStringI", &qz::plugin::createWindow<TfrmDefineString>},
//   };
//   qz::plugin::PluginSurface g_surface("QZBasic", kPrograms);
//   QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface)
//   QZ_EXPORT int ShowHoliDay() { return g_surface.run("BasicCommonHolidayI"); }
//
// An entry asks the right of its program code; without one it shows "NoProgramRight" and
// returns 1. Otherwise the program's window is created once, with the rights mask of that code,
// and brought to the front; a second run only brings it to the front. A modal program's
// window (a dialog) runs modally over the main window and is deleted when it closes. Windows
// that a program opens from inside (open, track) count as open windows of the plug-in too.
// Windows still open when the library goes are deleted first. No exception leaves an export.
#include "qz/ExportTypes.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

#include <span>
#include <type_traits>
#include <vector>

namespace qz::plugin {

// Creates a program's window on the lent connection with the rights mask of its program code.
using WindowFactory = QWidget* (*)(QSqlDatabase db, int rights);

template <typename Window>
QWidget* createWindow(QSqlDatabase db, int rights)
{
    return new Window(std::move(db), rights);
}

struct Program {
    const char* code;     // program code of the menu; also the key of its rights check
    WindowFactory create; // every program of a plug-in has its window
    bool modal = false;   // the window is a dialog run modally and deleted when it closes
};

class PluginSurface {
public:
    // section: the language section of the plug-in's message boxes; noRightFlags: the style of
    // its "NoProgramRight" box (0 a plain box, 16 with the error icon; plug-ins differ).
    PluginSurface(const char* section, std::span<const Program> programs, int noRightFlags = 0);
    ~PluginSurface();
    PluginSurface(const PluginSurface&) = delete;
    PluginSurface& operator=(const PluginSurface&) = delete;

    // SetGlobalFunction: keeps the five module handles and binds their exports.
    int setGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility);
    // SetADOConnection: keeps the lent connection (never closed here) and opens it when closed.
    int setConnection(QSqlDatabase* connection);
    // CheckFormStatus: 1 while a window of the plug-in exists.
    int checkFormStatus() const;
    // The entry routine of the program with this code.
    int run(const char* programCode);

    // The open window of a program, or nullptr: the window's own pointer decides, so a closed
    // window never counts as open.
    QWidget* window(const char* programCode) const;
    // Opens a program's window from inside another program, which checked its own right: the
    // window is created once with the rights mask of its own code and brought to the front.
    // nullptr when the program has no window or no connection was lent.
    QWidget* open(const char* programCode);
    // Counts a window that no program code names (one opened from inside a program) as open
    // while it exists, and deletes it with the library.
    void track(QWidget* window);
    QSqlDatabase* connection() const { return m_connection; }

private:
    int indexOf(const char* programCode) const;
    void runModal(size_t index, int rights);
    void showBox(const char* key, int flags) const;

    const char* m_section;
    int m_noRightFlags;
    std::vector<Program> m_programs;
    std::vector<QPointer<QWidget>> m_windows; // by the programs' positions
    std::vector<QPointer<QWidget>> m_tracked;
    QSqlDatabase* m_connection = nullptr;
};

} // namespace qz::plugin

// Defines the three protocol exports of a plug-in on its surface.
#define QZ_PLUGIN_PROTOCOL_EXPORTS(surface)                                                        \
    QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,      \
                                    void* utility, int /*reserved*/)                               \
    {                                                                                              \
        return (surface).setGlobalFunction(common, language, userRight, com, utility);            \
    }                                                                                              \
    QZ_CHECK_EXPORT(SetGlobalFunction);                                                            \
    QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)                                       \
    {                                                                                              \
        return (surface).setConnection(connection);                                                \
    }                                                                                              \
    QZ_CHECK_EXPORT(SetADOConnection);                                                             \
    QZ_EXPORT int CheckFormStatus() { return (surface).checkFormStatus(); }                        \
    QZ_CHECK_EXPORT(CheckFormStatus)
