// Laying out a template: page breaks and page numbers, repeated day cells with their marks,
// labels across and down, and the faults a template is refused for.
#include "FileSizeLimit.h"
#include "ReportFiller.h"
#include "ReportPainter.h"
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qz::utility;

namespace {

ReportTemplate parsed(const QByteArray& text)
{
    QString error;
    const std::optional<ReportTemplate> report = parseReportTemplate(text, &error);
    EXPECT_TRUE(report) << error.toStdString();
    return report.value_or(ReportTemplate{});
}

QStringList texts(const FilledPage& page)
{
    QStringList result;
    for (const PlacedItem& item : page.items) {
        if (item.type == ItemType::Text)
            result << item.text;
    }
    return result;
}

ReportData rows(const QStringList& fields, const std::vector<QVariantList>& values)
{
    return ReportData{fields, values};
}

TEST(ReportFillerTest, PagesBreakWithHeadersAndNumbers)
{
    // 100 mm high with 10 mm margins: 80 mm less header and footer leave room for two rows.
    const ReportTemplate report = parsed(R"({
      "page": {"width": 100, "height": 100, "margins": 10},
      "bands": [
        {"type": "title", "height": 10, "items": [{"type": "text", "width": 50, "height": 5, "text": "Title"}]},
        {"type": "pageHeader", "height": 10, "items": [{"type": "text", "width": 50, "height": 5, "text": "Head"}]},
        {"type": "detail", "height": 25, "items": [{"type": "text", "width": 50, "height": 5, "text": "[N]"}]},
        {"type": "pageFooter", "height": 10, "items": [
          {"type": "text", "width": 50, "height": 5, "text": "[#page] of [#pages]"}]}
      ]})");
    const FilledReport filled =
        fillReport(report, rows({"N"}, {{1}, {2}, {3}, {4}, {5}}), FillContext{});

    ASSERT_EQ(filled.pages.size(), 3u);
    EXPECT_EQ(texts(filled.pages[0]), QStringList({"Title", "Head", "1", "2", "1 of 3"}));
    EXPECT_EQ(texts(filled.pages[1]), QStringList({"Head", "3", "4", "2 of 3"}));
    EXPECT_EQ(texts(filled.pages[2]), QStringList({"Head", "5", "3 of 3"}));
    // The footer sits at the bottom of the printable area, the rows below the header.
    EXPECT_DOUBLE_EQ(filled.pages[1].items[1].rect.top(), 20);
    EXPECT_DOUBLE_EQ(filled.pages[1].items.back().rect.top(), 80);
}

TEST(ReportFillerTest, RepeatedDayCellsTakeTheirNumberAndMark)
{
    const ReportTemplate report = parsed(R"({
      "bands": [{"type": "detail", "height": 5, "items": [
        {"type": "text", "x": 50, "width": 7, "height": 5, "repeat": 31, "step": 7, "text": "[Day%]",
         "shadeBy": "[labDay%]", "shades": {"1": "#ff0000", "2": "#0000ff"}}]}]})");
    QStringList fields;
    QVariantList values;
    for (int day = 1; day <= 31; ++day) {
        fields << QStringLiteral("Day%1").arg(day);
        values << QStringLiteral("c%1").arg(day);
    }
    FillContext context;
    context.variables = {{"labday1", "1"}, {"labday6", "2"}, {"labday7", "2"}, {"labday8", "0"}};
    const FilledReport filled = fillReport(report, rows(fields, {values}), context);

    ASSERT_EQ(filled.pages.size(), 1u);
    const std::vector<PlacedItem>& cells = filled.pages[0].items;
    ASSERT_EQ(cells.size(), 31u);
    for (int day = 1; day <= 31; ++day) {
        const PlacedItem& cell = cells[size_t(day - 1)];
        EXPECT_EQ(cell.text, QStringLiteral("c%1").arg(day));
        EXPECT_DOUBLE_EQ(cell.rect.left(), 10 + 50 + (day - 1) * 7.0);
        const QColor expected = day == 1 ? QColor("#ff0000") : day == 6 || day == 7 ? QColor("#0000ff") : QColor();
        EXPECT_EQ(cell.fill, expected) << day;
    }
}

