// AccessImportPELVA, AccessImportGAVREL, AccessImportTORMIX: the access-data import plug-in,
// built once per source product (QZ_IMPORT_PRODUCT names it, QZ_IMPORT_BUILD is its number).
// The source settings, the device and door import, the department, holder and card import,
// the door event import, and the in/out data report.
#include "TfrmImportData.h"
#include "TfrmImportDevice.h"
#include "TfrmImportParameter.h"
#include "TfrmImportRead.h"
#include "TfrmImportView.h"

#include "qz/plugin/PluginSurface.h"

using namespace qz::accessimport;

namespace {

constexpr Build kBuild = static_cast<Build>(QZ_IMPORT_BUILD);

template <typename Window>
QWidget* createImportWindow(QSqlDatabase db, int rights)
{
    return new Window(kBuild, std::move(db), rights);
}

#define QZ_PROGRAM(suffix) "AccessImport" QZ_IMPORT_PRODUCT suffix

const qz::plugin::Program kPrograms[] = {
    {QZ_PROGRAM("ParameterI"), &createImportWindow<TfrmImportParameter>},
    {QZ_PROGRAM("DeviceI"), &createImportWindow<TfrmImportDevice>},
    {QZ_PROGRAM("DataI"), &createImportWindow<TfrmImportData>},
    {QZ_PROGRAM("ReadB"), &createImportWindow<TfrmImportRead>},
    {QZ_PROGRAM("ViewR"), &createImportWindow<TfrmImportView>},
};

qz::plugin::PluginSurface g_surface("QZAccessImport" QZ_IMPORT_PRODUCT, kPrograms);

} // namespace

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

QZ_EXPORT int AccessImportParameter() { return g_surface.run(QZ_PROGRAM("ParameterI")); }
QZ_EXPORT int AccessImportDevice() { return g_surface.run(QZ_PROGRAM("DeviceI")); }
QZ_EXPORT int AccessImportData() { return g_surface.run(QZ_PROGRAM("DataI")); }
QZ_EXPORT int AccessImportRead() { return g_surface.run(QZ_PROGRAM("ReadB")); }
QZ_EXPORT int AccessImportView() { return g_surface.run(QZ_PROGRAM("ViewR")); }
