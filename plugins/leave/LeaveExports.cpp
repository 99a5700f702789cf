// QZTimeAttendanceInput: the leave and overtime plug-in. Leave and overtime entry, their
// confirmations with the balance debits and credits and the leave punches, browse reports,
// summaries and the record collection from other databases of the suite.
#include "LeavePlugin.h"
#include "TfrmBrowseReport.h"
#include "TfrmConfirm.h"
#include "TfrmEntry.h"
#include "TfrmSumReport.h"

#include "qz/plugin/PluginSurface.h"
#include "qz/punchimport/TfrmPunchImport.h"

using namespace qz::leave;
using qz::plugin::createWindow;

namespace {

// Pairs each program code with the function that creates its window. The codes are the same
// constants that the exported functions below pass to run, so a new program needs both a row here
// and an export of its own.
const qz::plugin::Program kPrograms[] = {
    {kOverTimeProgram, &createWindow<TfrmTimeAttendanceOverTime>},
    {kOverTimeConfirmProgram, &createWindow<TfrmTimeAttendanceOverTimeConfirm>},
    {kOverTimeBrowseProgram, &createWindow<TfrmOverTimeBrowseR>},
    {kOverTimeSummaryProgram, &createWindow<TfrmSumOverTimeR>},
    {kLeaveProgram, &createWindow<TfrmTimeAttendanceLeave>},
    {kLeaveConfirmProgram, &createWindow<TfrmTimeAttendanceLeaveConfirm>},
    {kLeaveBrowseProgram, &createWindow<TfrmAbsentBrowseR>},
    {kLeaveSummaryProgram, &createWindow<TfrmSumAbsentR>},
    {kRecordCollectionProgram, &createWindow<qz::punchimport::TfrmDBConvert>},
};

// Stands after kPrograms on purpose: objects of one source file are initialised in the order they
// are written, so the table is there when the surface is built from it.
qz::plugin::PluginSurface g_surface(kLanguageSection, kPrograms, 16);

} // namespace

// Returns the very object the exports run on, so the plug-in's other code shares its state instead
// of holding a second surface.
qz::plugin::PluginSurface& qz::leave::leaveSurface() { return g_surface; }

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

// The export names do not repeat the program codes: a name ending in RU opens a browse list, one
// ending in StatisticalRU a summary.
QZ_EXPORT int ShowTimeAttendanceOverTime() { return g_surface.run(kOverTimeProgram); }
QZ_EXPORT int ShowTimeAttendanceOverTimeConfirm() { return g_surface.run(kOverTimeConfirmProgram); }
QZ_EXPORT int ShowTimeAttendanceOverTimeRU() { return g_surface.run(kOverTimeBrowseProgram); }
QZ_EXPORT int ShowTimeAttendanceOverTimeStatisticalRU() { return g_surface.run(kOverTimeSummaryProgram); }
QZ_EXPORT int ShowTimeAttendanceLeave() { return g_surface.run(kLeaveProgram); }
QZ_EXPORT int ShowTimeAttendanceLeaveConfirm() { return g_surface.run(kLeaveConfirmProgram); }
QZ_EXPORT int ShowTimeAttendanceLeaveRU() { return g_surface.run(kLeaveBrowseProgram); }
QZ_EXPORT int ShowTimeAttendanceLeaveStatisticalRU() { return g_surface.run(kLeaveSummaryProgram); }
QZ_EXPORT int ShowTimeAttendanceRecordCollection() { return g_surface.run(kRecordCollectionProgram); }
