#include "qz/reportdata/DataPacket.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qz::reportdata {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool writeDataPacket(const RecordSet& records, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    QXmlStreamWriter xml(&file);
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
            xml.writeAttribute(records.fields()[i].name, values.at(int(i)));
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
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
