// The IO data export file: the line of a punch under the settings of the program ini, the file
// of the punch's day, the switch and the re-reading of the settings, and a write that fails and
// is made again later.
#include "IoDataExport.h"

#include "TwoWorkstations.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace qz::com;

namespace {

// The punch of the worked example: controller 1 (ID 1), door channel 2, card 12345 of holder
// A001 in department D1, code 11, on 5 March 2024 at 08:30:15; dataNo: its IOData row.
StoredPunch examplePunch(int code = 11, const QDate& date = QDate(2024, 3, 5), qint64 dataNo = 1)
{
    // The punch carries neither the door's channel nor the holder's department; the tests that go
    // through the store get those from the rows of SetUp. A test that exports several punches
    // through one store passes a different dataNo for each.
    return {1, 1, 12345, QStringLiteral("A001"), code, 3, date, QStringLiteral("08:30:15"), dataNo};
}

// Each field stands between two commas and a further comma separates it from the next, hence
// ",0001,,,0001,". The last two fields are empty, which leaves seven commas after the code. Eleven
// fields make 44 characters of content, 22 around them and 10 between them: 76. Cutting 9
// characters removes the code and those commas, so tests can append another code.
const QString kExampleLine = QStringLiteral(",0001,,,0001,,,0002,,,012345,,,D1,,,A001,,,2024/03/05,,,08:30:15,,,11,,,,,,,");

// Each test gets a fresh fixture, with its own temporary folder for the ini and the exported files
// and its own store on the database of the base class.
class IoDataExportTest : public qztest::TwoWorkstations {
protected:
    IoDataExportTest() : TwoWorkstations("ioexport", {}) {}

    void SetUp() override
    {
        // The base class has to go first: the inserts and the store below use its db. The rows
        // give the example punch channel 2 through its door and department D1 through its holder,
        // which appear in the line as 0002 and D1.
        TwoWorkstations::SetUp();
        exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 1)"));
        exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, 1, 2)"));
        exec(db, QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works')"));
        exec(db, QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('A001', 'Ann', 'D1')"));
        store = std::make_unique<EventStore>(db.connectionName(), QStringLiteral("ioexport_store"), EventStoreOptions{});
    }

    void TearDown() override
    {
        // The store was built on the base's database connection, so it is released before the base
        // is torn down.
        store.reset();
        TwoWorkstations::TearDown();
    }

    // Ends in a slash, so callers append file names directly.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString ini() const { return folder() + QStringLiteral("QZMain.ini"); }
    QString exportPath() const { return folder() + QStringLiteral("IOData/"); }

    // Replaces the whole ini, so a key an earlier call or the library wrote is gone unless the
    // section repeats it. The file is closed on return, before anyone reads it. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    void writeIni(const QString& section) const
    {
        QFile file(ini());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[System]\nLanguage=ENG\n").toUtf8() + section.toUtf8());
    }

    // The extra keys land at the end of [IODataExport], so they belong to that section; each must
    // bring its own line end.
    QString exampleSection(const QString& more = {}) const
    {
        return QStringLiteral("[IODataExport]\nAutoExport=1\nExportPath=%1\n").arg(exportPath()) + more;
    }

    // A file that cannot be opened reads as empty, so a comparison with an expected line then
    // fails. Without text mode the bytes come back unchanged, and "\r\n" is compared exactly.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    IoExportSettings settings(const QString& more) const
    {
        writeIni(exampleSection(more));
        return IoExportSettings::read(ini(), folder());
    }

    // Looks up the lines' fields and keeps what became of each line.
    std::unique_ptr<EventStore> store;

private:
    QTemporaryDir m_dir;
};

TEST_F(IoDataExportTest, TheDefaultsWriteThePunchIntoItsDaysFileUnderTheMonthsFolder)
{
    writeIni(exampleSection());
    IoDataExport exporter(ini(), folder(), *store);
    const ExportResult result = exporter.exportPunch(examplePunch());
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.notices.isEmpty());
    EXPECT_EQ(kExampleLine.size(), 76);
    EXPECT_EQ(read(exportPath() + QStringLiteral("202403/05.txt")), kExampleLine.toUtf8() + "\r\n");
    // The settings were read; the library marks them so.
    EXPECT_EQ(qz::IniFile::read(ini(), QStringLiteral("IODataExport"), QStringLiteral("IODataExportChang")),
              QStringLiteral("0"));
}

