#include "ReportPainter.h"

#include "qz/Jpeg.h"
#include "qz/SaveFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <tuple>

namespace qz::utility {

namespace {

// Painting runs in tenths of a millimetre, so fonts, lines and places scale with the device.
constexpr double kUnitsPerMm = 10.0;
constexpr double kUnitsPerPoint = 25.4 / 72.0 * kUnitsPerMm;

QRectF units(const QRectF& mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

// The fits found while painting a report: the texts of a column repeat from row to row (names,
// departments, statuses), and each is measured once for its cell and font.
class TextFits {
public:
    TextFit fit(const QFont& font, const QRectF& rect, int flags, const QString& text, QPaintDevice* device)
    {
        Key key{text, font.pixelSize(), font.bold(), font.italic(), rect.width(), rect.height(), flags};
        const auto found = m_fits.find(key);
        if (found != m_fits.end())
            return found->second;
        return m_fits.emplace(std::move(key), fitText(font, rect, flags, text, device)).first->second;
    }

private:
    using Key = std::tuple<QString, int, bool, bool, double, double, int>;
    std::map<Key, TextFit> m_fits;
};

void paintItem(QPainter& painter, const FilledReport& report, const PlacedItem& item, TextFits& fits)
{
    const QRectF rect = units(item.rect);
    if (item.fill.isValid())
        painter.fillRect(rect, item.fill);
    painter.setPen(QPen(Qt::black, 2));
    switch (item.type) {
    case ItemType::Line:
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case ItemType::Picture: {
        const QImage image = qz::decodePicture(item.picture);
        if (!image.isNull()) {
            const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
        }
        break;
    }
    case ItemType::Text: {
        QFont font(report.fontFamily);
        font.setPixelSize(std::max(1, int(item.fontSize * kUnitsPerPoint + 0.5)));
        font.setBold(item.bold);
        font.setItalic(item.italic);
        const QRectF textRect = rect.adjusted(5, 0, -5, 0);
        const TextFit fit = fits.fit(font, textRect, int(item.align) | Qt::TextWordWrap, item.text, painter.device());
        font.setPixelSize(fit.pixelSize);
        painter.setFont(font);
        const int flags = fit.flags;
        painter.drawText(textRect, flags, item.text);
        break;
    }
    }
    if (item.border)
        painter.drawRect(rect);
}

} // namespace

TextFit fitText(const QFont& font, const QRectF& rect, int flags, const QString& text, QPaintDevice* device)
{
    TextFit fit{std::max(1, font.pixelSize()), flags};
    if (text.isEmpty())
        return fit;
    // Measured as laid out: lines in a fallback font (a script the font lacks) are taller than
    // the font's own, and a bold the font has no face for is wider than its advance.
    QFont trial = font;
    const auto fitsAt = [&](int pixelSize) {
        trial.setPixelSize(pixelSize);
        const QFontMetricsF metrics = device ? QFontMetricsF(trial, device) : QFontMetricsF(trial);
        const QRectF needed = metrics.boundingRect(rect, flags, text);
        return needed.width() <= rect.width() + 0.5 && needed.height() <= rect.height() + 0.5;
    };
    // A text that does not fit its cell (a long word in a narrow column title, say) is set
    // smaller, down to two thirds of its size, and then broken inside words rather than cut.
    const int smallest = std::max(1, fit.pixelSize * 2 / 3);
    while (!fitsAt(fit.pixelSize)) {
        if (fit.pixelSize <= smallest) {
            fit.flags = (flags & ~int(Qt::TextWordWrap)) | Qt::TextWrapAnywhere;
            break;
        }
        fit.pixelSize = std::max(smallest, fit.pixelSize * 9 / 10);
    }
    return fit;
}

namespace {

void paintPage(QPainter& painter, const FilledReport& report, int page, const QRectF& target, TextFits& fits)
{
    if (page < 0 || page >= int(report.pages.size()))
        return;
    const QSizeF size = report.pageSize * kUnitsPerMm;
    const double scale = std::min(target.width() / size.width(), target.height() / size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    for (const PlacedItem& item : report.pages[size_t(page)].items)
        paintItem(painter, report, item, fits);
    painter.restore();
}

} // namespace

void paintReportPage(QPainter& painter, const FilledReport& report, int page, const QRectF& target)
{
    TextFits fits;
    paintPage(painter, report, page, target, fits);
}

QImage renderReportPage(const FilledReport& report, int page, double dotsPerMm)
{
    QImage image((report.pageSize * dotsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, report, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

void paintReportPages(QPainter& painter, QPagedPaintDevice& device, const FilledReport& report,
                      const ProgressCallback& progress)
{
    const QRectF target(QPointF(0, 0), QSizeF(device.width(), device.height()));
    TextFits fits;
    for (int page = 0; page < int(report.pages.size()); ++page) {
        if (page > 0)
            device.newPage();
        paintPage(painter, report, page, target, fits);
        if (progress)
            progress(page + 1);
    }
}

bool writeReportPdf(const FilledReport& report, const QString& path, QString* error, const ProgressCallback& progress)
{
    // Drawn in memory and saved whole, so that a failed save leaves an earlier file as it was.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("QZUtility"));
        writer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        paintReportPages(painter, writer, report, progress);
        painter.end();
    }
    QString reason;
    if (!saveFile(path, pdf, &reason)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

} // namespace qz::utility
