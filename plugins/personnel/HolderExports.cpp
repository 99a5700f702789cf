// QZHolder: the personnel plug-in. Departments (with their tree), occupation titles and types
// with their card-label pictures, holders with their card labels, the holder report and the
// holder text import and export.
#include "PersonnelWindows.h"
#include "TfrmDepartment.h"
#include "TfrmHolder.h"
#include "TfrmHolderImportExport.h"
#include "TfrmHolderReport.h"
#include "TfrmOccupationTitle.h"
#include "TfrmOccupationType.h"

#include "qz/plugin/PluginSurface.h"

using namespace qz::personnel;
using qz::plugin::createWindow;

namespace {

const qz::plugin::Program kPrograms[] = {
    {"BasicDataDepartmentI", &createWindow<TfrmDepartment>},
    {"BasicDataOccupationTitleI", &createWindow<TfrmOccupationTitle>},
    {"BasicDataOccupationTypeI", &createWindow<TfrmOccupationType>},
    {"BasicDataHolderI", &createWindow<TfrmHolder>},
    {"BasicDataHolderR", &createWindow<TfrmHolderReport>},
    {"BasicDataHolderB", &createWindow<TfrmHolderImportExport>},
};

qz::plugin::PluginSurface g_surface("QZBasic", kPrograms);

} // namespace

namespace qz::personnel {

QWidget* openProgramWindow(const char* programCode)
{
    return g_surface.open(programCode);
}

void trackWindow(QWidget* window)
{
    g_surface.track(window);
}

} // namespace qz::personnel

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

QZ_EXPORT int ShowDepartmentForm() { return g_surface.run("BasicDataDepartmentI"); }
QZ_EXPORT int ShowOccupationTitleForm() { return g_surface.run("BasicDataOccupationTitleI"); }
QZ_EXPORT int ShowOccupationTypeForm() { return g_surface.run("BasicDataOccupationTypeI"); }
QZ_EXPORT int ShowHolderForm() { return g_surface.run("BasicDataHolderI"); }
QZ_EXPORT int ShowHolderReport() { return g_surface.run("BasicDataHolderR"); }
QZ_EXPORT int HolderImportExport() { return g_surface.run("BasicDataHolderB"); }
