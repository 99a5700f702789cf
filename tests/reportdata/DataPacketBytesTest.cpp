// The bytes of a data packet file, pinned: the report templates and the sites' own tools read
// these files, so the writer must keep writing exactly what the stream writer of Qt wrote with
// auto-formatting (four-space indents, empty elements closed with "/>", a newline at the end).
// A reference writer below builds the file that way; every record set must come out alike.
#include "qz/reportdata/DataPacket.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

using namespace qz::reportdata;

namespace {

// The file as QXmlStreamWriter writes it; empty when the writer refuses a value.
QByteArray referencePacket(const RecordSet& records)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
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
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (int row = 0; row < records.rowCount(); ++row) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        for (size_t i = 0; i < records.fields().size(); ++i)
            xml.writeAttribute(records.fields()[i].name, records.row(row).at(int(i)));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return xml.hasError() ? QByteArray() : buffer.data();
}

QByteArray written(const RecordSet& records, QString* error = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Packet.xml"));
    if (!writeDataPacket(records, path, error))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RecordSet fields(std::initializer_list<std::pair<const char*, int>> list)
{
    RecordSet records;
    for (const auto& [name, width] : list)
        EXPECT_TRUE(records.addField(QString::fromLatin1(name), width));
    return records;
}

QString fromCodes(std::initializer_list<char16_t> codes)
{
    QString text;
    for (char16_t code : codes)
        text += QChar(code);
    return text;
}

TEST(DataPacketBytesTest, AReportOfThreeRowsIsWrittenByteForByte)
{
    RecordSet records = fields({{"DepartmentName", 20}, {"HolderNo", 8}, {"Day1", 4}});
    records.append({QString::fromUtf8("Ventes & \"Café\" <Nord>"), "A'01", "AB"});
    records.append({QString::fromUtf8("営業部"), "", QString::fromUtf8("休")});
    records.append({"Line\nbreak\ttab", "  padded ", ""});
    const QByteArray expected = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\">\n"
        "    <METADATA>\n"
        "        <FIELDS>\n"
        "            <FIELD attrname=\"DepartmentName\" fieldtype=\"string.uni\" WIDTH=\"20\"/>\n"
        "            <FIELD attrname=\"HolderNo\" fieldtype=\"string.uni\" WIDTH=\"8\"/>\n"
        "            <FIELD attrname=\"Day1\" fieldtype=\"string.uni\" WIDTH=\"4\"/>\n"
        "        </FIELDS>\n"
        "        <PARAMS/>\n"
        "    </METADATA>\n"
        "    <ROWDATA>\n"
        "        <ROW DepartmentName=\"Ventes &amp; &quot;Caf\xC3\xA9&quot; &lt;Nor\" HolderNo=\"A'01\" Day1=\"AB\"/>\n"
        "        <ROW DepartmentName=\"\xE5\x96\xB6\xE6\xA5\xAD\xE9\x83\xA8\" HolderNo=\"\" Day1=\"\xE4\xBC\x91\"/>\n"
        "        <ROW DepartmentName=\"Line&#10;break&#9;tab\" HolderNo=\"  padded\" Day1=\"\"/>\n"
        "    </ROWDATA>\n"
        "</DATAPACKET>\n");
    EXPECT_EQ(written(records), expected);
    EXPECT_EQ(referencePacket(records), expected);
}

TEST(DataPacketBytesTest, EmptyPartsAreClosedAsEmptyElements)
{
    RecordSet none;
    RecordSet noFields;
    noFields.append({});
    noFields.append({"dropped"});
    RecordSet noRows = fields({{"A", 3}, {"b_2", 1}});
    for (const RecordSet* records : {&none, &noFields, &noRows}) {
        const QByteArray expected = referencePacket(*records);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(written(*records), expected);
    }
    EXPECT_TRUE(written(none).contains("        <FIELDS/>\n"));
    EXPECT_TRUE(written(none).contains("    <ROWDATA/>\n"));
    EXPECT_TRUE(written(noFields).contains("        <ROW/>\n"));
}

