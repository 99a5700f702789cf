// Data files of the report windows: XML data packets in the Report folder, written under a
// name unique to the run and deleted with the window that wrote them.
#include "FileSizeLimit.h"

#include "qz/reportdata/DataPacket.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace qz::reportdata;

namespace {

RecordSet sampleRecords()
{
    RecordSet records;
    EXPECT_TRUE(records.addField("DepartmentName", 20));
    EXPECT_TRUE(records.addField("HolderNo", 8));
    EXPECT_TRUE(records.addField("Day1", 4));
    records.append({QString::fromUtf8("Ventes & \"Café\" <Nord>"), "A'01", "AB"});
    records.append({QString::fromUtf8("営業部"), "", QString::fromUtf8("休")});
    records.append({"Line\nbreak\ttab", "  padded ", ""});
    return records;
}

TEST(DataPacketTest, RoundTripKeepsFieldsWidthsAndRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Month.xml");
    const RecordSet written = sampleRecords();
    QString error;
    ASSERT_TRUE(writeDataPacket(written, path, &error)) << error.toStdString();

    const std::optional<RecordSet> read = readDataPacket(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->fields().size(), written.fields().size());
    for (size_t i = 0; i < written.fields().size(); ++i) {
        EXPECT_EQ(read->fields()[i].name, written.fields()[i].name);
        EXPECT_EQ(read->fields()[i].width, written.fields()[i].width);
    }
    ASSERT_EQ(read->rowCount(), written.rowCount());
    for (int row = 0; row < written.rowCount(); ++row)
        EXPECT_EQ(read->row(row), written.row(row)) << row;
}

TEST(DataPacketTest, FileHasTheDataPacketShape)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Month.xml");
    ASSERT_TRUE(writeDataPacket(sampleRecords(), path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    for (const char* part : {"<DATAPACKET Version=\"2.0\">", "<METADATA>", "<FIELDS>",
                             "<FIELD attrname=\"HolderNo\" fieldtype=\"string.uni\" WIDTH=\"8\"/>",
                             "<ROWDATA>", "<ROW DepartmentName="})
        EXPECT_TRUE(xml.contains(part)) << part;
    // UTF-8 text is written as it is, not as character references.
    EXPECT_TRUE(xml.contains("営業部"));
}

TEST(DataPacketTest, UnreadableFilesAreReported)
{
    QTemporaryDir dir;
    const std::pair<const char*, QByteArray> cases[] = {
        {"missing.xml", QByteArray()},
        {"text.xml", "not xml at all"},
        {"root.xml", "<?xml version=\"1.0\"?><TABLE/>"},
        {"width.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\"/></FIELDS></METADATA></DATAPACKET>"},
        {"name.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"1A\" WIDTH=\"3\"/></FIELDS></METADATA></DATAPACKET>"},
        {"cut.xml", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" WIDTH=\"3\"/></FIELDS>"},
    };
    for (const auto& [name, content] : cases) {
        const QString path = dir.filePath(name);
        if (!content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QString error;
        EXPECT_FALSE(readDataPacket(path, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(DataPacketTest, SaveIntoAMissingFolderIsReported)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(writeDataPacket(sampleRecords(), dir.filePath("missing/Month.xml"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/Month.xml")));
}

// A disk that fills while the data file is saved (a file-size limit in a child process): the
// save fails naming the system's reason, and the file of the earlier run stays as it was.
// A report of 20 rows is smaller than the write buffer of a file device (16 KB), whose failed
// write used to show only when the buffer was flushed; one of 2,000 rows is larger.
TEST(DataPacketTest, ASaveOnAFullDiskNamesItsReasonAndKeepsTheEarlierFile)
{
    for (const int rows : {20, 2000}) {
        SCOPED_TRACE(rows);
        QTemporaryDir dir;
        const QString path = dir.filePath("Month.xml");
        ASSERT_TRUE(writeDataPacket(sampleRecords(), path));
        const auto contents = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray earlier = contents(path);
        RecordSet larger = sampleRecords();
        for (int row = 0; row < rows; ++row)
            larger.append({QStringLiteral("Department %1").arg(row), QStringLiteral("H%1").arg(row), "AB"});
        QString error;
        bool saved = true;
        {
            qztest::FileSizeLimit limit(earlier.size());
            ASSERT_TRUE(limit.active());
            saved = writeDataPacket(larger, path, &error);
        }
        EXPECT_FALSE(saved) << "saved beyond the limit";
        EXPECT_EQ(contents(path), earlier);
        EXPECT_EQ(error, QStringLiteral("cannot write %1: File too large").arg(path));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Month.xml"});
    }
}

TEST(ReportDataFileTest, NamesAreUniquePerOwnerAndFilesGoWithTheirOwner)
{
    QTemporaryDir dir;
    auto window = std::make_unique<QObject>();
    auto* first = new ReportDataFile(dir.path(), "AttendanceMonth", window.get());
    // A second workstation on the same program folder writes the same report at the same time.
    ReportDataFile second(dir.path() + "/", "AttendanceMonth");

    EXPECT_NE(first->fileName(), second.fileName());
    EXPECT_TRUE(first->fileName().startsWith("AttendanceMonth-"));
    EXPECT_TRUE(first->fileName().endsWith(".xml"));
    EXPECT_FALSE(first->fileName().contains('/'));
    EXPECT_EQ(QFileInfo(first->path()).absolutePath(), QDir(dir.path()).absolutePath());

    ASSERT_TRUE(first->save(sampleRecords()));
    RecordSet other;
    ASSERT_TRUE(other.addField("HolderNo", 8));
    other.append({"B02"});
    ASSERT_TRUE(second.save(other));
    EXPECT_EQ(readDataPacket(first->path())->rowCount(), 3);
    EXPECT_EQ(readDataPacket(second.path())->value(0, "HolderNo"), "B02");

    const QString firstPath = first->path();
    window.reset();
    EXPECT_FALSE(QFile::exists(firstPath));
    EXPECT_TRUE(QFile::exists(second.path()));
}

} // namespace
