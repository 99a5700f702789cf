// The quick leave and quick overtime windows are not part of this build yet: the day view's
// buttons say so.
#include "AttendancePlugin.h"
#include "QuickWindows.h"

namespace qz::attendance {

QWidget* openQuickLeave(QSqlDatabase, const QuickDay&, QuickHooks)
{
    messageBox("NotYetAvailable", 64);
    return nullptr;
}

QWidget* openQuickOverTime(QSqlDatabase, const QuickDay&, QuickHooks)
{
    messageBox("NotYetAvailable", 64);
    return nullptr;
}

} // namespace qz::attendance
