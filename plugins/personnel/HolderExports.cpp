// QZHolder: the personnel plug-in. Departments (with their tree), occupation titles and types,
// and holders. Each entry export checks the right of its program code, creates its window once
// with that rights mask and shows it. No exception leaves an export.
#include "TfrmDepartment.h"
#include "TfrmHolder.h"
#include "TfrmOccupationTitle.h"
#include "TfrmOccupationType.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"
#include "qz/records/WindowPlacement.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>

#include <type_traits>

using namespace qz::personnel;

namespace {

QSqlDatabase* g_connection = nullptr;

enum Program { Department, OccupationTitle, OccupationType, Holder, HolderReport, HolderTextIO, ProgramCount };

const char* const kProgramCodes[ProgramCount] = {
    "BasicDataDepartmentI", "BasicDataOccupationTitleI", "BasicDataOccupationTypeI",
    "BasicDataHolderI",     "BasicDataHolderR",          "BasicDataHolderB",
};

// The open window of each program; deleted when the library goes while one is still open (the
// application must still exist then).
struct OpenWindows {
    QPointer<QWidget> windows[ProgramCount];
    ~OpenWindows()
    {
        if (!QCoreApplication::instance())
            return;
        for (QPointer<QWidget>& window : windows)
            delete window.data();
    }
};
OpenWindows g_open;

void showBox(const char* key, int flags)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage("QZBasic");
    if (qz::ShowMessageBox)
        qz::ShowMessageBox(key, "SystemMessage", flags);
}

QWidget* createWindow(Program program, int rights)
{
    const QSqlDatabase db = *g_connection;
    switch (program) {
    case Department: return new TfrmDepartment(db, rights);
    case OccupationTitle: return new TfrmOccupationTitle(db, rights);
    case OccupationType: return new TfrmOccupationType(db, rights);
    case Holder: return new TfrmHolder(db, rights);
    default: return nullptr;
    }
}

// Every entry export: the right of the program's code, then its window (created once, with the
// rights mask of that code) brought to the front.
int runProgram(Program program)
{
    return qz::guarded(0, [program] {
        const int rights = qz::GetProgramRight ? qz::GetProgramRight(kProgramCodes[program]) : 0;
        if (rights == 0) {
            showBox("NoProgramRight", 0);
            return 1;
        }
        if (program == HolderReport || program == HolderTextIO) {
            showBox("NotYetAvailable", 64);
            return 1;
        }
        if (!g_connection)
            return 0;
        QPointer<QWidget>& window = g_open.windows[program];
        if (!window)
            window = createWindow(program, rights);
        qz::records::presentWindow(window);
        return 1;
    });
}

} // namespace

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility,
                                int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}
static_assert(std::is_same_v<decltype(&::SetGlobalFunction), qz::types::SetGlobalFunction_t>);

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    return qz::guarded(0, [&] {
        g_connection = connection;
        return connection && (connection->isOpen() || connection->open()) ? 1 : 0;
    });
}
static_assert(std::is_same_v<decltype(&::SetADOConnection), qz::types::SetADOConnection_t>);

QZ_EXPORT int CheckFormStatus()
{
    return qz::guarded(0, [] {
        for (const QPointer<QWidget>& window : g_open.windows)
            if (window)
                return 1;
        return 0;
    });
}
static_assert(std::is_same_v<decltype(&::CheckFormStatus), qz::types::CheckFormStatus_t>);

QZ_EXPORT int ShowDepartmentForm() { return runProgram(Department); }
QZ_EXPORT int ShowOccupationTitleForm() { return runProgram(OccupationTitle); }
QZ_EXPORT int ShowOccupationTypeForm() { return runProgram(OccupationType); }
QZ_EXPORT int ShowHolderForm() { return runProgram(Holder); }
QZ_EXPORT int ShowHolderReport() { return runProgram(HolderReport); }
QZ_EXPORT int HolderImportExport() { return runProgram(HolderTextIO); }
