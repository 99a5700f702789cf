// The workbook helper of the Excel exports: header captions by key, text and number cells from
// a record set or a query, and a failed save reported to the caller.
#include "FileSizeLimit.h"
#include "ZipReader.h"

#include "qz/reportdata/Workbook.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace qz::reportdata;
using reportdatatest::readZipMember;

namespace {

// Stands in for a caption lookup. The angle brackets show that a header cell went through this
// function and not straight from the key, and they must appear escaped in the sheet XML.
QString caption(const QString& key)
{
    return "<" + key + ">";
}

TEST(WorkbookTest, RecordSetSheetHoldsCaptionsAndTexts)
{
    RecordSet records;
    ASSERT_TRUE(records.addField("HolderNo", 10));
    ASSERT_TRUE(records.addField("HolderName", 20));
    records.append({"A01", QString::fromUtf8("Zoë")});
    records.append({"A02", "0012"});

    Workbook book;
    // Excel allows no square brackets or slash in a sheet name; they are dropped, which leaves
    // "Absence 202403" in the check below.
    book.addSheet("Absence [2024/03]");
    book.writeRecords(records, {}, caption);
    // Rows and columns count from 0 here. The header takes row 0 and the two records rows 1 and 2,
    // so row 3, column 1 is the free cell B4.
    book.setNumber(3, 1, 7.5);
    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), "PK");

    const std::optional<QByteArray> strings = readZipMember(path, "xl/sharedStrings.xml");
    ASSERT_TRUE(strings);
    // Text that looks like a number stays text.
    for (const char* text : {"&lt;HolderNo&gt;", "&lt;HolderName&gt;", "A01", "Zoë", "A02", "0012"})
        EXPECT_TRUE(strings->contains(text)) << text;

    const std::optional<QByteArray> workbook = readZipMember(path, "xl/workbook.xml");
    ASSERT_TRUE(workbook);
    EXPECT_TRUE(workbook->contains("name=\"Absence 202403\""));
    const std::optional<QByteArray> sheet = readZipMember(path, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->contains("<c r=\"B4\"><v>7.5</v></c>"));
    // A3 holds the second record's "A02"; t="s" marks a cell whose value is an index into the
    // shared strings and not a number.
    EXPECT_TRUE(sheet->contains("<c r=\"A3\" t=\"s\">"));
}

TEST(WorkbookTest, QuerySheetWritesNumbersWhenAsked)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "workbook_test");
    {
        // The query lives in this inner block so that it is destroyed before the connection is
        // removed below; Qt warns about removing a connection that is still in use.
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE WorkTime (HolderNo TEXT, Minutes INTEGER)"));
        ASSERT_TRUE(query.exec("INSERT INTO WorkTime VALUES ('H1', 480), ('H2', 75)"));

        QTemporaryDir dir;
        for (const bool numbers : {false, true}) {
            // Each pass runs the statement again, so the second book does not depend on where the
            // first one left the cursor.
            ASSERT_TRUE(query.exec("SELECT HolderNo, Minutes FROM WorkTime ORDER BY HolderNo"));
            Workbook book;
            // The header keys replace the column names by position: the Minutes column appears
            // under WorkMinutes. The returned 2 counts the data rows without the header.
            EXPECT_EQ(book.writeQuery(query, {"HolderNo", "WorkMinutes"}, caption, numbers), 2);
            const QString path = dir.filePath(numbers ? "numbers.xlsx" : "texts.xlsx");
            ASSERT_TRUE(book.save(path));
            const QByteArray strings = readZipMember(path, "xl/sharedStrings.xml").value_or(QByteArray());
            const QByteArray sheet = readZipMember(path, "xl/worksheets/sheet1.xml").value_or(QByteArray());
            EXPECT_TRUE(strings.contains("&lt;WorkMinutes&gt;"));
            EXPECT_TRUE(strings.contains("H2"));
            EXPECT_EQ(strings.contains("480"), !numbers);
            // As text, 480 sits in the shared strings and the sheet holds only its index; as a
            // number, it stands in the sheet itself and is absent from the shared strings.
            EXPECT_EQ(sheet.contains("<v>480</v></c>") && !sheet.contains("t=\"s\"><v>480"), numbers);
        }
    }
    db.close();
    // This handle also refers to the connection, so it is replaced by an empty one before
    // removeDatabase.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("workbook_test");
}

