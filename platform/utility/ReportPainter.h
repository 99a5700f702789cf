#pragma once
// Paints a filled report: one page onto any painter (screen image, printer, PDF).
#include "ReportFiller.h"

#include <QImage>
#include <QString>

class QFont;
class QPaintDevice;
class QPainter;
class QPagedPaintDevice;
class QRectF;

namespace qz::utility {

// How a text item is set in its cell: at its own size where it fits; else smaller, down to two
// thirds of that size; and where it still does not fit, broken inside words. Measured on device
// (the screen's metrics when null).
struct TextFit {
    int pixelSize = 1;
    int flags = 0;
};
TextFit fitText(const QFont& font, const QRectF& rect, int flags, const QString& text, QPaintDevice* device);

// Paints the page into target (device coordinates), scaled to fit and keeping its proportions.
void paintReportPage(QPainter& painter, const FilledReport& report, int page, const QRectF& target);

// The page as an image of dotsPerMm dots per millimetre on white.
QImage renderReportPage(const FilledReport& report, int page, double dotsPerMm);

// Paints every page on a device that painter has begun on (printer or PDF writer), one page of
// the device per page of the report; progress, when set, is told the pages painted so far.
void paintReportPages(QPainter& painter, QPagedPaintDevice& device, const FilledReport& report,
                      const ProgressCallback& progress = {});

// Writes the report as a PDF file of its own page size; false with the reason in error.
bool writeReportPdf(const FilledReport& report, const QString& path, QString* error,
                    const ProgressCallback& progress = {});

} // namespace qz::utility
