// QZTimeAttendanceShift: the shift plug-in. Shift types with their advanced rules, the monthly
// arrangement with week rules, and the arrangement report.
#include "ShiftPlugin.h"
#include "TfrmTimeAttendanceShiftArrange.h"
#include "TfrmTimeAttendanceShiftArrangeR.h"
#include "TfrmTimeAttendanceShiftSetup.h"

#include "qz/plugin/PluginSurface.h"

using namespace qz::shifts;
using qz::plugin::createWindow;

namespace {

const qz::plugin::Program kPrograms[] = {
    {kShiftSetupProgram, &createWindow<TfrmTimeAttendanceShiftSetup>},
    {kArrangeProgram, &createWindow<TfrmTimeAttendanceShiftArrange>},
    {kArrangeReportProgram, &createWindow<TfrmTimeAttendanceShiftArrangeR>},
};

qz::plugin::PluginSurface g_surface(kShiftSection, kPrograms);

} // namespace

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

QZ_EXPORT int ShowTimeAttendanceShiftSetup() { return g_surface.run(kShiftSetupProgram); }
QZ_EXPORT int ShowTimeAttendanceShiftArrange() { return g_surface.run(kArrangeProgram); }
QZ_EXPORT int ShowTimeAttendanceShiftArrangeR() { return g_surface.run(kArrangeReportProgram); }
