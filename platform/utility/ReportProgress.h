#pragma once
// The progress box of a long report step (laying out the pages of many rows, painting many pages
// for the printer or a PDF): a box of the library's progress boxes without Cancel, opened only
// when the step is long enough to be waited for, advanced as the work goes and closed at its end.
#include "ReportFiller.h"

#include <QString>

namespace qz::utility {

class ReportProgress {
public:
    // Rows at which laying a report out shows a box, and pages at which painting one does.
    static constexpr int kLayoutRows = 1000;
    static constexpr int kPaintedPages = 20;

    // The box of laying out a report of rows, and of painting a report of pages.
    static ReportProgress layout(int rows);
    static ReportProgress painting(int pages);

    ~ReportProgress();
    ReportProgress(const ReportProgress&) = delete;
    ReportProgress& operator=(const ReportProgress&) = delete;

    // What the filler and the painter tell of their progress: moves the bar to the steps done,
    // redrawing the box about every hundredth of the steps.
    ProgressCallback callback();

private:
    // Opens a box of steps with the text of the message key when steps reach threshold and
    // windows can be shown.
    ReportProgress(int steps, int threshold, const char* key, const QString& fallback);
    void reach(int done);

    int m_handle = 0;
    int m_stride = 1;
    int m_shown = 0;
};

} // namespace qz::utility
