/*
 * Turns the JSON text of a template into a ReportTemplate, or into nothing and an error text that
 * names the place of the fault. The page, font, groups, labels and bands are read in this order
 * because later parts are checked against earlier ones: labels and band heights against the
 * printable area, group bands against the list of groups. The helpers throw at the first bad value
 * and parseReportTemplate catches it, so a half-read template is never returned. Keys the parser
 * does not look up are ignored without a fault.
 */
#include "ReportTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>

namespace qz::utility {

namespace {

// Thrown inside the parser only; parseReportTemplate turns it into the error text.
struct TemplateFault {
    QString message;
};

// Callers rely on this not returning: after a failed search, for instance, the next line already
// uses the iterator found.
[[noreturn]] void fault(const QString& message)
{
    throw TemplateFault{message};
}

// Only a missing key gives the fallback, which is not checked itself. A null or a quoted number
// such as "12" is present but no number, and is a fault.
double number(const QJsonObject& object, const char* key, double fallback, const QString& where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    if (!value.isDouble() || value.toDouble() < 0)
        fault(QStringLiteral("%1: \"%2\" must be a number of 0 or more").arg(where, QLatin1String(key)));
    return value.toDouble();
}

// A missing key and an empty text give the same result, so callers test isEmpty() for both.
QString text(const QJsonObject& object, const char* key, const QString& where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        fault(QStringLiteral("%1: \"%2\" must be a text").arg(where, QLatin1String(key)));
    return value.toString();
}

QColor colour(const QString& name, const QString& where)
{
    const QColor value = QColor::fromString(name);
    if (!value.isValid())
        fault(QStringLiteral("%1: unknown colour \"%2\"").arg(where, name));
    return value;
}

// The names are matched exactly, including upper and lower case: "pageheader" is an unknown band
// type.
const std::map<QString, BandType>& bandTypes()
{
    static const std::map<QString, BandType> types = {
        {QStringLiteral("title"), BandType::Title},
        {QStringLiteral("pageHeader"), BandType::PageHeader},
        {QStringLiteral("groupHeader"), BandType::GroupHeader},
        {QStringLiteral("detail"), BandType::Detail},
        {QStringLiteral("groupFooter"), BandType::GroupFooter},
        {QStringLiteral("summary"), BandType::Summary},
        {QStringLiteral("pageFooter"), BandType::PageFooter},
    };
    return types;
}

ReportItem parseItem(const QJsonObject& object, const QString& where)
{
    ReportItem item;
    const QString type = text(object, "type", where);
    if (type == QLatin1String("text"))
        item.type = ItemType::Text;
    else if (type == QLatin1String("picture"))
        item.type = ItemType::Picture;
    else if (type == QLatin1String("line"))
        item.type = ItemType::Line;
    else
        fault(QStringLiteral("%1: unknown item type \"%2\"").arg(where, type));

    // A place or size left out counts as 0.
    item.rect = QRectF(number(object, "x", 0, where), number(object, "y", 0, where),
                       number(object, "width", 0, where), number(object, "height", 0, where));
    item.text = text(object, "text", where);
    // toObject() gives an empty object when the key is missing or holds something else, so the
    // loop then adds nothing.
    const QJsonObject texts = object.value(QLatin1String("texts")).toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (!it.value().isString())
            fault(QStringLiteral("%1: the entries of \"texts\" must be texts").arg(where));
        item.texts[it.key()] = it.value().toString();
    }
    item.field = text(object, "field", where);
    item.file = text(object, "file", where);
    // The two tests are equal when both names are given and when both are missing; either case is
    // a fault, and exactly one name passes.
    if (item.type == ItemType::Picture && item.field.isEmpty() == item.file.isEmpty())
        fault(QStringLiteral("%1: a picture names either a field or a file").arg(where));
    if (item.file.contains(QLatin1String("..")) || item.file.startsWith(QLatin1Char('/')))
        fault(QStringLiteral("%1: a picture file lies inside the program folder").arg(where));

    const QString align = text(object, "align", where);
    if (align.isEmpty() || align == QLatin1String("left"))
        item.align = Qt::AlignLeft | Qt::AlignVCenter;
    else if (align == QLatin1String("center"))
        item.align = Qt::AlignHCenter | Qt::AlignVCenter;
    else if (align == QLatin1String("right"))
        item.align = Qt::AlignRight | Qt::AlignVCenter;
    else
        fault(QStringLiteral("%1: unknown alignment \"%2\"").arg(where, align));