TEST_F(IoDataExportTest, TheSwitchAndTheFileOfThePunchesDay)
{
    // A missing section or AutoExport=0 stops the export, while "yes" still counts as on. The
    // punch's own date picks the file: 31 December 2023 goes to 202312/31.txt. With SubDir=0 the
    // full date becomes the file name, directly in the export folder.
    const struct {
        const char* name;
        QString section;
        QDate date;
        QString file; // relative to the folder; empty: nothing written
    } cases[] = {
        {"no section", QString(), QDate(2024, 3, 5), QString()},
        {"switched off", exampleSection().replace(QStringLiteral("AutoExport=1"), QStringLiteral("AutoExport=0")),
         QDate(2024, 3, 5), QString()},
        {"not a number", exampleSection().replace(QStringLiteral("AutoExport=1"), QStringLiteral("AutoExport=yes")),
         QDate(2024, 3, 5), QStringLiteral("IOData/202403/05.txt")},
        {"a punch of an earlier day", exampleSection(), QDate(2023, 12, 31), QStringLiteral("IOData/202312/31.txt")},
        {"one folder", exampleSection(QStringLiteral("SubDir=0\n")), QDate(2024, 3, 5),
         QStringLiteral("IOData/20240305.txt")},
    };
    qint64 dataNo = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that write nothing are checked by the absence of this folder, so nothing from
        // an earlier case may remain.
        QDir(exportPath()).removeRecursively();
        writeIni(c.section);
        // A new exporter per case picks up the new ini; an existing one keeps its settings until
        // they are marked changed. The store is shared by the cases, hence the rising row number.
        IoDataExport exporter(ini(), folder(), *store);
        exporter.exportPunch(examplePunch(11, c.date, ++dataNo));
        if (c.file.isEmpty())
            EXPECT_FALSE(QDir(exportPath()).exists());
        else
            EXPECT_EQ(read(folder() + c.file), kExampleLine.toUtf8().replace("2024/03/05", c.date.toString(QStringLiteral("yyyy/MM/dd")).toUtf8()) + "\r\n");
    }
}

