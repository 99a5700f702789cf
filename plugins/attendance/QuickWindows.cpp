/*
 * Creates the quick leave or quick overtime window and passes it through one shared path: it is
 * reported to the window tracker first, then placed and shown, and the same pointer goes back to
 * the caller.
 */
#include "QuickWindows.h"

#include "QuickEntryFrame.h"
#include "TfrmTimeAttendanceEasyLeave.h"
#include "TfrmTimeAttendanceEasyOverTime.h"

#include "qz/records/WindowPlacement.h"

namespace qz::attendance {

namespace {

QWidget* present(QuickEntryFrame* window)
{
    trackQuickWindow(window);
    records::presentWindow(window);
    return window;
}

} // namespace

QWidget* openQuickLeave(QSqlDatabase db, const QuickDay& day, QuickHooks hooks)
{
    return present(new TfrmTimeAttendanceEasyLeave(std::move(db), day, std::move(hooks)));
}

QWidget* openQuickOverTime(QSqlDatabase db, const QuickDay& day, QuickHooks hooks)
{
    return present(new TfrmTimeAttendanceEasyOverTime(std::move(db), day, std::move(hooks)));
}

} // namespace qz::attendance
