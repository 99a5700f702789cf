/*
 * Opens a progress box when a step has enough rows or pages and windows can be shown, moves it
 * through the callback and closes it in the destructor. A handle of 0 stands for no box, and then
 * the callback is empty.
 */
#include "ReportProgress.h"

#include "ProcessForm.h"
#include "UtilityRuntime.h"

#include <algorithm>

namespace qz::utility {

ReportProgress ReportProgress::layout(int rows)
{
    return ReportProgress(rows, kLayoutRows, "ReportLayout", QStringLiteral("Laying out the report pages..."));
}

ReportProgress ReportProgress::painting(int pages)
{
    return ReportProgress(pages, kPaintedPages, "ReportPainting", QStringLiteral("Painting the report pages..."));
}

ReportProgress::ReportProgress(int steps, int threshold, const char* key, const QString& fallback)
{
    if (steps < threshold || !guiAvailable())
        return;
    // 2500 rows give a stride of 25; 20 pages give 0, raised to 1.
    m_stride = std::max(1, steps / 100);
    m_handle = ProcessForms::instance().open(steps, messageText(nullptr, key, fallback), false);
}

ReportProgress::~ReportProgress()
{
    if (m_handle)
        ProcessForms::instance().close(m_handle);
}

ProgressCallback ReportProgress::callback()
{
    if (!m_handle)
        return {};
    // The callback holds this, so it must not be called after the object is gone.
    return [this](int done) { reach(done); };
}

void ReportProgress::reach(int done)
{
    // Each update lets pending events run: a hundred of them show the progress without slowing
    // the work down.
    if (done - m_shown < m_stride)
        return;
    m_shown = done;
    ProcessForms::instance().setPosition(m_handle, done);
}

} // namespace qz::utility