TEST_F(IoDataExportTest, TheSettingsShapeTheLine)
{
    const QTime time(8, 30, 15);
    // An empty expected line means that the settings give this punch no line. Fields share
    // numbered positions: HolderNo=1 displaces the first field, and the place the holder left
    // closes up without a gap. With DeviceNo and CardNo both at 4, the card takes the position and
    // chkCardNo=0 then empties it, so both fields vanish. CardNumber=10 puts five blanks before
    // 12345, whereas the default width of six fills with a zero.
    const struct {
        const char* name;
        QString more;
        int code;
        QString line;
    } cases[] = {
        {"access events dropped", QStringLiteral("ValidExport=1\n"), 21, QString()},
        {"punches kept", QStringLiteral("ValidExport=1\n"), 16, kExampleLine.chopped(9) + QStringLiteral("16,,,,,,,")},
        {"mapped status, entry", QStringLiteral("IOStatusGAVREL=1\nIOStatusNumber=2\n"), 11,
         QStringLiteral(",0001,,,0001,,,0003,,,012345,,,D1,,,A001,,,2024/03/05,,,08:30:15,,,01,,,,,,,")},
        {"mapped status, access event", QStringLiteral("IOStatusGAVREL=1\nIOStatusNumber=2\n"), 27,
         QStringLiteral(",0001,,,0001,,,0003,,,012345,,,D1,,,A001,,,2024/03/05,,,08:30:15,,,07,,,,,,,")},
        {"mapped status, no text", QStringLiteral("IOStatusGAVREL=1\nIOStatusNumber=6\n"), 11, QString()},
        {"two digits of the year", QStringLiteral("ExportYearNumber=2\n"), 11,
         QStringLiteral(",0001,,,0001,,,0002,,,012345,,,D1,,,A001,,,24/03/05,,,08:30:15,,,11,,,,,,,")},
        {"card padded with blanks", QStringLiteral("CardNumber=10\n"), 11,
         QStringLiteral(",0001,,,0001,,,0002,,,     12345,,,D1,,,A001,,,2024/03/05,,,08:30:15,,,11,,,,,,,")},
        {"later key wins the position", QStringLiteral("HolderNo=1\n"), 11,
         QStringLiteral(",A001,,,0001,,,0002,,,012345,,,D1,,,2024/03/05,,,08:30:15,,,11,,,,,,,")},
        {"unticked key empties the position", QStringLiteral("DeviceNo=4\nCardNo=4\nchkCardNo=0\n"), 11,
         QStringLiteral(",0001,,,0002,,,D1,,,A001,,,2024/03/05,,,08:30:15,,,11,,,,,,,")},
        {"digits only, no seconds, own delimiters",
         QStringLiteral("DateTimeSpace=0\nSecond=0\nFirstChar=<\nLastChar=>\nSpaceChar=;\nFieldFirstChar=\nFieldLastChar=\n"
                        "chkNo1=0\nchkNo2=0\n"),
         11, QStringLiteral("<0001;0001;0002;012345;D1;A001;20240305;0830;11>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IoExportSettings s = settings(c.more);
        // Neither the store nor a file takes part here: the looked-up values are passed in,
        // matching the rows of SetUp.
        EXPECT_EQ(IoDataExport::lineOf(s, examplePunch(c.code), time, QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("D1"), QString(), QString()),
                  c.line);
    }
}

// The export folder cannot be made (a file stands in its place): the line is kept and written
// before the next punch's line once the folder can be made; the day's file keeps their order.
TEST_F(IoDataExportTest, AFailedWriteIsReportedAndMadeAgainLater)
{
    writeIni(exampleSection());
    {
        // A plain file named IOData keeps the folder of that name from being made. The inner scope
        // closes it, so that it can be removed later on systems that refuse to delete an open
        // file.
        QFile blocker(folder() + QStringLiteral("IOData"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    IoDataExport exporter(ini(), folder(), *store);
    const ExportResult failed = exporter.exportPunch(examplePunch(11));
    EXPECT_FALSE(failed.written);
    EXPECT_EQ(failed.pending, 1);
    EXPECT_FALSE(failed.notices.isEmpty());
    // Trying again while the file is still in the way neither drops the line nor counts it twice.
    EXPECT_EQ(exporter.writePending().pending, 1);

    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("IOData")));
    // A single call clears both lines: the kept one with code 11 goes first, then the new one with
    // code 12.
    const ExportResult next = exporter.exportPunch(examplePunch(12, QDate(2024, 3, 5), 2));
    EXPECT_TRUE(next.written);
    EXPECT_EQ(next.pending, 0);
    EXPECT_EQ(read(exportPath() + QStringLiteral("202403/05.txt")),
              kExampleLine.toUtf8() + "\r\n" + kExampleLine.chopped(9).toUtf8() + "12,,,,,,,\r\n");
}

// Another program changes the settings and marks them changed: the next punch reads them again.
TEST_F(IoDataExportTest, ChangedSettingsAreReadAgain)
{
    writeIni(exampleSection());
    IoDataExport exporter(ini(), folder(), *store);
    exporter.exportPunch(examplePunch(11, QDate(2024, 3, 5), 1));
    // The new SubDir is in the ini, but with the mark at 0 the same exporter goes on with the
    // settings it has already read.
    writeIni(exampleSection(QStringLiteral("SubDir=0\nIODataExportChang=0\n")));
    exporter.exportPunch(examplePunch(11, QDate(2024, 3, 5), 2));
    EXPECT_FALSE(QFile::exists(exportPath() + QStringLiteral("20240305.txt"))); // not marked changed
    writeIni(exampleSection(QStringLiteral("SubDir=0\nIODataExportChang=1\n")));
    exporter.exportPunch(examplePunch(11, QDate(2024, 3, 5), 3));
    // Exactly one line is expected: the third punch's. The second, exported before the mark was
    // set, must not appear here.
    EXPECT_EQ(read(exportPath() + QStringLiteral("20240305.txt")), kExampleLine.toUtf8() + "\r\n");
}

} // namespace
