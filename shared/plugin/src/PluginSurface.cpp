/*
 * Keeps the programs and the windows of a plug-in in two vectors that share positions, so the
 * index indexOf finds serves both. A window is reached through a QPointer, which turns null when
 * the window is deleted; that alone decides whether run and open create a window or present the
 * one there is. Both need the connection that setConnection stored before they can create
 * anything. Windows passed to track sit in a list of their own, which checkFormStatus and the
 * destructor also go through.
 */
#include "qz/plugin/PluginSurface.h"

#include "qz/plugin/SectionTexts.h"

#include "qz/Binders.h"
#include "qz/Guard.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <cstring>

namespace qz::plugin {

// The programs are copied, so the span may end after the call, but section is kept as a pointer
// and must outlive the surface.
PluginSurface::PluginSurface(const char* section, std::span<const Program> programs, int noRightFlags)
    : m_section(section)
    , m_noRightFlags(noRightFlags)
    , m_programs(programs.begin(), programs.end())
    , m_windows(programs.size())
{
}

PluginSurface::~PluginSurface()
{
    // The windows' code goes with the library; the application must still exist to delete them.
    if (!QCoreApplication::instance())
        return;
    // A window already deleted with its parent has left a null pointer here, and deleting null
    // does nothing, so no window is deleted twice.
    for (QPointer<QWidget>& window : m_tracked)
        delete window.data();
    for (QPointer<QWidget>& window : m_windows)
        delete window.data();
}

int PluginSurface::setGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}

int PluginSurface::setConnection(QSqlDatabase* connection)
{
    return qz::guarded(0, [&] {
        m_connection = connection;
        // A null connection is stored too and gives 0; from then on run and open create no window.
        return connection && (connection->isOpen() || connection->open()) ? 1 : 0;
    });
}

int PluginSurface::checkFormStatus() const
{
    return qz::guarded(0, [this] {
        // Existence counts, not visibility: a window that is hidden but not deleted still gives 1.
        for (const auto* windows : {&m_windows, &m_tracked})
            for (const QPointer<QWidget>& window : *windows)
                if (window)
                    return 1;
        return 0;
    });
}

int PluginSurface::run(const char* programCode)
{
    return qz::guarded(0, [&] {
        const int found = indexOf(programCode);
        if (found < 0)
            return 0;
        const size_t index = size_t(found);
        const Program& program = m_programs[index];
        // While GetProgramRight is not bound the mask is 0, so the program is refused. The right
        // is asked again on each run, but a window already open keeps the mask it was created
        // with.
        const int rights = qz::GetProgramRight ? qz::GetProgramRight(program.code) : 0;
        if (rights == 0) {
            showBox("NoProgramRight", m_noRightFlags);
            return 1;
        }
        if (!m_connection)
            return 0;
        if (program.modal) {
            runModal(index, rights);
            return 1;
        }
        QPointer<QWidget>& window = m_windows[index];
        if (!window)
            window = program.create(*m_connection, rights);
        qz::records::presentWindow(window);
        return 1;
    });
}

int PluginSurface::indexOf(const char* programCode) const
{
    // Codes are compared exactly, case included, and the first match wins when a code is listed
    // twice. programCode must not be null, since strcmp reads it.
    for (size_t index = 0; index < m_programs.size(); ++index)
        if (std::strcmp(m_programs[index].code, programCode) == 0)
            return int(index);
    return -1;
}

void PluginSurface::runModal(size_t index, int rights)
{
    // The reference stays valid through the dialog's event loop because m_windows is never resized
    // after construction.
    QPointer<QWidget>& window = m_windows[index];
    if (window) { // a modal run is under way already
        window->raise();
        return;
    }
    window = m_programs[index].create(*m_connection, rights);
    if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
        // Owned by the main window, so that it stays over it and opens centred on it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(widget) && widget->isVisible()) {
                // setParent without flags would clear the window flags and embed the dialog in the
                // main window as a child widget.
                dialog->setParent(widget, dialog->windowFlags());
                break;
            }
        qz::records::placeDialog(dialog);
        dialog->exec();
    }
    delete window.data();
}

QWidget* PluginSurface::window(const char* programCode) const
{
    const int index = indexOf(programCode);
    return index < 0 ? nullptr : m_windows[size_t(index)].data();
}

QWidget* PluginSurface::open(const char* programCode)
{
    const int index = indexOf(programCode);
    if (index < 0 || !m_programs[size_t(index)].create || !m_connection)
        return nullptr;
    QPointer<QWidget>& window = m_windows[size_t(index)];
    // Unlike in run, a mask of 0 does not stop the window here; the factory receives it.
    if (!window)
        window = m_programs[size_t(index)].create(*m_connection,
                                                 qz::GetProgramRight ? qz::GetProgramRight(m_programs[size_t(index)].code) : 0);
    qz::records::presentWindow(window);
    return window;
}

void PluginSurface::track(QWidget* window)
{
    // Dropping the deleted windows first keeps the list from growing with each window ever
    // tracked.
    std::erase_if(m_tracked, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_tracked.emplace_back(window);
}

void PluginSurface::showBox(const char* key, int flags) const
{
    showSectionMessage(m_section, key, flags);
}

} // namespace qz::plugin
