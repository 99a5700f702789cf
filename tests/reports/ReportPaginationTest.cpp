// Page breaks of every shipped template, with the rows swept across the ends of the first pages
// and groups of several sizes: a group header never ends a page without its first row, no page
// holds footers or the summary without a row, and every row and band is placed once, in order.
#include "ReportFiller.h"
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace qz::utility;

namespace {

const QString kMark = QStringLiteral("\x02");

QString bandName(const ReportBand& band)
{
    switch (band.type) {
    case BandType::Title: return QStringLiteral("title");
    case BandType::PageHeader: return QStringLiteral("pageHeader");
    case BandType::GroupHeader: return QStringLiteral("header%1").arg(band.group);
    case BandType::Detail: return QStringLiteral("detail");
    case BandType::GroupFooter: return QStringLiteral("footer%1").arg(band.group);
    case BandType::Summary: return QStringLiteral("summary");
    case BandType::PageFooter: return QStringLiteral("pageFooter");
    }
    return QString();
}

// The template with a mark at the top left of each band that names the band, and the detail's
// mark also its row, so that the filled pages tell which bands they hold in which order.
ReportTemplate marked(ReportTemplate report)
{
    for (ReportBand& band : report.bands) {
        ReportItem mark;
        mark.rect = QRectF(0, 0, 0, 0);
        mark.text = kMark + bandName(band) + (band.type == BandType::Detail ? QStringLiteral(" [RowNo]") : QString());
        band.items.insert(band.items.begin(), mark);
    }
    return report;
}

// The marks of each page: the bands it holds, in the order they were placed.
std::vector<QStringList> bandsByPage(const FilledReport& filled)
{
    std::vector<QStringList> pages;
    for (const FilledPage& page : filled.pages) {
        QStringList bands;
        for (const PlacedItem& item : page.items) {
            if (item.text.startsWith(kMark))
                bands << item.text.mid(1);
        }
        pages.push_back(bands);
    }
    return pages;
}

// Rows numbered 0.. in groups: the outer group changes every outerSize rows, the inner one (a
// second level) every two rows within it.
ReportData groupedRows(const ReportTemplate& report, int rows, int outerSize)
{
    ReportData data;
    data.fields << QStringLiteral("RowNo");
    for (const QString& group : report.groups)
        data.fields << group;
    for (int row = 0; row < rows; ++row) {
        QVariantList values{row};
        for (size_t level = 0; level < report.groups.size(); ++level) {
            const int outer = row / outerSize;
            values << (level == 0 ? QStringLiteral("G%1").arg(outer)
                                  : QStringLiteral("G%1.%2").arg(outer).arg((row % outerSize) / 2));
        }
        data.rows.push_back(values);
    }
    return data;
}

// The rows a page holds at most: enough to sweep across the end of the first two pages.
int rowsPerPage(const ReportTemplate& report)
{
    const double height = report.printableArea().height();
    if (report.label) {
        const QSizeF label = *report.label;
        const double across = std::floor((report.printableArea().width() + report.labelGap.width())
                                         / (label.width() + report.labelGap.width()));
        const double down = std::floor((height + report.labelGap.height()) / (label.height() + report.labelGap.height()));
        return int(std::max(1.0, across * down));
    }
    const ReportBand* detail = report.band(BandType::Detail);
    return detail && detail->height > 0 ? int(height / detail->height) : 1;
}

// What is wrong with the pages of one fill, or an empty text.
QString faultOf(const std::vector<QStringList>& pages, const ReportTemplate& report, const ReportData& data)
{
    const int rows = int(data.rows.size());
    QStringList placed; // every band but page headers and footers, over all pages
    for (size_t page = 0; page < pages.size(); ++page) {
        QStringList body;
        for (const QString& band : pages[page]) {
            if (band != QLatin1String("pageHeader") && band != QLatin1String("pageFooter") && band != QLatin1String("title"))
                body << band;
        }
        placed << body;
        if (report.band(BandType::Detail) && !body.isEmpty()
            && std::none_of(body.begin(), body.end(), [](const QString& band) { return band.startsWith("detail"); }))
            return QStringLiteral("page %1 holds no row, only %2").arg(page + 1).arg(body.join(", "));
        for (int i = 0; i < body.size(); ++i) {
            if (!body[i].startsWith(QLatin1String("header")))
                continue;
            const auto next = std::find_if(body.begin() + i + 1, body.end(),
                                           [](const QString& band) { return !band.startsWith("header"); });
            if (next == body.end() || !next->startsWith(QLatin1String("detail")))
                return QStringLiteral("page %1 ends with %2 without its first row").arg(page + 1).arg(body[i]);
        }
    }

    // Every row once and in order, each group level's header before its first row and footer
    // after its last, and the summary once at the end.
    QStringList expected;
    const int levels = int(report.groups.size());
    const auto key = [&](int row, int level) { return data.rows[size_t(row)].value(level + 1).toString(); };
    const auto changed = [&](int row) {
        for (int level = 0; level < levels; ++level) {
            if (key(row, level) != key(row - 1, level))
                return level;
        }
        return levels;
    };
    for (int row = 0; row < rows; ++row) {
        for (int level = row == 0 ? 0 : changed(row); level < levels; ++level) {
            if (report.band(BandType::GroupHeader, level))
                expected << QStringLiteral("header%1").arg(level);
        }
        if (report.band(BandType::Detail))
            expected << QStringLiteral("detail %1").arg(row);
        for (int level = levels - 1; level >= (row + 1 == rows ? 0 : changed(row + 1)); --level) {
            if (report.band(BandType::GroupFooter, level))
                expected << QStringLiteral("footer%1").arg(level);
        }
    }
    if (report.band(BandType::Summary))
        expected << QStringLiteral("summary");
    if (placed != expected)
        return QStringLiteral("bands placed: %1; expected: %2").arg(placed.join(", "), expected.join(", "));
    return QString();
}

TEST(ReportPaginationTest, EveryShippedTemplateKeepsHeadersWithTheirRowsAndFootersWithTheLastRow)
{
    const QDir folder(QStringLiteral(QZ_TEST_APP_DIR "/Report"));
    const QStringList names = folder.entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 29);
    QStringList faults; // the first fault of each template that has one
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QString error;
        const std::optional<ReportTemplate> parsed = parseReportTemplate(file.readAll(), &error);
        ASSERT_TRUE(parsed) << name.toStdString() << ": " << error.toStdString();
        const ReportTemplate report = marked(*parsed);
        const int perPage = rowsPerPage(report);
        // Rows up to past the end of the second page; groups of one row, of a few, and of more
        // than a page holds.
        QString fault;
        for (const int groupSize : {1, 2, 3, 5, perPage + 3}) {
            for (int rows = 1; rows <= 2 * perPage + 4 && fault.isEmpty(); ++rows) {
                const ReportData data = groupedRows(report, rows, groupSize);
                fault = faultOf(bandsByPage(fillReport(report, data, FillContext{})), report, data);
                if (!fault.isEmpty())
                    faults << QStringLiteral("%1 with %2 rows in groups of %3: %4").arg(name).arg(rows).arg(groupSize).arg(fault);
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " of " << names.size() << " templates:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
