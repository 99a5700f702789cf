/*
 * Runs a table entry either as a separate process or as a shared library whose named export is
 * called. RunProgram picks the route, and loadLibrary fills the entry's module and formTest on
 * first use; these two fields are the state that AnyProgramFormOpen reads and UnloadPrograms
 * clears. Entries naming the same file share one handle, so unloading has to clear them together.
 */
#include "ProgramRunner.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/Loader.h"
#include "qz/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <dlfcn.h>

namespace qzmain {

namespace {

using EntryExport = int (*)();

void showSystemError(const QString& text)
{
    // The pointer may be unset; the failure then shows only in the caller's false result.
    if (qz::DisplaySystemErrorMessageBox)
        qz::DisplaySystemErrorMessageBox(text.toUtf8().constData());
}

void selectMainSection()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage("QZMainKTR");
}

} // namespace

// The table and the connection are borrowed, so both must outlive the runner's use of them.
ProgramRunner::ProgramRunner(ProgramTable& table, QString programPath, QSqlDatabase* connection)
    : m_table(table), m_programPath(std::move(programPath)), m_connection(connection)
{
}

bool ProgramRunner::isReloadEntry(const QString& entry)
{
    static const QStringList reload = {"ShowLanguageSelectForm", "ShowLanguageFontForm", "ShowLanguageEditForm",
                                       "ShowMenuEasyForm", "ShowSystemParameter"};
    // The match is exact and case-sensitive, and unlike RunProgram it does not trim the name.
    return reload.contains(entry);
}

QString ProgramRunner::resolveInProgramFolder(const QString& file) const
{
    return qz::pathInsideFolder(m_programPath, qz::libraryFileName(file.trimmed()));
}

bool ProgramRunner::startExecutable(const ProgramEntry& entry)
{
    // The menu names Windows programs ("QZSetupKTR.exe"); here they are the same name without
    // the suffix, in the program folder, started directly without a shell.
    QString file = entry.pictureOrFile.trimmed();
    QString path = resolveInProgramFolder(file);
    // The name as written is tried first; the suffix is dropped only when that file is absent or
    // resolves to nothing.
    if ((path.isEmpty() || !QFileInfo::exists(path)) && file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        path = resolveInProgramFolder(file.chopped(4));
    // True means only that the process started: its exit code is not seen. It runs with the
    // executable's own folder as working directory.
    if (!path.isEmpty() && QFileInfo(path).isExecutable()
        && QProcess::startDetached(path, {}, QFileInfo(path).absolutePath()))
        return true;
    showSystemError(file + QLatin1String(" run error!"));
    return false;
}

bool ProgramRunner::loadLibrary(ProgramEntry& entry)
{
    // A second entry for the same file takes over the loaded handle. Another dlopen would raise
    // the library's reference count beyond the single dlclose in UnloadPrograms.
    for (const ProgramEntry& other : m_table.entries()) {
        if (&other != &entry && qz::isLoaded(other.module) && other.pictureOrFile == entry.pictureOrFile) {
            entry.module = other.module;
            entry.formTest = other.formTest;
            return true;
        }
    }
    entry.module = nullptr;
    entry.formTest = nullptr;
    const QString& file = entry.pictureOrFile;
    const QString path = resolveInProgramFolder(file);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        selectMainSection();
        if (qz::ShowMessageBox)
            qz::ShowMessageBox("NotFindProgram", "SystemMessage", 16);
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here rather than during a later call; RTLD_LOCAL
    // keeps the libraries' equally named exports from binding to each other.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!qz::isLoaded(module)) {
        showSystemError(file + QLatin1String(" load error!"));
        return false;
    }
    auto handshake = reinterpret_cast<qz::types::SetGlobalFunction_t>(dlsym(module, "SetGlobalFunction"));
    auto lend = reinterpret_cast<qz::types::SetADOConnection_t>(dlsym(module, "SetADOConnection"));
    auto formTest = reinterpret_cast<qz::types::CheckFormStatus_t>(dlsym(module, "CheckFormStatus"));

    // A library is entered only after both handshakes succeeded, and only when the exit check can
    // see its windows; otherwise it is reported and unloaded, and the next run tries again.
    bool ready = true;
    // The three checks do not stop at the first failure, so one attempt reports all the exports
    // that are missing or return 0.
    if (!handshake) {
        showSystemError(file + QLatin1String(" SetGlobalFunction load error!"));
        ready = false;
    } else if (handshake(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight,
                         qz::g_modules.com, qz::g_modules.utility, 0) == 0) {
        showSystemError(file + QLatin1String(" SetGlobalFunction run error!"));
        ready = false;
    }
    if (!lend) {
        showSystemError(file + QLatin1String(" SetADOConnection load error!"));
        ready = false;
    } else if (lend(m_connection) == 0) {
        showSystemError(file + QLatin1String(" SetADOConnection run error!"));
        ready = false;
    }
    if (!formTest) {
        showSystemError(file + QLatin1String(" CheckFormStatus load Error!"));
        ready = false;
    }
    if (!ready) {
        dlclose(module);
        return false;
    }
    // The entry is filled in only now, so after a failed attempt its module is still null.
    entry.module = module;
    entry.formTest = formTest;
    return true;
}