    // 0 marks an item without a size of its own; the template's font size is not filled in here.
    item.fontSize = number(object, "size", 0, where);
    // toBool() gives false for whatever is not a JSON true or false, so 1 or "true" leaves the
    // flag off without a fault.
    item.bold = object.value(QLatin1String("bold")).toBool();
    item.italic = object.value(QLatin1String("italic")).toBool();
    item.border = object.value(QLatin1String("border")).toBool();
    const QString fill = text(object, "fill", where);
    if (!fill.isEmpty())
        item.fill = colour(fill, where);
    item.shadeBy = text(object, "shadeBy", where);
    const QJsonObject shades = object.value(QLatin1String("shades")).toObject();
    for (auto it = shades.begin(); it != shades.end(); ++it)
        item.shades[it.key()] = colour(it.value().toString(), where);

    const double repeat = number(object, "repeat", 1, where);
    // The range is tested first, so that int() only sees values it can hold. 3 passes; 2.5 differs
    // from int(2.5), which is 2, and is a fault.
    if (repeat < 1 || repeat > 100 || repeat != int(repeat))
        fault(QStringLiteral("%1: \"repeat\" must be a whole number from 1 to 100").arg(where));
    item.repeat = int(repeat);
    // Without a step the item's own width is taken, so the rectangle must have been read before.
    item.step = number(object, "step", item.rect.width(), where);
    item.onlyFilled = text(object, "onlyFilled", where);
    item.span = number(object, "span", 0, where);
    return item;
}

// index counts from 0 and the messages from 1: index 0 is reported as "band 1".
ReportBand parseBand(const QJsonObject& object, int index, int groupCount)
{
    const QString where = QStringLiteral("band %1").arg(index + 1);
    ReportBand band;
    const QString type = text(object, "type", where);
    const auto found = bandTypes().find(type);
    if (found == bandTypes().end())
        fault(QStringLiteral("%1: unknown band type \"%2\"").arg(where, type));
    band.type = found->second;
    band.height = number(object, "height", 0, where);
    band.group = int(number(object, "group", 0, where));
    // With two groups listed, 0 and 1 pass and 2 is a fault; with none listed, every group band
    // is. For the other types the number is not checked, as band() ignores it.
    if ((band.type == BandType::GroupHeader || band.type == BandType::GroupFooter) && band.group >= groupCount)
        fault(QStringLiteral("%1: group %2 is not listed in \"groups\"").arg(where).arg(band.group));
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    for (int i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            fault(QStringLiteral("%1, item %2: must be an object").arg(where).arg(i + 1));
        band.items.push_back(parseItem(items.at(i).toObject(), QStringLiteral("%1, item %2").arg(where).arg(i + 1)));
    }
    return band;
}

// The steps build on each other: a named size sets both sides, "width" and "height" then replace
// one side each, landscape swaps the result, and the margins are checked against the final page.
void parsePage(const QJsonObject& page, ReportTemplate& result)
{
    const QString where = QStringLiteral("page");
    const QString size = text(page, "size", where);
    if (!size.isEmpty()) {
        static const std::map<QString, QPageSize::PageSizeId> sizes = {
            {QStringLiteral("A3"), QPageSize::A3}, {QStringLiteral("A4"), QPageSize::A4},
            {QStringLiteral("A5"), QPageSize::A5}, {QStringLiteral("Letter"), QPageSize::Letter},
            {QStringLiteral("Legal"), QPageSize::Legal}};
        const auto found = sizes.find(size);
        if (found == sizes.end())
            fault(QStringLiteral("page: unknown size \"%1\"").arg(size));
        result.pageSize = QPageSize(found->second).size(QPageSize::Millimeter);
    }
    // The fallback is the side already in place, so a size of "A4" with only a height given keeps
    // the width of 210.
    result.pageSize.setWidth(number(page, "width", result.pageSize.width(), where));
    result.pageSize.setHeight(number(page, "height", result.pageSize.height(), where));
    const QString orientation = text(page, "orientation", where);
    // The sides are swapped whatever they are: A4 becomes 297 by 210, and a width of 100 with a
    // height of 50 becomes 50 by 100.
    if (orientation == QLatin1String("landscape"))
        result.pageSize = QSizeF(result.pageSize.height(), result.pageSize.width());
    else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
        fault(QStringLiteral("page: unknown orientation \"%1\"").arg(orientation));
    // One number sets all four margins and a list sets them one by one. With neither, the margins
    // already in the template stay.
    const QJsonValue margins = page.value(QLatin1String("margins"));
    if (margins.isDouble()) {
        for (double& margin : result.margins)
            margin = number(page, "margins", 0, where);
    } else if (margins.isArray()) {
        const QJsonArray list = margins.toArray();
        if (list.size() != 4)
            fault(QStringLiteral("page: \"margins\" is one number or four"));
        // The order is left, top, right, bottom, as printableArea() uses them.
        for (int i = 0; i < 4; ++i)
            result.margins[i] = list.at(i).toDouble();
    }
    // The size checks of labels and bands rely on this area being larger than 0 both ways.
    if (result.printableArea().width() <= 0 || result.printableArea().height() <= 0)
        fault(QStringLiteral("page: the margins leave no room"));
}

} // namespace

