// QZHolder: the personnel plug-in. Departments (with their tree), occupation titles and types,
// and holders; the holder report and the text import and export are not built yet.
#include "TfrmDepartment.h"
#include "TfrmHolder.h"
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
    {"BasicDataHolderR", nullptr},
    {"BasicDataHolderB", nullptr},
};

qz::plugin::PluginSurface g_surface("QZBasic", kPrograms);

} // namespace

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

QZ_EXPORT int ShowDepartmentForm() { return g_surface.run("BasicDataDepartmentI"); }
QZ_EXPORT int ShowOccupationTitleForm() { return g_surface.run("BasicDataOccupationTitleI"); }
QZ_EXPORT int ShowOccupationTypeForm() { return g_surface.run("BasicDataOccupationTypeI"); }
QZ_EXPORT int ShowHolderForm() { return g_surface.run("BasicDataHolderI"); }
QZ_EXPORT int ShowHolderReport() { return g_surface.run("BasicDataHolderR"); }
QZ_EXPORT int HolderImportExport() { return g_surface.run("BasicDataHolderB"); }