TEST(ReportFillerTest, OnlyTheColumnsInUseArePlacedSideBySideWithinTheirSpan)
{
    // Up to four type columns of 20 mm at x 30; titles in the header, cells in the rows.
    const ReportTemplate report = parsed(R"({
      "page": {"margins": 10},
      "bands": [
        {"type": "pageHeader", "height": 5, "items": [
          {"type": "text", "x": 30, "width": 18, "height": 5, "repeat": 4, "step": 20, "onlyFilled": "T%",
           "span": 50, "text": "[$lab%]"}]},
        {"type": "detail", "height": 5, "items": [
          {"type": "text", "width": 30, "height": 5, "text": "[Name]"},
          {"type": "text", "x": 30, "width": 18, "height": 5, "repeat": 4, "step": 20, "onlyFilled": "T%",
           "text": "[T%]"}]}]})");
    FillContext context;
    context.variables = {{"lab1", "One"}, {"lab2", "Two"}, {"lab3", "Three"}, {"lab4", "Four"}};
    const ReportData data = rows({"Name", "T1", "T2", "T3", "T4"}, {{"A", "", "", "a3", ""}, {"B", "", "b2", "", ""}});
    const FilledReport filled = fillReport(report, data, context);

    ASSERT_EQ(filled.pages.size(), 1u);
    EXPECT_EQ(texts(filled.pages[0]), QStringList({"Two", "Three", "A", "", "a3", "B", "b2", ""}));
    const std::vector<PlacedItem>& items = filled.pages[0].items;
    // Two columns fit the span: full width, side by side.
    EXPECT_EQ(items[0].rect, QRectF(40, 10, 18, 5));
    EXPECT_EQ(items[1].rect, QRectF(60, 10, 18, 5));
    EXPECT_EQ(items[3].rect, QRectF(40, 15, 18, 5));
    EXPECT_EQ(items[4].rect, QRectF(60, 15, 18, 5));

    // Three in use need 60 mm: the titles shrink to the 50 mm of their span.
    const FilledReport three =
        fillReport(report, rows({"Name", "T1", "T2", "T3", "T4"}, {{"A", "a1", "a2", "a3", ""}}), context);
    const std::vector<PlacedItem>& titles = three.pages[0].items;
    ASSERT_EQ(texts(three.pages[0]).mid(0, 3), QStringList({"One", "Two", "Three"}));
    EXPECT_NEAR(titles[2].rect.right(), 40 + 2 * 50.0 / 3 + 18 * 50.0 / 60, 1e-9);
    EXPECT_LE(titles[2].rect.right(), 40 + 50.0);
}

TEST(ReportFillerTest, AValueFoundInTheItemsTextsPrintsItsEntry)
{
    const ReportTemplate report = parsed(R"({
      "bands": [{"type": "detail", "height": 5, "items": [
        {"type": "text", "width": 30, "height": 5, "text": "[Confirm]", "texts": {"1": "[@Confirmed]", "0": ""}}]}]})");
    FillContext context;
    context.caption = [](const QString& key) { return key == "Confirmed" ? QStringLiteral("Done") : key; };
    const FilledReport filled = fillReport(report, rows({"Confirm"}, {{1}, {0}, {7}}), context);

    ASSERT_EQ(filled.pages.size(), 1u);
    EXPECT_EQ(texts(filled.pages[0]), QStringList({"Done", "", "7"}));
}