// group matters for group headers and footers only. The result is null when no band matches, and
// points into bands, so it must not be kept while bands are being added.
const ReportBand* ReportTemplate::band(BandType type, int group) const
{
    for (const ReportBand& candidate : bands) {
        const bool grouped = type == BandType::GroupHeader || type == BandType::GroupFooter;
        if (candidate.type == type && (!grouped || candidate.group == group))
            return &candidate;
    }
    return nullptr;
}

// A4 with margins of 10 on each side gives an area of 190 by 277 at (10, 10).
QRectF ReportTemplate::printableArea() const
{
    return QRectF(margins[0], margins[1], pageSize.width() - margins[0] - margins[2],
                  pageSize.height() - margins[1] - margins[3]);
}

// error may be null; it is written only on failure.
std::optional<ReportTemplate> parseReportTemplate(const QByteArray& text, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    try {
        if (parseError.error != QJsonParseError::NoError) {
            const int line = int(text.left(parseError.offset).count('\n')) + 1;
            fault(QStringLiteral("line %1: %2").arg(line).arg(parseError.errorString()));
        }
        if (!document.isObject())
            fault(QStringLiteral("the template is not a JSON object"));
        const QJsonObject root = document.object();

        ReportTemplate result;
        result.title = root.value(QLatin1String("title")).toString();
        parsePage(root.value(QLatin1String("page")).toObject(), result);
        const QJsonObject font = root.value(QLatin1String("font")).toObject();
        if (font.contains(QLatin1String("family")))
            result.fontFamily = font.value(QLatin1String("family")).toString();
        result.fontSize = number(font, "size", result.fontSize, QStringLiteral("font"));
        // number() lets 0 through, so a font size of 0 has to be refused here.
        if (result.fontSize <= 0)
            fault(QStringLiteral("font: the size must be above 0"));

        // A group band refers to its group by the position in this list, so the order of the names
        // counts.
        for (const QJsonValue& group : root.value(QLatin1String("groups")).toArray()) {
            if (!group.isString() || group.toString().isEmpty())
                fault(QStringLiteral("groups: each group is a field name"));
            result.groups.push_back(group.toString());
        }

        // The test is for the key alone: a "labels" entry that is no object reads as a size of 0
        // by 0 and is refused, not ignored.
        if (root.contains(QLatin1String("labels"))) {
            const QJsonObject labels = root.value(QLatin1String("labels")).toObject();
            const QString where = QStringLiteral("labels");
            const QSizeF size(number(labels, "width", 0, where), number(labels, "height", 0, where));
            if (size.width() <= 0 || size.height() <= 0 || size.width() > result.printableArea().width()
                || size.height() > result.printableArea().height())
                fault(QStringLiteral("labels: the label size must fit the printable page"));
            result.label = size;
            result.labelGap = QSizeF(number(labels, "gapX", 0, where), number(labels, "gapY", 0, where));
        }

        const QJsonArray bands = root.value(QLatin1String("bands")).toArray();
        for (int i = 0; i < bands.size(); ++i) {
            if (!bands.at(i).isObject())
                fault(QStringLiteral("band %1: must be an object").arg(i + 1));
            ReportBand band = parseBand(bands.at(i).toObject(), i, int(result.groups.size()));
            // In a label report the label's height replaces the detail band's own, and does so
            // before the height is checked below.
            if (band.type == BandType::Detail && result.label)
                band.height = result.label->height();
            if (band.height > result.printableArea().height())
                fault(QStringLiteral("band %1: taller than the printable page").arg(i + 1));
            // The band is searched for before it is added, so a hit is an earlier one. Headers of
            // groups 0 and 1 can stand side by side, but two headers of group 0 or two title bands
            // cannot.
            if (result.band(band.type, band.group))
                fault(QStringLiteral("band %1: a second %2 band").arg(i + 1).arg(bands.at(i).toObject().value(QLatin1String("type")).toString()));
            result.bands.push_back(std::move(band));
        }
        return result;
    } catch (const TemplateFault& problem) {
        if (error)
            *error = problem.message;
        return std::nullopt;
    }
}

} // namespace qz::utility
