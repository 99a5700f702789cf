#include "qz/plugin/PluginSurface.h"

#include "qz/Binders.h"
#include "qz/Guard.h"
#include "qz/records/WindowPlacement.h"

#include <QCoreApplication>

#include <cstring>

namespace qz::plugin {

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
        return connection && (connection->isOpen() || connection->open()) ? 1 : 0;
    });
}

int PluginSurface::checkFormStatus() const
{
    return qz::guarded(0, [this] {
        for (const QPointer<QWidget>& window : m_windows)
            if (window)
                return 1;
        return 0;
    });
}

int PluginSurface::run(const char* programCode)
{
    return qz::guarded(0, [&] {
        size_t index = 0;
        while (index < m_programs.size() && std::strcmp(m_programs[index].code, programCode) != 0)
            ++index;
        if (index == m_programs.size())
            return 0;
        const Program& program = m_programs[index];
        const int rights = qz::GetProgramRight ? qz::GetProgramRight(program.code) : 0;
        if (rights == 0) {
            showBox("NoProgramRight", m_noRightFlags);
            return 1;
        }
        if (!program.create) {
            showBox("NotYetAvailable", 64);
            return 1;
        }
        if (!m_connection)
            return 0;
        QPointer<QWidget>& window = m_windows[index];
        if (!window)
            window = program.create(*m_connection, rights);
        qz::records::presentWindow(window);
        return 1;
    });
}

void PluginSurface::showBox(const char* key, int flags) const
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_section);
    if (qz::ShowMessageBox)
        qz::ShowMessageBox(key, "SystemMessage", flags);
}

} // namespace qz::plugin
