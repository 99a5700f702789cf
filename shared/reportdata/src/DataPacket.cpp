#include "qz/reportdata/DataPacket.h"

#include "qz/SaveFile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <string>
#include <vector>

namespace qz::reportdata {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A character XML 1.0 cannot hold, not even as a reference (control characters but tab, line
// feed and carriage return, U+FFFE, U+FFFF) stands in the file as the replacement character
// U+FFFD: a name a device or an import brought in with such a character still reaches the
// report, marked where the character was, instead of failing the whole file.
constexpr char16_t kReplacement = 0xFFFD;

bool xmlCannotHold(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// The text with the characters XML cannot hold, and halves of surrogate pairs standing alone,
// replaced; for the stream writer, which refuses them.
QString xmlText(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar ch = out.at(i);
        if (ch.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate() || xmlCannotHold(ch.unicode()))
            out[i] = QChar(kReplacement);
    }
    return out;
}

// Appends text as an attribute value the way QXmlStreamWriter writes it: the markup characters
// and the whitespace that attribute normalisation would change as references, a character XML
// cannot hold as U+FFFD, everything else as UTF-8. False when the text holds a surrogate, which
// this fast path leaves to the stream writer (characters beyond the basic plane are rare in
// reports).
bool appendAttributeValue(std::string& out, QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            switch (c) {
            case u'<':
                out.append("&lt;", 4);
                break;
            case u'>':
                out.append("&gt;", 4);
                break;
            case u'&':
                out.append("&amp;", 5);
                break;
            case u'"':
                out.append("&quot;", 6);
                break;
            case u'\t':
                out.append("&#9;", 4);
                break;
            case u'\n':
                out.append("&#10;", 5);
                break;
            case u'\r':
                out.append("&#13;", 5);
                break;
            default:
                if (xmlCannotHold(c))
                    out.append("\xEF\xBF\xBD", 3); // U+FFFD
                else
                    out.push_back(char(c));
            }
        } else if (c < 0x800) {
            const char bytes[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            out.append(bytes, 2);
        } else {
            if (ch.isSurrogate())
                return false;
            const char16_t v = xmlCannotHold(c) ? kReplacement : c;
            const char bytes[3] = {char(0xE0 | (v >> 12)), char(0x80 | ((v >> 6) & 0x3F)), char(0x80 | (v & 0x3F))};
            out.append(bytes, 3);
        }
    }
    return true;
}

// The whole file in memory, built directly: the stream writer spends most of its time on a
// string, an encoder call and a device write per attribute, which a report of some thousand
// rows of thirty fields feels. Nothing when a value needs the stream writer.
std::optional<std::string> buildPacket(const RecordSet& records)
{
    const std::vector<Field>& fields = records.fields();
    std::string out;
    size_t estimate = 256 + fields.size() * 80;
    for (int row = 0; row < records.rowCount(); ++row) {
        estimate += 16;
        for (size_t i = 0; i < fields.size(); ++i)
            estimate += size_t(fields[i].name.size() + records.row(row).at(int(i)).size()) + 4;
    }
    out.reserve(estimate + estimate / 8);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<DATAPACKET Version=\"2.0\">\n"
               "    <METADATA>\n");
    if (fields.empty()) {
        out.append("        <FIELDS/>\n");
    } else {
        out.append("        <FIELDS>\n");
        for (const Field& field : fields) {
            out.append("            <FIELD attrname=\"");
            if (!appendAttributeValue(out, field.name))
                return std::nullopt;
            out.append("\" fieldtype=\"string.uni\" WIDTH=\"");
            out.append(std::to_string(field.width));
            out.append("\"/>\n");
        }
        out.append("        </FIELDS>\n");
    }
    out.append("        <PARAMS/>\n"
               "    </METADATA>\n");
    if (records.rowCount() == 0) {
        out.append("    <ROWDATA/>\n");
    } else {
        // Field names are plain ASCII names (RecordSet checks them), written as they are.
        std::vector<std::string> names;
        names.reserve(fields.size());
        for (const Field& field : fields)
            names.push_back(' ' + field.name.toStdString() + "=\"");
        out.append("    <ROWDATA>\n");
        for (int row = 0; row < records.rowCount(); ++row) {
            const QStringList& values = records.row(row);
            out.append("        <ROW");
            for (size_t i = 0; i < fields.size(); ++i) {
                out.append(names[i]);
                if (!appendAttributeValue(out, values.at(int(i))))
                    return std::nullopt;
                out.push_back('"');
            }
            out.append("/>\n");
        }
        out.append("    </ROWDATA>\n");
    }
    out.append("</DATAPACKET>\n");
    return out;
}

// The stream writer's way, for the record sets the direct way leaves to it.
std::string streamPacket(const RecordSet& records)
{
    QByteArray packet;
    QXmlStreamWriter xml(&packet);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (const Field& field : records.fields()) {
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), field.name);
        xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string.uni"));
        xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(field.width));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (int row = 0; row < records.rowCount(); ++row) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        const QStringList& values = records.row(row);
        for (size_t i = 0; i < records.fields().size(); ++i)
            xml.writeAttribute(records.fields()[i].name, xmlText(values.at(int(i))));
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    xml.writeEndDocument();
    return packet.toStdString();
}

} // namespace

bool writeDataPacket(const RecordSet& records, const QString& path, QString* error)
{
    std::optional<std::string> packet = buildPacket(records);
    if (!packet)
        packet = streamPacket(records);
    QString reason;
    if (!saveFile(path, QByteArrayView(packet->data(), qsizetype(packet->size())), &reason)) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, reason));
        return false;
    }
    return true;
}

std::optional<RecordSet> readDataPacket(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QXmlStreamReader xml(&file);
    RecordSet records;
    bool packet = false;
    bool inFields = false;
    bool inRows = false;
    QString problem;
    while (problem.isEmpty() && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (!packet) {
                if (name != QLatin1String("DATAPACKET"))
                    problem = QStringLiteral("not a data packet");
                packet = true;
            } else if (name == QLatin1String("FIELDS")) {
                inFields = true;
            } else if (name == QLatin1String("ROWDATA")) {
                inRows = true;
            } else if (name == QLatin1String("FIELD") && inFields) {
                const QXmlStreamAttributes attributes = xml.attributes();
                bool ok = false;
                const int width = attributes.value(QStringLiteral("WIDTH")).toInt(&ok);
                QString reason;
                if (!ok || !records.addField(attributes.value(QStringLiteral("attrname")).toString(), width, &reason))
                    problem = reason.isEmpty() ? QStringLiteral("field without a width") : reason;
            } else if (name == QLatin1String("ROW") && inRows) {
                const QXmlStreamAttributes attributes = xml.attributes();
                QStringList values;
                for (const Field& field : records.fields())
                    values.append(attributes.value(field.name).toString());
                records.append(values);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("FIELDS"))
                inFields = false;
            else if (name == QLatin1String("ROWDATA"))
                inRows = false;
        }
    }
    if (problem.isEmpty() && xml.hasError())
        problem = xml.errorString();
    if (problem.isEmpty() && !packet)
        problem = QStringLiteral("empty file");
    if (!problem.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(path, problem));
        return std::nullopt;
    }
    return records;
}

} // namespace qz::reportdata
