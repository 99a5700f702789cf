// QZTimeAttendanceParameter: the attendance parameters. Attend types, the attendance rules of
// the holders with the rule copy, the special (annual) holidays by seniority, the mail sender
// settings and the patch zero.
#include "ParameterForms.h"

#include "qz/Guard.h"
#include "qz/plugin/PluginSurface.h"

using qz::parameters::ParameterForms;

namespace {

const qz::plugin::Program kPrograms[] = {
    {"TimeAttendanceRulesI", &ParameterForms::rulesWindow},
    {"TimeAttendanceAttendTypeI", &ParameterForms::attendTypeWindow},
};

qz::plugin::PluginSurface g_surface("QZTimeAttendance", kPrograms, 16);

} // namespace

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility,
                                int /*reserved*/)
{
    return g_surface.setGlobalFunction(common, language, userRight, com, utility);
}
QZ_CHECK_EXPORT(SetGlobalFunction);

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    return g_surface.setConnection(connection);
}
QZ_CHECK_EXPORT(SetADOConnection);

// Open also while only a window reached from the rules (rule copy, special holidays, patch
// zero) is open; the sender settings are a modal dialog and count for nothing.
QZ_EXPORT int CheckFormStatus()
{
    return qz::guarded(0, [] { return ParameterForms::instance().anyOpen() ? 1 : 0; });
}
QZ_CHECK_EXPORT(CheckFormStatus);

QZ_EXPORT int ShowTimeAttendanceAttendRuleForm() { return g_surface.run("TimeAttendanceRulesI"); }
QZ_EXPORT int ShowTimeAttendanceAttendTypeForm() { return g_surface.run("TimeAttendanceAttendTypeI"); }
