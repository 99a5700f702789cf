// QZBasic: the basic-data plug-in. The holiday calendar and the user-defined strings.
#include "BasicPlugin.h"
#include "TfrmDefineString.h"
#include "TfrmHoliday.h"

#include "qz/plugin/PluginSurface.h"

using namespace qz::basic;
using qz::plugin::createWindow;

namespace {

// Pairs each program code with the factory that creates its window. The exported functions below
// hand one of these codes to g_surface, so a code used there needs its entry here.
const qz::plugin::Program kPrograms[] = {
    {kHolidayProgram, &createWindow<TfrmHoliday>},
    {kStringProgram, &createWindow<TfrmDefineString>},
};

qz::plugin::PluginSurface g_surface(kBasicSection, kPrograms);

} // namespace

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

QZ_EXPORT int ShowHoliDay() { return g_surface.run(kHolidayProgram); }
QZ_EXPORT int ShowString() { return g_surface.run(kStringProgram); }