// Every character an attribute may hold, in every position of a value: markup characters,
// the whitespace that is written as references, each of the one-, two- and three-byte ranges
// of UTF-8 and the pairs of the planes beyond.
TEST(DataPacketBytesTest, EveryCharacterIsWrittenAsTheStreamWriterWroteIt)
{
    RecordSet records = fields({{"Text", 97}, {"Short", 1}, {"Mixed", 12}, {"Empty", 5}});
    QString all;
    for (char32_t code = 0x09; code <= 0xFFFD; ++code) {
        if (code == 0x0B || code == 0x0C || (code > 0x0D && code < 0x20) || (code >= 0xD800 && code <= 0xDFFF))
            continue;
        all += QChar(char16_t(code));
    }
    for (qsizetype at = 0; at < all.size(); at += 97)
        records.append({all.mid(at, 97), all.mid(at, 1), all.mid(all.size() - 1 - at % 251, 12), QString()});
    records.append({QStringLiteral("<&>\"'\r\n\t]]>"), QStringLiteral("&"), QStringLiteral(" \t "), QString()});
    // Characters beyond the basic plane, in a record set of their own.
    RecordSet planes = fields({{"Text", 20}, {"Pair", 1}});
    planes.append({QString::fromUtf8("😀 ok \U0010FFFD \U00010000 <&>"), QString::fromUtf8("😀")});
    planes.append({QStringLiteral("plain"), QStringLiteral("x")});
    ASSERT_GT(records.rowCount(), 600);
    for (const RecordSet* set : {&records, &planes}) {
        const QByteArray expected = referencePacket(*set);
        ASSERT_FALSE(expected.isEmpty());
        QString error;
        const QByteArray actual = written(*set, &error);
        ASSERT_EQ(actual.size(), expected.size()) << error.toStdString();
        EXPECT_TRUE(actual == expected);
    }
}

// A character XML cannot hold, not even as a reference (a control character a device or an
// import brought into a name, a non-character, half of a surrogate pair), is written as U+FFFD:
// the file saves, holds what the stream writer writes for the marked text, and reads back with
// the mark where the character was.
TEST(DataPacketBytesTest, ACharacterXmlCannotHoldIsWrittenAsTheReplacementCharacter)
{
    const struct {
        QString value;
        QString marked;
    } cases[] = {
        {fromCodes({u'a', 0x01}), fromCodes({u'a', 0xFFFD})},
        {fromCodes({0x0B}), fromCodes({0xFFFD})},
        {fromCodes({0x00, u'b'}), fromCodes({0xFFFD, u'b'})},
        {fromCodes({0xFFFE}), fromCodes({0xFFFD})},
        {fromCodes({0xFFFF}), fromCodes({0xFFFD})},
        {fromCodes({0xD800}), fromCodes({0xFFFD})},
        {fromCodes({u'x', 0xDC00, 0xD800}), fromCodes({u'x', 0xFFFD, 0xFFFD})},
        {fromCodes({0xD83D}), fromCodes({0xFFFD})},
        {fromCodes({0xD83D, 0xDE00, 0x1F}), fromCodes({0xD83D, 0xDE00, 0xFFFD})},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Packet.xml"));
    for (const auto& c : cases) {
        RecordSet set = fields({{"A", 4}});
        set.append({"ok"});
        set.append({c.value});
        RecordSet marked = fields({{"A", 4}});
        marked.append({"ok"});
        marked.append({c.marked});
        const QByteArray expected = referencePacket(marked);
        ASSERT_FALSE(expected.isEmpty());
        QString error;
        EXPECT_EQ(written(set, &error), expected) << error.toStdString();
        ASSERT_TRUE(writeDataPacket(set, path, &error)) << error.toStdString();
        const std::optional<RecordSet> read = readDataPacket(path, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->row(1).at(0), c.marked);
    }
}

} // namespace