TEST(WorkbookTest, SaveIntoAMissingFolderIsReported)
{
    QTemporaryDir dir;
    Workbook book;
    book.setText(0, 0, "x");
    const QString path = dir.filePath("missing/export.xlsx");
    QString error;
    EXPECT_FALSE(book.save(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(WorkbookTest, AFailedSaveLeavesAnEarlierFileOfThatNameAsItWas)
{
    // Two sheets of one name: the workbook cannot be written.
    Workbook twoSheetsOfOneName;
    twoSheetsOfOneName.addSheet("Absence");
    twoSheetsOfOneName.setText(0, 0, "x");
    // The second sheet of that name is added without complaint here; the clash is expected to
    // surface in save, as "duplicate sheet name".
    twoSheetsOfOneName.addSheet("Absence");
    // More than the disk holds.
    Workbook large;
    for (int row = 0; row < 2000; ++row)
        large.setText(row, 0, QStringLiteral("holder %1").arg(row));
    // A month's working time of a site, whose sheet alone is beyond a limit that the packed book
    // is within. The workbook library writes each part into a temporary file before it packs it,
    // and did not report a write into that file that failed: the sheet was packed cut short, and
    // the cut book replaced the earlier one.
    constexpr qint64 kSheetLimit = 64 * 1024;
    Workbook month;
    // The header fills row 0, so the data rows start at 1.
    month.writeHeader({"HolderNo", "HolderName", "IODate", "WorkMinutes"}, caption);
    for (int row = 1; row <= 1334; ++row) {
        // Numbers repeat after 60 rows, so row 61 is A0001 again. Repeated texts are shared and
        // pack well, which keeps the finished book small while the sheet still grows by four cells
        // a row.
        month.setText(row, 0, QStringLiteral("A%1").arg(row % 60, 4, 10, QLatin1Char('0')));
        month.setText(row, 1, QStringLiteral("Holder %1").arg(row % 60));
        month.setDate(row, 2, QDate(2024, 3, 1).addDays(row % 31));
        month.setNumber(row, 3, 420 + row % 90);
    }
    {
        QTemporaryDir dir;
        // Saving once without a limit proves that this book can be written, so its later failure
        // comes from the limit; the size check proves that the unpacked sheet is really beyond 64
        // KB.
        ASSERT_TRUE(month.save(dir.filePath("whole.xlsx")));
        ASSERT_GT(readZipMember(dir.filePath("whole.xlsx"), "xl/worksheets/sheet1.xml").value_or(QByteArray()).size(),
                  kSheetLimit);
    }
    // A limit of 0 means that the save runs without one. The books are held by reference, so they
    // must outlive the table.
    const struct {
        const char* name;
        const Workbook& book;
        qint64 limit;
        const char* reason;
    } cases[] = {{"two sheets of one name", twoSheetsOfOneName, 0, "duplicate sheet name"},
                 {"a full disk", large, 4096, ""},
                 {"a part beyond the file-size limit", month, kSheetLimit, "xl/worksheets/sheet1.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("export.xlsx");
        Workbook earlier;
        earlier.setText(0, 0, "earlier");
        ASSERT_TRUE(earlier.save(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes are compared as a whole after the failed save, so even a rewritten file with
        // equal cells would have to match exactly.
        const QByteArray before = file.readAll();
        file.close();
        QString error;
        bool saved = true;
        {
            // The limit is lifted at the end of this block, before the checks, so it acts on the
            // save alone and not on the earlier book or the next case.
            std::optional<qztest::FileSizeLimit> limit;
            if (c.limit > 0)
                limit.emplace(c.limit);
            saved = c.book.save(path, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.startsWith(QStringLiteral("cannot save %1: ").arg(path))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.xlsx"}) << "no partial file left";
    }
}

} // namespace
