#pragma once
// Paints a filled report: one page onto any painter (screen image, printer, PDF).
#include "ReportFiller.h"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qz::utility {

// Paints the page into target (device coordinates), scaled to fit and keeping its proportions.
void paintReportPage(QPainter& painter, const FilledReport& report, int page, const QRectF& target);

// The page as an image of dotsPerMm dots per millimetre on white.
QImage renderReportPage(const FilledReport& report, int page, double dotsPerMm);

// Paints every page on a device that painter has begun on (printer or PDF writer), one page of
// the device per page of the report.
void paintReportPages(QPainter& painter, QPagedPaintDevice& device, const FilledReport& report);

// Writes the report as a PDF file of its own page size; false with the reason in error.
bool writeReportPdf(const FilledReport& report, const QString& path, QString* error);

} // namespace qz::utility
