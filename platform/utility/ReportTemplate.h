#pragma once
// The report template (Report/*.frf): page set-up and bands of positioned items, read from and
// written as JSON. The format is described in REPORT_FORMAT.md beside this file.
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace qz::utility {

enum class BandType { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
enum class ItemType { Text, Picture, Line };

struct ReportItem {
    ItemType type = ItemType::Text;
    QRectF rect;                       // millimetres inside the band
    QString text;                      // text items: literal text with [ ] expressions
    std::map<QString, QString> texts;  // text items: a resolved text found here prints its entry
    QString field;                     // picture items: field holding the picture bytes
    QString file;                      // picture items: file under the program folder
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double fontSize = 0;               // points; 0 takes the template's size
    bool bold = false;
    bool italic = false;
    bool border = false;
    QColor fill;                       // invalid: no background
    QString shadeBy;                   // expression whose value picks a colour of shades
    std::map<QString, QColor> shades;
    int repeat = 1;                    // copies placed step millimetres apart to the right,
    double step = 0;                   // "%" in text, field and shadeBy being the copy's number
    QString onlyFilled;                // set: only the copies whose field of this name holds a
                                       // value in some row are placed, side by side
    double span = 0;                   // set: the copies placed shrink to fit this width
};

struct ReportBand {
    BandType type = BandType::Detail;
    int group = 0;                     // level of group headers and footers, 0 outermost
    double height = 0;                 // millimetres
    std::vector<ReportItem> items;
};

struct ReportTemplate {
    QString title;
    QSizeF pageSize{210, 297};         // millimetres, orientation applied
    double margins[4] = {10, 10, 10, 10}; // left, top, right, bottom
    QString fontFamily = QStringLiteral("Sans Serif");
    double fontSize = 9;
    std::vector<QString> groups;       // field of each group level, outermost first
    std::optional<QSizeF> label;       // set: detail bands are labels of this size, placed
    QSizeF labelGap{0, 0};             // across the page, then down

    std::vector<ReportBand> bands;

    // The band of a type (and group level), or null.
    const ReportBand* band(BandType type, int group = 0) const;
    QRectF printableArea() const;
};

// Reads a template from its JSON text; nothing, with a message naming the fault, when the text
// is not a valid template.
std::optional<ReportTemplate> parseReportTemplate(const QByteArray& text, QString* error);

} // namespace qz::utility