TEST(ReportFillerTest, LabelsGoAcrossThenDownWithTheirPictures)
{
    // A4 less 10 mm margins is 190 x 277 mm: two labels across, four down.
    const ReportTemplate report = parsed(R"({
      "labels": {"width": 80, "height": 50, "gapX": 10, "gapY": 10},
      "bands": [{"type": "detail", "items": [
        {"type": "picture", "width": 80, "height": 50, "field": "Picture"},
        {"type": "text", "x": 5, "y": 5, "width": 70, "height": 6, "text": "[Name]"}]}]})");
    std::vector<QVariantList> labels;
    for (int i = 0; i < 9; ++i)
        labels.push_back({QStringLiteral("L%1").arg(i), QByteArray("bytes") + QByteArray::number(i)});
    const FilledReport filled = fillReport(report, rows({"Name", "Picture"}, labels), FillContext{});

    ASSERT_EQ(filled.pages.size(), 2u);
    ASSERT_EQ(filled.pages[0].items.size(), 16u);
    const std::pair<int, QPointF> places[] = {{0, {10, 10}}, {1, {100, 10}}, {2, {10, 70}}, {7, {100, 190}}};
    for (const auto& [label, corner] : places) {
        const PlacedItem& picture = filled.pages[0].items[size_t(label * 2)];
        EXPECT_EQ(picture.rect.topLeft(), corner) << label;
        EXPECT_EQ(picture.picture, QByteArray("bytes") + QByteArray::number(label));
        EXPECT_EQ(filled.pages[0].items[size_t(label * 2 + 1)].text, QStringLiteral("L%1").arg(label));
    }
    EXPECT_EQ(filled.pages[1].items[0].rect.topLeft(), QPointF(10, 10));
}

TEST(ReportFillerTest, FaultyTemplatesAreRefusedWithTheReason)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"bands\": [\n{\"type\": \"detail\",, }]}", "line 2"},
        {R"({"page": {"size": "B7"}})", "B7"},
        {R"({"page": {"margins": 200}})", "no room"},
        {R"({"bands": [{"type": "groupHeader", "height": 5}]})", "group 0"},
        {R"({"bands": [{"type": "detail", "height": 5}, {"type": "detail", "height": 5}]})", "second"},
        {R"({"bands": [{"type": "detail", "height": 500}]})", "taller"},
        {R"({"bands": [{"type": "detail", "height": -1}]})", "height"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "circle"}]}]})", "circle"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "picture"}]}]})", "picture"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "picture", "file": "../../etc/x.png"}]}]})", "inside"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "text", "fill": "nocolour"}]}]})", "nocolour"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "text", "repeat": 1.5}]}]})", "repeat"},
        {R"({"labels": {"width": 300, "height": 50}})", "labels"},
        {R"({"bands": [{"type": "detail", "items": [{"type": "text", "texts": {"1": 2}}]}]})", "texts"},
    };
    for (const auto& [text, reason] : cases) {
        QString error;
        EXPECT_FALSE(parseReportTemplate(text, &error)) << text.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << text.toStdString() << ": " << error.toStdString();
    }
}

// A report PDF the disk cannot hold: an earlier file of that name stays as it was, and the
// reason is named.
TEST(ReportFillerTest, APdfTheDiskCannotHoldLeavesTheEarlierFile)
{
    const ReportTemplate report = parsed(R"({
      "page": {"width": 100, "height": 100, "margins": 10},
      "bands": [{"type": "detail", "height": 10, "items": [{"type": "text", "width": 80, "height": 5, "text": "[N]"}]}]})");
    const FilledReport filled = fillReport(report, rows({"N"}, {{"first"}, {"second"}}), FillContext{});
    QTemporaryDir dir;
    const QString path = dir.filePath("Month.pdf");
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("%PDF earlier");
    earlier.close();
    QString error;
    bool written = true;
    {
        qztest::FileSizeLimit limit(512);
        ASSERT_TRUE(limit.active());
        written = writeReportPdf(filled, path, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, QStringLiteral("cannot write %1: File too large").arg(path));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "%PDF earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Month.pdf"});
}

} // namespace