bool ProgramRunner::RunProgram(int index)
{
    if (index < 0 || index >= m_table.size())
        return false;
    ProgramEntry& entry = m_table.entries()[size_t(index)];
    // An executable returns here and so does not reach updateLastRun.
    if (entry.kind == EntryKind::Executable)
        return startExecutable(entry);
    if (entry.isGroup())
        return false;
    if (!qz::isLoaded(entry.module) && !loadLibrary(entry))
        return false;

    const QByteArray entryName = entry.entry.trimmed().toUtf8();
    auto run = reinterpret_cast<EntryExport>(dlsym(entry.module, entryName.constData()));
    if (!run) {
        showSystemError(entry.pictureOrFile + u' ' + entry.entry + QLatin1String(" load error!"));
        return false;
    }
    // entry refers into the table and its code is read after the call, so the table's entries must
    // stay in place while run executes.
    if (run() == 0) {
        showSystemError(entry.pictureOrFile + u' ' + entry.entry + QLatin1String(" run error!"));
        return false;
    }
    updateLastRun(entry.code);
    return true;
}

void ProgramRunner::updateLastRun(const QString& code)
{
    qz::IniFile ini(m_programPath + QLatin1String("QZMain.ini"));
    QStringList stored;
    for (int n = 1; n <= 20; ++n)
        stored << ini.value(QStringLiteral("LastRun"), QString::asprintf("Program%02d", n));
    const auto writes = lastRunWrites(stored, code);
    // With nothing to change, the file is not saved.
    if (writes.empty())
        return;
    for (const auto& [key, value] : writes)
        ini.setValue(QStringLiteral("LastRun"), key, value);
    ini.save();
}

bool ProgramRunner::AnyProgramFormOpen() const
{
    // The order of the tests keeps formTest from being called without a loaded library. Separate
    // processes are not counted.
    for (const ProgramEntry& entry : m_table.entries())
        if (entry.kind == EntryKind::Library && qz::isLoaded(entry.module) && entry.formTest && entry.formTest())
            return true;
    return qz::CheckUtilityFormStatus() != 0;
}

void ProgramRunner::UnloadPrograms()
{
    auto& entries = m_table.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        void* module = entries[i].module;
        if (entries[i].kind != EntryKind::Library || !qz::isLoaded(module))
            continue;
        // Clearing the sharers first prevents a second close: if entries 0, 3 and 5 share a
        // handle, step 0 clears all three, and 3 and 5 are later passed over.
        for (size_t j = i; j < entries.size(); ++j) {
            if (entries[j].module == module) {
                entries[j].module = nullptr;
                entries[j].formTest = nullptr;
            }
        }
        // Closing can unmap the library's code, so its windows must be gone by now;
        // AnyProgramFormOpen can tell beforehand.
        dlclose(module);
    }
}

} // namespace qzmain