// A text set in a cell too narrow for it is made smaller and, where that is not enough, broken
// inside words; a text that fits keeps its size.
TEST(ReportFillerTest, TextTooWideForItsCellIsSetSmallerRatherThanCut)
{
    QImage device(200, 200, QImage::Format_RGB32);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(30);
    font.setBold(true);
    const int wrap = int(Qt::AlignCenter) | Qt::TextWordWrap;
    const auto fitsIn = [&](const TextFit& fit, const QRectF& cell, const QString& text) {
        QFont set = font;
        set.setPixelSize(fit.pixelSize);
        const QRectF needed = QFontMetricsF(set, &device).boundingRect(cell, fit.flags, text);
        return needed.width() <= cell.width() + 0.5 && needed.height() <= cell.height() + 0.5;
    };

    const QRectF wide(0, 0, 600, 80);
    const TextFit kept = fitText(font, wide, wrap, QStringLiteral("Sick Leave"), &device);
    EXPECT_EQ(kept.pixelSize, 30);
    EXPECT_EQ(kept.flags, wrap);

    // "Forgotten Punch" over two lines in a cell a little narrower than "Forgotten".
    const qreal word = QFontMetricsF(font, &device).horizontalAdvance(QStringLiteral("Forgotten"));
    const QRectF narrow(0, 0, word * 0.85, 100);
    const TextFit smaller = fitText(font, narrow, wrap, QStringLiteral("Forgotten Punch"), &device);
    EXPECT_LT(smaller.pixelSize, 30);
    EXPECT_GE(smaller.pixelSize, 20);
    EXPECT_EQ(smaller.flags, wrap);
    EXPECT_TRUE(fitsIn(smaller, narrow, QStringLiteral("Forgotten Punch")));

    // A word three times too long is set at two thirds and broken inside itself.
    const QRectF tiny(0, 0, word / 3, 200);
    const TextFit broken = fitText(font, tiny, wrap, QStringLiteral("Forgotten"), &device);
    EXPECT_EQ(broken.pixelSize, 20);
    EXPECT_TRUE(broken.flags & Qt::TextWrapAnywhere);
    EXPECT_FALSE(broken.flags & Qt::TextWordWrap);
    EXPECT_TRUE(broken.flags & Qt::AlignCenter);

    // A short text that holds a line break (a new line, or the line separator a pasted name may
    // bring) takes two lines, which a cell of one line does not hold at its size.
    const qreal line = QFontMetricsF(font, &device).height();
    const QRectF oneLine(0, 0, 600, line * 1.2);
    for (const QChar separator : {QChar(u'\n'), QChar(QChar::LineSeparator)}) {
        const QString text = QStringLiteral("Sick") + separator + QStringLiteral("Leave");
        const TextFit fit = fitText(font, oneLine, wrap, text, &device);
        SCOPED_TRACE(int(separator.unicode()));
        EXPECT_EQ(fit.pixelSize, 20);
        EXPECT_TRUE(fit.flags & Qt::TextWrapAnywhere);
    }
}

// The size chosen is the largest of the shrinking steps at which the text as laid out fits its
// cell: also where the laid-out lines are taller than the font's own (a name in a script the
// font lacks, set in a fallback font) or wider than its advance (a bold the font has no face
// for), with the cell's edges swept across the text's height and width.
TEST(ReportFillerTest, TextIsSetAtTheLargestSizeAtWhichItsLayoutFits)
{
    QImage device(200, 200, QImage::Format_RGB32);
    const int wrap = int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap;
    for (const QString& family : {QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Serif")}) {
        for (const bool bold : {false, true}) {
            for (const QString& text : {QStringLiteral("Sick Leave"), QStringLiteral("欧阳明华"),
                                       QStringLiteral("Ana 欧阳明华")}) {
                QFont font(family);
                font.setPixelSize(30);
                font.setBold(bold);
                const auto fitsAt = [&](int size, const QRectF& cell) {
                    QFont set = font;
                    set.setPixelSize(size);
                    const QRectF needed = QFontMetricsF(set, &device).boundingRect(cell, wrap, text);
                    return needed.width() <= cell.width() + 0.5 && needed.height() <= cell.height() + 0.5;
                };
                const QFontMetricsF metrics(font, &device);
                for (double height = metrics.height() - 2; height <= metrics.height() * 1.4; height += 1) {
                    for (double width = metrics.horizontalAdvance(text) - 3; width <= metrics.horizontalAdvance(text) + 3;
                         width += 0.5) {
                        const QRectF cell(0, 0, width, height);
                        int expected = 30;
                        while (!fitsAt(expected, cell) && expected > 20)
                            expected = std::max(20, expected * 9 / 10);
                        const TextFit fit = fitText(font, cell, wrap, text, &device);
                        SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\" in %4 x %5")
                                         .arg(family, bold ? "bold" : "regular", text)
                                         .arg(width)
                                         .arg(height)
                                         .toStdString());
                        ASSERT_EQ(fit.pixelSize, expected);
                        ASSERT_EQ(bool(fit.flags & Qt::TextWrapAnywhere), !fitsAt(expected, cell));
                    }
                }
            }
        }
    }
}
